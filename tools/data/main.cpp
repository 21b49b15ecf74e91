// glim-data: writes the demo's seven data files into a directory, or renders the module for listening.
#include "data_maker.h"

#include "assets/data_files.h"

#include <stdio.h>
#include <string.h>
#include <string>
#include <sys/stat.h>

static bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::string partial = path + ".partial";
    FILE *file = fopen(partial.c_str(), "wb");
    if (!file)
        return false;
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = fclose(file) == 0 && written;
    // Renamed into place only when whole, so a failed run never leaves a short file under the final name.
    if (!written || rename(partial.c_str(), path.c_str()) != 0) {
        remove(partial.c_str());
        return false;
    }
    return true;
}

static int usage()
{
    fprintf(stderr, "usage: glim-data OUTDIR\n"
                    "       glim-data --wav OUT.wav [MODULE.xm]   render the module to a WAV file\n");
    return 2;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "--wav") == 0) {
        std::string module = argc >= 4 ? argv[3] : dataFilePaths[moduleFile];
        if (!renderModuleToWav(module, argv[2], 44100)) {
            fprintf(stderr, "glim-data: could not render %s to %s\n", module.c_str(), argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
        return usage();
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    bool ok = writeFile(dir + "/" + dataFileNames[fontFile], makeFontImage());
    for (int i = 0; i < sliderImageCount && ok; i++)
        ok = writeFile(dir + "/" + dataFileNames[firstSliderFile + i], makeSpriteImage(i));
    ok = ok && writeFile(dir + "/" + dataFileNames[moduleFile], makeMusicModule());
    if (!ok) {
        fprintf(stderr, "glim-data: could not write the data files into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
