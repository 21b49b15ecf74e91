// Test support for the timeline: polygons read back through feedback mode, and billboards found among them.
#include "feedback.h"

#include "gl_context.h"

#include "assets/data_files.h"
#include "assets/prepare.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

// Captures what the timeline draws as polygons in window coordinates, then looks for textured
// squares among them. A capture runs the drawing in GL feedback mode and decodes the token stream.
// The searches project a square's corners with the current projection and viewport and compare
// them with the captured vertices, so both must still be as they were during the capture. Loading
// and preparing the assets happens once per process, while the context and working directory are
// ensured on every call.
void usePreparedDemo()
{
    static bool prepared = false;
    useOffscreenContext();
    useMadeData();
    if (!prepared) {
        loadImageFiles();
        prepareAssets();
        prepared = true;
    }
}

// A triangle takes 2 + 3 * 11 = 35 floats, so there is room for roughly 239,000 of them.
const int feedbackFloats = 1 << 23;
const int vertexFloats = 11; // window x, y, z; colour RGBA; texture s, t, r, q

static float feedback[feedbackFloats];
// capturePolygons takes a plain function pointer, which a capturing lambda cannot become, so the
// time is passed through this variable.
static int frameMs;

std::vector<DrawnPolygon> capturePolygons(void (*draw)(), int *otherCount)
{
    // The buffer has to be set before feedback mode is entered, or GL refuses the switch.
    glFeedbackBuffer(feedbackFloats, GL_3D_COLOR_TEXTURE, feedback);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative value if the
    // buffer overflowed. In that case the loop below does not run, and the result is empty with a
    // count of 0 others.
    int used = glRenderMode(GL_RENDER);
    std::vector<DrawnPolygon> polygons;
    int others = 0;
    for (int k = 0; k < used;) {
        int token = (int)feedback[k++];
        int vertices = 0;
        if (token == GL_POLYGON_TOKEN) {
            DrawnPolygon polygon{};
            polygon.vertexCount = (int)feedback[k++];
            for (int v = 0; v < polygon.vertexCount; v++, k += vertexFloats) {
                // Only eight vertices are stored, but k still moves past the rest so that the next
                // read lands on a token. vertexCount keeps the full number.
                if (v >= 8)
                    continue;
                for (int c = 0; c < 3; c++)
                    polygon.window[v][c] = feedback[k + c];
                // The first vertex's colour stands for the whole polygon.
                if (v == 0)
                    for (int c = 0; c < 4; c++)
                        polygon.colour[c] = feedback[k + 3 + c];
                polygon.texCoord[v][0] = feedback[k + 7];
                polygon.texCoord[v][1] = feedback[k + 8];
            }
            polygons.push_back(polygon);
            continue;
        }
        if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through token carries a single value and no vertex.
            k++;
            continue;
        }
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            vertices = 2;
        else
            vertices = 1; // points, bitmaps and pixel rectangles carry one vertex
        k += vertices * vertexFloats;
        others++;
    }
    if (otherCount)
        *otherCount = others;
    if (used < 0)
        polygons.clear();
    return polygons;
}

std::vector<DrawnPolygon> captureFrame(int ms)
{
    frameMs = ms;
    return capturePolygons([] { renderAt(frameMs); });
}

static const float corners[4][2] = {{-1.1f, -1.1f}, {1.1f, -1.1f}, {1.1f, 1.1f}, {-1.1f, 1.1f}};
static const float cornerTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Window coordinates of the billboard's corners, worked out in double from the current projection.
static bool projectCorners(float x, float y, float z, const float *modelview, double out[4][3])
{
    double model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Without a modelview the coordinates are taken as eye coordinates, through an identity
    // matrix.
    for (int i = 0; i < 16; i++)
        model[i] = modelview ? modelview[i] : (i % 5 == 0 ? 1.0 : 0.0);
    bool inside = true;
    for (int c = 0; c < 4; c++) {
        double px = x + corners[c][0], py = y + corners[c][1], pz = z;
        // Matrices are column-major, so elements 2, 6, 10 and 14 form the row that gives eye z.
        // The viewer looks along negative z, and a point behind it can still project to plausible
        // window coordinates, hence the separate test on eyeZ.
        double eyeZ = model[2] * px + model[6] * py + model[10] * pz + model[14];
        gluProject(px, py, pz, model, projection, viewport, &out[c][0], &out[c][1], &out[c][2]);
        if (eyeZ > -0.1 || out[c][0] < 0 || out[c][0] > viewport[2] || out[c][1] < 0 ||
            out[c][1] > viewport[3] || out[c][2] < 0 || out[c][2] > 1)
            inside = false;
    }
    return inside;
}

bool billboardInView(float x, float y, float z, const float *modelview)
{
    double window[4][3];
    return projectCorners(x, y, z, modelview, window);
}

bool isWhite(const DrawnPolygon &polygon)
{
    return polygon.colour[0] == 1 && polygon.colour[1] == 1 && polygon.colour[2] == 1;
}

// The pipeline hands a quad on as two triangles; a billboard is found when two consecutive polygons
// of its alpha have every vertex on one of its corners, with that corner's texture coordinate, and
// together cover all four.
static bool coversBillboard(const DrawnPolygon &a, const DrawnPolygon &b, const double window[4][3],
                            float alpha)
{
    // Corners 0, 1, 2 in one triangle and 0, 2, 3 in the other cover all four; the same triangle
    // twice leaves one uncovered.
    bool covered[4] = {false, false, false, false};
    for (const DrawnPolygon *polygon : {&a, &b}) {
        if (!isWhite(*polygon) || (alpha != anyAlpha && fabs(polygon->colour[3] - alpha) > 1e-5))
            return false;
        for (int v = 0; v < polygon->vertexCount && v < 8; v++) {
            int corner = -1;
            // Position and texture coordinate must agree on the same corner, so a square drawn in
            // place with a mirrored texture does not match.
            for (int c = 0; c < 4; c++)
                if (fabs(polygon->window[v][0] - window[c][0]) < 0.02 &&
                    fabs(polygon->window[v][1] - window[c][1]) < 0.02 &&
                    polygon->texCoord[v][0] == cornerTex[c][0] && polygon->texCoord[v][1] == cornerTex[c][1])
                    corner = c;
            if (corner < 0)
                return false;
            covered[corner] = true;
        }
    }
    return covered[0] && covered[1] && covered[2] && covered[3];
}

int countBillboards(const std::vector<DrawnPolygon> &polygons, float x, float y, float z, float alpha,
                    const float *modelview)
{
    double window[4][3];
    projectCorners(x, y, z, modelview, window);
    // GL clamps colours to 0 to 1, so an expected alpha of 1.4 is looked for as 1. anyAlpha passes
    // unchanged, because coversBillboard compares against it.
    float clamped = alpha == anyAlpha ? alpha : alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    int count = 0;
    // Writing k + 1 < size() keeps an empty list from wrapping the unsigned size.
    for (size_t k = 0; k + 1 < polygons.size(); k++)
        if (coversBillboard(polygons[k], polygons[k + 1], window, clamped)) {
            count++;
            // Both triangles are used up, so the second cannot pair with the polygon after it.
            k++;
        }
    return count;
}

std::vector<DrawnPolygon> partsOfBillboard(const std::vector<DrawnPolygon> &polygons, float x, float y,
                                           float z, const float *modelview)
{
    double window[4][3];
    projectCorners(x, y, z, modelview, window);
    // A square facing the viewer maps affinely onto the window: w = upper left + s (across) + t (down).
    double ax = window[2][0] - window[3][0], ay = window[2][1] - window[3][1];
    double bx = window[0][0] - window[3][0], by = window[0][1] - window[3][1];
    // The determinant of the two edge vectors, which divides both coordinates below.
    double det = ax * by - ay * bx;
    std::vector<DrawnPolygon> parts;
    for (const DrawnPolygon &polygon : polygons) {
        // Polygons with more than eight vertices are left out, since their later vertices were not
        // stored.
        bool on = isWhite(polygon) && polygon.vertexCount <= 8;
        for (int v = 0; v < polygon.vertexCount && on; v++) {
            double dx = polygon.window[v][0] - window[3][0], dy = polygon.window[v][1] - window[3][1];
            // Solves d = s * a + t * b by Cramer's rule. With a = (100, 0), b = (0, -100) and d =
            // (25, -50), det is -10000, s = -2500 / -10000 = 0.25 and t = -5000 / -10000 = 0.5.
            double s = (dx * by - dy * bx) / det, t = (ax * dy - ay * dx) / det;
            // Vertices need not be corners, so pieces cut by clipping still match as long as
            // texture and position agree. One corner's depth serves for all, because the square
            // faces the viewer.
            on = fabs(s - polygon.texCoord[v][0]) < 1e-3 && fabs(t - polygon.texCoord[v][1]) < 1e-3 &&
                 fabs(polygon.window[v][2] - window[0][2]) < 1e-5;
        }
        if (on)
            parts.push_back(polygon);
    }
    return parts;
}
