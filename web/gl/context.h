// The page renderer's whole GL state in one record: the pipeline's switches and parameters, the current
// vertex attributes, the matrix stacks and the primitive being assembled. Every GL call reads and writes
// this record alone; resetRenderer gives it GL's initial values.
#pragma once

#include "layout.h"

const int textureIdCount = 64;   // the catalogue's ids are 18 to 33; 0 is the default texture
const int textureUnitCount = 16; // WebGL 2's minimum for the fragment shader: the catalogue has 15 images
const int matrixStackDepth = 32; // Mesa's depth for the modelview and the projection stack alike

// What the renderer knows of one texture name. GL's default minifying filter needs mipmaps, so a
// texture is complete only once a filter without them is set; its unit is given with its first image.
struct TextureSlot {
    bool hasImage, filterSet, mipmapped;
    int unit;
};

// Each matrix of a stack with the palette entry that holds it in the flush numbered in entryFlushes (an
// entry of another flush is none; flushes are numbered from 1): a pop returns to its matrix's entry. Only
// the modelview stack's entries are used.
struct MatrixStack {
    float matrices[matrixStackDepth][16];
    int entries[matrixStackDepth];
    uint32_t entryFlushes[matrixStackDepth];
    int top;
};

// A vertex as the calls give it: the object's coordinates, the colour as the half floats the records
// carry, the texture coordinate.
struct GivenVertex {
    float position[3];
    uint16_t colour[4];
    float texCoord[2];
};

struct RendererState {
    // The pipeline: enables, blend function, textures, fog, clear colour, viewport and line width.
    bool blending, depthTesting, texturing, fogging;
    uint32_t blendSource, blendDestination;
    uint32_t boundTexture;
    TextureSlot textures[textureIdCount];
    int unitsGiven;
    uint32_t fogMode;
    float fogDensity, fogStart, fogEnd, fogColour[4];
    float clearColour[4];
    int viewport[4];
    float lineWidth;
    // The first error since glGetError last answered, as GL keeps it.
    uint32_t error;

    // The current vertex attributes; the colour as the half floats the vertices carry.
    uint16_t colour[4];
    bool colourOpaque;
    float texCoord[2];

    // The matrix stacks, and their product, recomputed only after either has changed.
    MatrixStack modelView, projection;
    uint32_t matrixMode;
    float combined[16];
    bool combinedStale;

    // The primitive block between glBegin and glEnd: its mode (noBlock outside one) and the path its
    // vertices take, the stream it goes to and the first record it gathered there, its palette entry, line
    // width, texture and fogging (GL takes no change of them inside a block), whether all its vertices are
    // opaque, the vertices given so far, the records of the quad or line being given, the block's first
    // vertex (of a fan, polygon or loop), the latest ones still needed and the vertex being given, where the
    // modes that do not keep it in the corners make it.
    uint32_t blockMode;
    int blockPath;
    Stream blockStream;
    int blockFirst;
    int blockMatrix;
    uint16_t blockWidth;
    int blockTexture;
    bool blockFogging;
    bool blockOpaque;
    int blockVertices;
    void *blockRecord;
    GivenVertex blockStart;
    GivenVertex corners[4];
    GivenVertex incoming;
};

const uint32_t noBlock = 0xffffffffu;

extern RendererState renderer;

// GL's initial state, for a fresh context; the gathered vertices stay for the next flush.
void resetRenderer();
// The first error is kept until it is read, as GL keeps it.
void recordError(uint32_t error);
// Whether no block is open; inside one GL takes none of the state's calls: it answers them with
// GL_INVALID_OPERATION and changes nothing.
bool outsideBlock();
// GL clamps colours and fog colours to [0, 1] before they are used.
float clamped(float value);
