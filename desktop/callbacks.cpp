// The window's four callbacks: one frame per display, frames back to back, full screen and quit.
#include "desktop/callbacks.h"

#include "frame/clock.h"
#include "timeline/timeline.h"

#include <GL/glut.h>
#include <signal.h>
#include <stdlib.h>

int musicPid = 0;

const unsigned char keySpace = 32;
const unsigned char keyEscape = 27;

void displayFrame()
{
    updateClock();
    renderTimeline();
    glutSwapBuffers();
}

void requestFrame()
{
    glutPostRedisplay();
}

void handleKey(unsigned char key, int, int)
{
    if (key == keySpace)
        glutFullScreen();
    if (key == keyEscape) {
        // Only a music child that was actually started is signalled: kill with 0 or -1 would reach
        // the whole process group or every process we may signal.
        if (musicPid > 0)
            kill(musicPid, SIGTERM);
        exit(0);
    }
}

void handleReshape(int width, int height)
{
    glViewport(0, 0, width, height);
}
