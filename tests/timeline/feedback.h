// Test support for the timeline: the polygons a piece of drawing sends down the pipeline, read back
// through OpenGL's feedback mode, and the search for a billboard among them.
#pragma once

#include <vector>

// The offscreen context with the made data loaded and every asset prepared, once per process.
void usePreparedDemo();

struct DrawnPolygon {
    int vertexCount;
    float window[8][3]; // window coordinates of the first eight vertices
    float colour[4];    // colour of the first vertex, clamped by the pipeline
    float texCoord[8][2];
};

// Runs draw with the pipeline in feedback mode and returns the polygons that survived clipping;
// lineCount and pointCount receive the number of other primitives when given.
std::vector<DrawnPolygon> capturePolygons(void (*draw)(), int *otherCount = nullptr);
// Captures one whole timeline frame at demo time ms.
std::vector<DrawnPolygon> captureFrame(int ms);
// True when a billboard at (x, y, z) under the modelview matrix lies wholly inside the view.
bool billboardInView(float x, float y, float z, const float *modelview = nullptr);
const float anyAlpha = -2; // for countBillboards: the billboard with whatever alpha
// Number of captured quads that are a billboard at (x, y, z) under modelview drawn with alpha.
int countBillboards(const std::vector<DrawnPolygon> &polygons, float x, float y, float z, float alpha,
                    const float *modelview = nullptr);
// The captured polygons that are pieces of a billboard at (x, y, z) under modelview, clipped or whole:
// white, and every vertex on the billboard's square with the texture coordinate of that point. The
// modelview may only turn about the viewing axis, so that the square faces the viewer.
std::vector<DrawnPolygon> partsOfBillboard(const std::vector<DrawnPolygon> &polygons, float x, float y,
                                           float z, const float *modelview = nullptr);
// True when the polygon is drawn in white, as every billboard is.
bool isWhite(const DrawnPolygon &polygon);
