// glim-web-music: the web page's music as a WAV file and the loop points the page plays it with.
#include "desktop/music_process.h"
#include "module_render.h"
#include "music_loop.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: glim-web-music MODULE.xm OUT.wav OUT-LOOP.json\n");
        return 2;
    }
    MusicLoop loop;
    std::string error;
    if (!findMusicLoop(argv[1], musicMixFrequency, loop, error)) {
        fprintf(stderr, "glim-web-music: %s\n", error.c_str());
        return 1;
    }
    if (!writeWavFile(argv[2], loop.samples, musicMixFrequency, 2)) {
        fprintf(stderr, "glim-web-music: cannot write %s\n", argv[2]);
        return 1;
    }
    FILE *json = fopen(argv[3], "w");
    bool written = json && fprintf(json, "{\"rate\": %d, \"loopStart\": %ld, \"loopEnd\": %ld}\n",
                                   musicMixFrequency, loop.loopStart, loop.loopEnd) > 0;
    if (json)
        written = fclose(json) == 0 && written;
    if (!written) {
        fprintf(stderr, "glim-web-music: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
