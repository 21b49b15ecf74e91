// The tunnel of breathing cube rings in exponential fog.
#pragma once

// Moves every ring one step down the tunnel, as each drawn frame does, drawing nothing.
void advanceTunnelRings();
// The rings where start-up leaves them.
void resetTunnelRings();
void sceneFogTunnel(float fogDensity);
