// Billboards and the sprite call that only sets state.
#include "assets/billboard.h"

void drawBillboard(int, float, float, float, float, int)
{
}

void bindSpriteTexture(int, float, float, float)
{
}
