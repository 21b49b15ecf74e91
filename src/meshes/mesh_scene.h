// The mesh scene: the writhing knot tube with a hundred tetrahedra wheeling about it.
#pragma once

void sceneMesh(float cameraOffset, double tubeScale);
