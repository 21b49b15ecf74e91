// The texture builders, the disc rasteriser and the glow image.
#include "assets/textures.h"

void buildGreyTexture(const unsigned char *, int, int, int)
{
}

void buildRgbaTexture(const uint32_t *, int, int, int)
{
}

void fillEllipse(int, int, int, int, uint32_t *, uint32_t, int, int)
{
}

void fillColumnSpan(int, int, int, uint32_t *, uint32_t, int, int)
{
}

void fillGlowImage(unsigned char *)
{
}
