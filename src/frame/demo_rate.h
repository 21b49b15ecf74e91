// The rate of demo time against wall time, read by the clock and by every frame time worked out ahead.
#pragma once

const double wallToDemo = 0.985; // demo time runs at 98.5 percent of wall time
