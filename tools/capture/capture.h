// glim-capture: the demo rendered offline, frame by frame, with its music.
#pragma once

int runCapture(int argc, char **argv);
