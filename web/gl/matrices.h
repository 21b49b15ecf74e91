// The fixed pipeline's matrix stacks, kept in single precision as the desktop's GL keeps them.
#pragma once

// The palette entry of the current modelview in this flush, added when it has none (the projection times
// the modelview, column-major, and the modelview's depth row); -1 when the palette cannot take it.
int currentPaletteEntry();
