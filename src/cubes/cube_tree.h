// The branching tree of glowing cubes, blended by the frame buffer's alpha.
#pragma once

// Draws 2^depth - 1 cubes rooted 2 units above the current origin; nothing for depth 0 or less.
void drawCubeTree(float angle, int depth, float spread);
// The tree's depth at a phase: a wave between 4.5 and 9.5, truncated towards zero.
int cubeTreeDepth(double phase);
void sceneCubeTree();
