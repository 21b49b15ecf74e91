// Billboards: textured 2.2 by 2.2 squares added to the picture, and the sprite call that draws nothing.
#pragma once

// Draws texture textureId on a square translated to (x, y, z), blended additively with alpha.
// keepDepthTest 0 switches the depth test off while the square draws.
void drawBillboard(int textureId, float x, float y, float z, float alpha, int keepDepthTest);
// Goes through a sprite's state changes without drawing: leaves textureId bound and blending (ONE, ONE).
void bindSpriteTexture(int textureId, float x, float y, float z);
