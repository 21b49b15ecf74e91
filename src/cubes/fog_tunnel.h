// The tunnel of breathing cube rings in exponential fog.
#pragma once

void sceneFogTunnel(float fogDensity);
