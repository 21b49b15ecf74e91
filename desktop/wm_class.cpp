// The window's class (WM_CLASS), set on the window the windowing library has just made.
#include "desktop/wm_class.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

// The windowing library names no class and has no call to name one. Its new window is the current GL
// drawable, so the property goes on it directly, through the library's own connection, queued right behind
// the request that maps the window, so that a window manager finds it when it handles the new window.
void setWmClass()
{
    static char name[] = "glim-sor-buvet";
    XClassHint hint = {name, name};
    XSetClassHint(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &hint);
}
