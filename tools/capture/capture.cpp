// The capture tool.
#include "capture.h"

int runCapture(int, char **)
{
    return 2;
}
