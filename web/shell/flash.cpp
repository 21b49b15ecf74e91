// The page's side of the flash limiter: the block means the page measured go in through wasm memory and
// the blocks' gains come out (or the word that the frame is held), for the frame the demo clock stands at.
#include "flash_limit.h"
#include "flash_reading.h"
#include "frame/clock.h"

#include <emscripten.h>

static float blockValues[2 * blockCount]; // the means, then the gains

extern "C" {
EMSCRIPTEN_KEEPALIVE float *glimFlashBlocks()
{
    return blockValues;
}

EMSCRIPTEN_KEEPALIVE void glimFlashStart(int width, int height)
{
    startFlashLimit(width, height);
}

EMSCRIPTEN_KEEPALIVE int glimFlashLimit()
{
    return limitFlashes(blockValues, demoTimeMs / 1000.0, blockValues + blockCount);
}
}
