// glim-capture's entry point.
#include "capture.h"

int main(int argc, char **argv)
{
    return runCapture(argc, argv);
}
