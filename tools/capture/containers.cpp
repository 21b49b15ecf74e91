// Output names to containers: one table of the extensions the capture writes.
#include "containers.h"

#include <strings.h>

static const struct {
    const char *extension;
    Container container;
} extensions[] = {
    {".mp4", mp4File},
    {".mkv", matroskaFile},
    {".webm", webmFile},
};

const char *const videoExtensions = ".mp4, .mkv or .webm";

Container containerOf(const std::string &name)
{
    for (const auto &e : extensions) {
        size_t n = std::char_traits<char>::length(e.extension);
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, e.extension) == 0)
            return e.container;
    }
    return notAVideo;
}
