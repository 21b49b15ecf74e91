// The finale windows: the tunnel, the end titles, the mesh scene and the fly-through.
#include "timeline/windows.h"

#include "assets/billboard.h"
#include "assets/prepare.h"
#include "assets/textures.h"
#include "cubes/fog_tunnel.h"
#include "frame/clock.h"
#include "meshes/mesh_scene.h"
#include "timeline/finale_values.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <math.h>

const float fullMeshFade = 1.0f;
const float baseTunnelDensity = 0.3f;

float meshFade = fullMeshFade;
float tunnelDensity = baseTunnelDensity;

const float beatRisePerMs = 0.006666666828095913f; // 1 / 150
const double beatLengthMs = 500.0;

static void updateTunnelDensity()
{
    int t = demoTimeMs;
    // The fog thickens twice for a moment, then rises steadily to the tunnel's last frame.
    tunnelDensity = baseTunnelDensity;
    if (windowOpen(t, 148000, 151000))
        tunnelDensity = (float)(tunnelDensity + sin((151000 - t) * 0.0010471975511965976));
    if (windowOpen(t, 160000, 162000))
        tunnelDensity = (float)(tunnelDensity + sin((162000 - t) * 0.0015707963267948967));
    if (windowOpen(t, 170000, 181000))
        tunnelDensity =
            (float)(tunnelDensity + sin((181000 - t) * 0.0001427996660722633 + 1.5707963267948966));
}

void advanceTunnelWindow()
{
    updateTunnelDensity();
    advanceTunnelRings();
}

void resetTunnelWindow()
{
    tunnelDensity = baseTunnelDensity;
    resetTunnelRings();
}

void drawTunnelWindow()
{
    updateTunnelDensity();
    sceneFogTunnel(tunnelDensity);
}

void updateEndTitlesAlpha()
{
    int t = demoTimeMs;
    // Negative, so invisible, for the first second; then a fade in over the next.
    if (t <= 142000 - 1)
        sliderAlpha = 1.0f - (142000 - (float)t) * 0.001f;
    else
        sliderAlpha = 1.0f;
}

void drawEndTitlesWindow()
{
    updateEndTitlesAlpha();
    float sinAbs = (float)fabs(sin(demoPhase));
    float cosAbs = (float)fabs(cos(demoPhase));
    // Subtitle and group name bob together and take turns in brightness.
    float z0 = sinAbs - 5.0f;
    drawBillboard(29, 0.25f, -0.75f, z0, sinAbs * sliderAlpha, 0);
    drawBillboard(30, 0.8f, -1.0f, z0, cosAbs * sliderAlpha, 0);
    for (int k = 1; k <= 5; k++)
        drawBillboard(18 + k, (float)(2 * k - 6), 0, (float)(sin(demoPhase + k) * 8.0 - 20.0), sliderAlpha,
                      0);
}

// The camera's orbit radius switches every 16 rows; each test that holds overrides the one before.
struct CameraCut {
    int pattern;
    float offsets[4]; // after rows 7, 23, 39 and 55; 0 leaves the value as it was
};

const CameraCut cameraCuts[] = {
    {22, {-10, -5, -10, -5}},
    {23, {-10, -5, -10, -5}},
    {24, {-10, -5, -10, 0}},
    {25, {-5, -10, -5, -10}},
};
const int cutRows[4] = {7, 23, 39, 55};

static void updateMeshWindow()
{
    int t = demoTimeMs;
    meshFade = fullMeshFade;
    if (t <= 120000 - 1)
        meshFade = fullMeshFade - (float)(120000 - t) * 0.0005f;

    // A beat restarts every 500 ms and the depth climbs by the demo time since the field last moved.
    if ((double)t - lastBeatTimeMs > beatLengthMs) {
        beatDepth = -5.0f;
        lastBeatTimeMs = (double)t;
    }
    beatDepth = (float)(t - lastMotionTimeMs) * beatRisePerMs + beatDepth;

    for (const CameraCut &cut : cameraCuts) {
        if (demoPattern != cut.pattern)
            continue;
        for (int k = 0; k < 4; k++)
            if (cut.offsets[k] != 0 && demoRow > cutRows[k])
                meshCameraOffset = cut.offsets[k];
    }
}

void advanceMeshWindow()
{
    // The beat reads the time the field last moved before the field moves.
    updateMeshWindow();
    advanceBillboardField();
}

void resetMeshWindow()
{
    meshFade = fullMeshFade;
    resetBeat();
    resetBillboardField();
}

void drawMeshWindow()
{
    int t = demoTimeMs;
    bindStandardSprite();
    updateMeshWindow();
    sceneMesh(meshCameraOffset, meshFade);

    // The quartet turns about the viewing axis and rushes towards the viewer on every beat.
    float a = (float)(sin((t - 92000) * 0.002) * 0.5 + 0.5);
    glPushMatrix();
    glRotatef((float)(sin(demoPhase) * 360.0), 0, 0, 1.5f);
    float zq = beatDepth * 10 + 1;
    drawBillboard(21, 0, -1.5f, zq, 1.0f - a, 0);
    drawBillboard(19, -1.5f, 0, zq, 1.0f - a, 0);
    drawBillboard(20, 1.5f, 0, zq, a, 0);
    drawBillboard(22, 0, 1.5f, zq, a, 0);
    glPopMatrix();

    // The diagonal field recedes with the beat; each disc moves right after its own draws.
    const float *d = billboardDepth;
    for (int i = 0; i < 10; i++) {
        drawBillboard(discTexture, 10 * d[i], 10 * d[i], -20 - beatDepth, 1.0f, 0);
        drawBillboard(discTexture, 12 * d[i], 12 * d[9 - i], -25 - beatDepth, 1.0f, 0);
        drawBillboard(discTexture, 12 * d[9 - i], 12 * d[9 - i], -15 - beatDepth, 1.0f, 0);
        advanceBillboard(i);
    }
    lastMotionTimeMs = t;
}

void drawFlyThroughWindow()
{
    // The orbit radius runs through zero: the camera flies through the mesh and out the far side.
    sceneMesh((float)(138000 - demoTimeMs) * 0.1f, 1.0);
}
