// The timeline core: the prologue of every frame and the fourteen windows walked in their fixed order.
#include "timeline/timeline.h"

#include "cubes/cube_scene.h"
#include "cubes/fog_cubes.h"
#include "cubes/fog_tunnel.h"
#include "shell/clock.h"
#include "timeline/phase.h"
#include "timeline/state.h"
#include "timeline/windows.h"

#include <GL/gl.h>

double demoPhase = 0.0;
float backgroundColor[4] = {0.125f, 0.05f, 0.0025f, 0.5f};

// The windows that draw scenes, by their bounds in demo milliseconds; a frame and the jump's replay of it
// test the same bounds.
struct Span {
    int start;
    int end;
};
const Span cubesSpan = {30000, 56000};
const Span fogCubesSpan = {52000, 75000};
const Span cubeTreeSpan = {74000, 92000};
const Span greetingsSpan = {98000, 119000};
const Span tunnelSpan = {138000, 181000};
const Span meshSpan = {118000, 138000};
const Span flyThroughSpan = {138000, 140000};
const Span creditsSpan = {20000, 30000};
const int spriteDepthAfter = 20000;
const int endTitlesAfter = 140000;

static bool isOpen(int t, Span span)
{
    return windowOpen(t, span.start, span.end);
}

static void startFrame(int t)
{
    demoPhase = (double)t * 0.0006666666666666666; // 1 / 1500
}

void renderTimeline()
{
    int t = demoTimeMs;
    startFrame(t);
    glClearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);

    // Where windows overlap the later one draws over the earlier.
    if (windowAfter(t, spriteDepthAfter))
        drawSpriteDepthWindow();
    if (isOpen(t, cubesSpan))
        drawCubesWindow();
    if (isOpen(t, fogCubesSpan))
        drawFogCubesWindow();
    if (isOpen(t, cubeTreeSpan))
        drawCubeTreeWindow();
    if (isOpen(t, greetingsSpan))
        drawGreetingsWindow();
    if (isOpen(t, tunnelSpan))
        drawTunnelWindow();
    if (windowAfter(t, endTitlesAfter))
        drawEndTitlesWindow();
    if (isOpen(t, meshSpan))
        drawMeshWindow();
    if (isOpen(t, flyThroughSpan))
        drawFlyThroughWindow();
    updateSliderAlpha();
    if (t <= 39000 - 1 || windowOpen(t, 90000, 119000))
        drawSliderRows();
    drawFlashes();
    if (isOpen(t, creditsSpan))
        drawCredits();
    drawTitle();
}

void advanceTimeline()
{
    // The windows that keep state, in the frame's order: the mesh window's beat reads the time the field
    // last moved before it moves the field itself.
    int t = demoTimeMs;
    startFrame(t);
    if (windowAfter(t, spriteDepthAfter))
        updateSpriteDepth();
    if (isOpen(t, cubesSpan))
        updateCubeScene(cubesSpan.start, cubesSpan.end);
    if (isOpen(t, fogCubesSpan)) {
        advanceBillboardField();
        advanceFogColumn();
    }
    if (isOpen(t, cubeTreeSpan))
        advanceBillboardField();
    if (isOpen(t, tunnelSpan)) {
        updateTunnelDensity();
        advanceTunnelRings();
    }
    if (windowAfter(t, endTitlesAfter))
        updateEndTitlesAlpha();
    if (isOpen(t, meshSpan)) {
        updateMeshWindow();
        advanceBillboardField();
    }
    updateSliderAlpha();
}
