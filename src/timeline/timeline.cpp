// The timeline core: the prologue of every frame and the fourteen windows walked in their fixed order.
#include "timeline/timeline.h"

#include "shell/clock.h"
#include "timeline/phase.h"
#include "timeline/windows.h"

#include <GL/gl.h>

double demoPhase = 0.0;
float backgroundColor[4] = {0.125f, 0.05f, 0.0025f, 0.5f};

void renderTimeline()
{
    int t = demoTimeMs;
    demoPhase = (double)t * 0.0006666666666666666; // 1 / 1500
    glClearColor(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);

    // Where windows overlap the later one draws over the earlier.
    if (windowAfter(t, 20000))
        drawSpriteDepthWindow();
    if (windowOpen(t, 30000, 56000))
        drawCubesWindow();
    if (windowOpen(t, 52000, 75000))
        drawFogCubesWindow();
    if (windowOpen(t, 74000, 92000))
        drawCubeTreeWindow();
    if (windowOpen(t, 98000, 119000))
        drawGreetingsWindow();
    if (windowOpen(t, 138000, 181000))
        drawTunnelWindow();
    if (windowAfter(t, 140000))
        drawEndTitlesWindow();
    if (windowOpen(t, 118000, 138000))
        drawMeshWindow();
    if (windowOpen(t, 138000, 140000))
        drawFlyThroughWindow();
    updateSliderAlpha();
    if (t <= 39000 - 1 || windowOpen(t, 90000, 119000))
        drawSliderRows();
    drawFlashes();
    if (windowOpen(t, 20000, 30000))
        drawCredits();
    drawTitle();
}
