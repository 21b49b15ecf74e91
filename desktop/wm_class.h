// The window's class, by which a desktop ties the running window to its menu entry and icon.
#pragma once

// Names the current window "glim-sor-buvet" in both parts of WM_CLASS, the desktop entry's StartupWMClass.
void setWmClass();
