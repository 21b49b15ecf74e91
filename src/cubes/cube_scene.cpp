// The cube grid scene: a wave of swelling cubes, grown and cut in step with the music.
#include "cubes/cube_scene.h"

#include "cubes/cube.h"
#include "frame/clock.h"
#include "timeline/phase.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <math.h>

const int firstGridSize = 1;
const float firstOrbitOffset = 0.0f;
const float levelLookHeight = 10.0f;

int cubeGridSize = firstGridSize;
float cubeOrbitOffset = firstOrbitOffset;
float cubeLookHeight = levelLookHeight;

const int tiltRampMs = 4000; // the camera tilts down over the first and up over the last four seconds

// One step of the grid's growth: in `pattern`, once the row is past `afterRow`, the grid takes
// `gridSize` cubes per side (0 leaves it) and the orbit jumps to `orbitOffset`.
struct GridStep {
    int pattern;
    int afterRow;
    int gridSize;
    float orbitOffset;
};

static constexpr GridStep gridSteps[] = {
    {6, 7, 2, 1.0f},  {6, 23, 3, 0.0f}, {6, 39, 4, 2.0f}, {6, 55, 5, 1.0f},
    {7, 7, 6, 2.0f},  {7, 23, 7, 0.0f}, {7, 39, 8, 1.0f}, {7, 55, 9, 0.0f},
    {8, 8, 10, 2.0f}, {8, 24, 0, 1.0f}, {8, 40, 0, 0.0f}, {8, 56, 0, 2.0f},
    {9, 8, 0, 0.0f},  {9, 24, 0, 1.0f}, {9, 40, 0, 0.0f}, {9, 56, 0, 2.0f},
};

// The grid only ever takes sizes from the steps above, so this bounds it.
static constexpr int largestGridSize()
{
    int largest = 1;
    for (const GridStep &step : gridSteps)
        largest = step.gridSize > largest ? step.gridSize : largest;
    return largest;
}
const int maxCubeGridSize = largestGridSize();

static void updateLookHeight(int startMs, int endMs)
{
    int t = demoTimeMs;
    if (t - startMs <= tiltRampMs - 1)
        cubeLookHeight = levelLookHeight - (float)(t - startMs) * 0.0025f;
    if (t + tiltRampMs > endMs)
        cubeLookHeight = levelLookHeight - (float)(endMs - t) * 0.0025f;
}

// Every step that holds assigns its values, so the last one of the pattern wins.
static void updateGridSteps()
{
    for (const GridStep &step : gridSteps) {
        if (step.pattern != demoPattern || demoRow <= step.afterRow)
            continue;
        if (step.gridSize != 0)
            cubeGridSize = step.gridSize;
        cubeOrbitOffset = step.orbitOffset;
    }
}

void resetCubeScene()
{
    cubeGridSize = firstGridSize;
    cubeOrbitOffset = firstOrbitOffset;
    cubeLookHeight = levelLookHeight;
}

void updateCubeScene(int startMs, int endMs)
{
    updateLookHeight(startMs, endMs);
    updateGridSteps();
}

void sceneCubes(int startMs, int endMs)
{
    glLoadIdentity();
    updateCubeScene(startMs, endMs);
    glPushMatrix();

    double phase = demoPhase;
    double o = cubeOrbitOffset;
    gluLookAt(10.0 * cos(phase / 2.0 + o), 10.0, 10.0 * sin(phase + o), 5.0 * cos(phase / 3.0 + M_PI),
              cubeLookHeight, 5.0 * sin(phase + M_PI), 0.0, 1.0, 0.0);

    // Cubes on one diagonal plane (equal i + j + k) swell together. Their angles ((5 phase + i) + j) + k
    // are nearly always the same double, so the sine is kept per plane and taken again only for an angle
    // that differs: a thousand sines a frame become a few dozen, every size as it was.
    double planeAngle[3 * maxCubeGridSize];
    double planeSine[3 * maxCubeGridSize];
    for (int plane = 0; plane < 3 * maxCubeGridSize; plane++)
        planeAngle[plane] = NAN;

    int n = cubeGridSize;
    float half = n * 0.5f;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                double angle = 5.0 * phase + i + j + k;
                int plane = i + j + k;
                if (!(planeAngle[plane] == angle)) {
                    planeAngle[plane] = angle;
                    planeSine[plane] = sin(angle);
                }
                float s = (float)(0.125 + 0.125 * planeSine[plane]);
                glPushMatrix();
                glTranslatef(i - half, j - half, k - half);
                drawColourCube(s);
                drawBlendedWireCube(1.2f * s, 0.0f);
                glPopMatrix();
            }
    glPopMatrix();
}
