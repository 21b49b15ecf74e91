// The window's callbacks and the music process they stop.
#pragma once

extern int musicPid; // the result of fork in the parent: the music child's pid, or -1 without one

void displayFrame();
void requestFrame();
void handleKey(unsigned char key, int x, int y);
void handleReshape(int width, int height);
