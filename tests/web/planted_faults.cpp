// Test-only: the faults of the fault build, chosen by the page's query (?fault=fog|glow|texture|abort).
#include "planted_faults.h"

#include <emscripten.h>
#include <stdlib.h>
#include <string.h>

#undef glEnable
#undef glBlendFunc
#undef glBindTexture

const GLuint missingTexture = 19; // the first sprite image, on screen in most scenes

EM_JS(void, pageFault, (char *name, int size), {
    var fault = new URLSearchParams(location.search).get('fault') || String();
    stringToUTF8(fault, name, size);
});

static bool faultIs(const char *name)
{
    static char fault[16] = "?";
    if (fault[0] == '?')
        pageFault(fault, sizeof fault);
    return strcmp(fault, name) == 0;
}

void faultyEnable(GLenum capability)
{
    // The program stops on an error of its own as it sets up its GL state, after its module has resolved.
    if (faultIs("abort"))
        abort();
    if (capability == GL_FOG && faultIs("fog"))
        return;
    glEnable(capability);
}

void faultyBlendFunc(GLenum source, GLenum destination)
{
    if (source == GL_SRC_ALPHA && destination == GL_ONE && faultIs("glow"))
        destination = GL_ONE_MINUS_SRC_ALPHA;
    glBlendFunc(source, destination);
}

void faultyBindTexture(GLenum target, GLuint texture)
{
    if (texture == missingTexture && faultIs("texture"))
        texture = 0;
    glBindTexture(target, texture);
}
