// The cube tree scene.
#include "cubes/cube_tree.h"

void drawCubeTree(float, int, float)
{
}

void sceneCubeTree()
{
}
