// glim-web-music: the web page's music as a WAV file, the same cut in the pieces the page fetches
// (OUT-1.wav, OUT-2.wav, ... beside it), and the loop points and pieces the page plays it with.
#include "desktop/music_process.h"
#include "module_render.h"
#include "music_loop.h"

#include <stdio.h>
#include <string>

// The WAV file of piece `number` beside the whole music's: music.wav gives music-1.wav, music-2.wav.
static std::string piecePath(const std::string &wavPath, size_t number)
{
    size_t dot = wavPath.rfind('.');
    std::string stem = dot == std::string::npos ? wavPath : wavPath.substr(0, dot);
    return stem + "-" + std::to_string(number) + ".wav";
}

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
    long totalFrames = (long)loop.samples.size() / 2;
    std::vector<MusicPiece> pieces = musicPieces(totalFrames, pieceCutFrames, pieceOverlapFrames);
    std::string listed;
    for (size_t i = 0; i < pieces.size(); i++) {
        const MusicPiece &piece = pieces[i];
        std::vector<int16_t> samples(loop.samples.begin() + 2 * piece.from,
                                     loop.samples.begin() + 2 * piece.to);
        std::string path = piecePath(argv[2], i + 1);
        if (!writeWavFile(path, samples, musicMixFrequency, 2)) {
            fprintf(stderr, "glim-web-music: cannot write %s\n", path.c_str());
            return 1;
        }
        listed += (i ? ", " : "") + std::string("{\"at\": ") + std::to_string(piece.at) +
                  ", \"frames\": " + std::to_string(piece.frames) +
                  ", \"skip\": " + std::to_string(piece.skip) + "}";
    }
    FILE *json = fopen(argv[3], "w");
    bool written =
        json && fprintf(json, "{\"rate\": %d, \"loopStart\": %ld, \"loopEnd\": %ld, \"pieces\": [%s]}\n",
                        musicMixFrequency, loop.loopStart, loop.loopEnd, listed.c_str()) > 0;
    if (json)
        written = fclose(json) == 0 && written;
    if (!written) {
        fprintf(stderr, "glim-web-music: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
