// The demo's entry point: data, music, window, fixed GL state, assets, then the music process, its first
// sound and the loop.
#include "assets/data_files.h"
#include "assets/prepare.h"
#include "desktop/callbacks.h"
#include "desktop/music_process.h"
#include "desktop/wm_class.h"
#include "frame/gl_state.h"

#include <GL/glut.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

// The music process must not outlive the demo however the demo ends; it leaves only by a signal, so
// that the exit handlers of the window and GL libraries never run on the connection it shares.
static void becomeMusicProcess(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(0);
    runMusicLoop();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    loadImageFiles();
    startMusic();
    // Forked while the demo has one thread, before the window brings the GL driver's: see musicGoPipe.
    pid_t parent = getpid();
    prepareMusicStart();
    musicPid = fork();
    if (musicPid == 0)
        becomeMusicProcess(parent);

    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutCreateWindow("Glim sor buvet by Tobin & Selk (hit space for fullscreen)");
    setWmClass();
    if (argc > 1 && strcmp(argv[1], "-f") == 0)
        glutFullScreen();
    glutSetCursor(GLUT_CURSOR_NONE);
    glutDisplayFunc(displayFrame);
    glutIdleFunc(requestFrame);
    glutKeyboardFunc(handleKey);
    glutReshapeFunc(handleReshape);

    setFixedGlState(640, 480);
    prepareAssets();

    awaitMusicStart();
    glutMainLoop();
    return 0;
}
