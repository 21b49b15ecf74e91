// The emulation's own immediate-mode entry points under names of their own, for the web build's
// gl_compat.cpp, which takes the GL names to put the demo's colours where the emulation needs them.
mergeInto(LibraryManager.library, {
    glimEmulatedBegin__deps: ['glBegin'],
    glimEmulatedBegin: function (mode) { _glBegin(mode); },
    glimEmulatedEnd__deps: ['glEnd'],
    glimEmulatedEnd: function () { _glEnd(); },
    glimEmulatedColor4f__deps: ['glColor4f'],
    glimEmulatedColor4f: function (r, g, b, a) { _glColor4f(r, g, b, a); },
    glimEmulatedVertex3f__deps: ['glVertex3f'],
    glimEmulatedVertex3f: function (x, y, z) { _glVertex3f(x, y, z); },
});
