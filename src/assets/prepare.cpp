// Start-up preparation: every table, mesh and texture, built once before the first frame.
#include "assets/prepare.h"

#include "assets/data_files.h"
#include "assets/sine_tables.h"
#include "assets/text.h"
#include "assets/textures.h"
#include "meshes/generators.h"

#include <GL/gl.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

const int fogLevelCount = 100;
const int tunnelRingCount = 10;
const int largeDiscSize = 256;
const int smallDiscSize = 128;
const uint32_t largeDiscValue = 0x4B4B4B4B; // every byte 75, whatever the byte order
const uint32_t smallDiscValue = 0x32323232; // every byte 50

float billboardDepth[billboardCount];
float billboardPhase[billboardCount];
float *fogSceneTable = nullptr;
float *tunnelSceneTable = nullptr;
Mesh *knotMesh = nullptr;
Mesh *knotMeshSpare = nullptr;
Mesh *tetraMesh = nullptr;
Mesh *sphereMeshA = nullptr;
Mesh *sphereMeshB = nullptr;

static const TextLine firstGreetings[] = {
    {"hello to", 0}, {"bentola", 60},  {"cirrus hollies", 90}, {"dunemoths", 120},
    {"gravo", 150},  {"irkanel", 180}, {"jopp", 210},
};

// The second list leaves rows 0 to 59 empty.
static const TextLine secondGreetings[] = {
    {"lumen", 60}, {"marblet", 90}, {"nortrack", 120}, {"quilt", 150}, {"rusken", 180}, {"sundrift", 210},
};

static const TextLine codedBy = {"coded by tobinn", 0};
static const TextLine musicBy = {"music by selk", 0};
static const TextLine title = {"glim sor buvet", 0};
static const TextLine subtitle = {"one amber harbor nine", 0};
static const TextLine groupName = {"quorel", 0};

const TextImage textImages[textImageCount] = {
    {&codedBy, 1, 24},
    {&musicBy, 1, 25},
    {&title, 1, 28},
    {&subtitle, 1, 29},
    {&groupName, 1, 30},
    {firstGreetings, sizeof firstGreetings / sizeof firstGreetings[0], 26},
    {secondGreetings, sizeof secondGreetings / sizeof secondGreetings[0], 27},
};

// Each text image lives in a staging buffer only as long as its upload.
static void buildTextTexture(const TextImage &text)
{
    unsigned char *image = (unsigned char *)calloc(textImageSize * textImageSize, 1);
    for (int i = 0; i < text.lineCount; i++)
        renderText(text.lines[i].text, image, 0, text.lines[i].y, textImageSize, textImageSize);
    buildGreyTexture(image, textImageSize, textImageSize, text.textureId);
    free(image);
}

static void buildDiscTexture(int size, int radiusX, int radiusY, uint32_t value, int textureId)
{
    uint32_t *image = (uint32_t *)calloc(size * size, sizeof(uint32_t));
    // Pixels outside the ellipse stay 0, fully transparent. With size 128 and radiusY 64 the
    // middle column spans rows 0 to 128, of which fillColumnSpan writes 0 to 125.
    fillEllipse(size / 2, size / 2, radiusX, radiusY, image, value, size, size);
    buildRgbaTexture(image, size, size, textureId);
    free(image);
}

// Depths run from -1.0 at i = 0 in steps of 0.2 to 0.8 at i = 9.
void resetBillboardDepths()
{
    for (int i = 0; i < billboardCount; i++)
        billboardDepth[i] = ((float)i - 5.0f) * 0.2f;
}

void resetFogSceneTable()
{
    for (int i = 0; i < fogLevelCount; i++)
        fogSceneTable[i] = (float)i;
}

void resetTunnelSceneTable()
{
    for (int i = 0; i < tunnelRingCount; i++)
        tunnelSceneTable[i] = (float)i;
}

void prepareAssets()
{
    buildSineTables();

    knotMesh = createKnotTube(20, 100, 6.3, 5.0, 2.5);
    knotMeshSpare = createKnotTube(20, 100, 6.3, 5.0, 2.5);

    for (int i = 0; i < billboardCount; i++)
        billboardPhase[i] = (float)sin(5.0 * i);
    fogSceneTable = (float *)malloc(fogLevelCount * sizeof(float));
    tunnelSceneTable = (float *)malloc(tunnelRingCount * sizeof(float));
    resetBillboardDepths();
    resetFogSceneTable();
    resetTunnelSceneTable();

    tetraMesh = createTetrahedron(1.0f, 0.0f, 0.0f, 0.0f);
    sphereMeshA = createSphere(16, 16, 5.0);
    sphereMeshB = createSphere(16, 16, 5.0);

    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

    // The five sprite images go up as textures 19 to 23.
    for (int i = 0; i < sliderImageCount; i++)
        buildGreyTexture(sliderPixels[i], sliderImageSize, sliderImageSize, firstSliderTexture + i);

    for (const TextImage &text : textImages)
        buildTextTexture(text);

    unsigned char *glow = (unsigned char *)calloc(glowImageSize * glowImageSize, 1);
    fillGlowImage(glow);
    buildGreyTexture(glow, glowImageSize, glowImageSize, glowTexture);
    free(glow);

    // The large disc is built like the rest though nothing draws it; the small one is the billboard field's.
    buildDiscTexture(largeDiscSize, 100, 120, largeDiscValue, 31);
    buildDiscTexture(smallDiscSize, 60, 64, smallDiscValue, 32);
}
