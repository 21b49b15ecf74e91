// Billboards and the sprite call that only sets state.
#include "assets/billboard.h"

#include <GL/gl.h>

const float billboardHalfSize = 1.1f;

void drawBillboard(int textureId, float x, float y, float z, float alpha, int keepDepthTest)
{
    glPushMatrix();
    if (keepDepthTest == 0)
        glDisable(GL_DEPTH_TEST);
    glTranslatef(x, y, z);
    glColor4f(1, 1, 1, alpha);
    // Additive: billboards only ever brighten the picture.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, textureId);
    // The image's first row (t = 0) lies along the top edge, so images built top row first stand upright.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex3f(-billboardHalfSize, -billboardHalfSize, 0);
    glTexCoord2f(1, 1);
    glVertex3f(billboardHalfSize, -billboardHalfSize, 0);
    glTexCoord2f(1, 0);
    glVertex3f(billboardHalfSize, billboardHalfSize, 0);
    glTexCoord2f(0, 0);
    glVertex3f(-billboardHalfSize, billboardHalfSize, 0);
    glEnd();
    glDisable(GL_BLEND);
    if (keepDepthTest == 0)
        glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}

void bindSpriteTexture(int textureId, float x, float y, float z)
{
    // A sprite's state changes without its quad: what stays is the binding and the (ONE, ONE) blend.
    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glTranslatef(x, y, z);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
}
