# The window: its exact title and class, space and "-f" for full screen, Escape to quit with no music left
# behind. A key or an argument that does not do what it should ends the script at once: what follows
# would only wait out its limits on a window that is gone or in the wrong state.
. "$(dirname "$0")/lib.sh"
startX
makeData

startDemo
waitWindow
waitMusic
check "the window carries the exact title" [ "$(xdotool getwindowname "$WIN")" = "$TITLE" ]
entryClass=$(sed -n 's/^StartupWMClass=//p' "$GLIM_SOURCE_DIR/packaging/glim-sor-buvet.desktop")
check "the window's class and name are the menu entry's StartupWMClass ($entryClass): $(windowClass)" \
    [ "$(windowClass)" = "\"${entryClass:-none}\", \"${entryClass:-none}\"" ]
require "the window opens at 640x480" waitWindowSize 640x480
key space
require "space makes the window as large as the screen" waitWindowSize "${SCREEN_WIDTH}x${SCREEN_HEIGHT}"
key space
check "space again keeps it full screen" keepsWindowSize "${SCREEN_WIDTH}x${SCREEN_HEIGHT}"
key Escape
waitDemoExit
check "Escape ends the demo with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
check "Escape leaves no music process" musicGone
check "no process is left" noneLeft

startDemo -f
waitWindow
waitMusic
require "-f starts full screen" waitWindowSize "${SCREEN_WIDTH}x${SCREEN_HEIGHT}"
key Escape
waitDemoExit
check "Escape after -f ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
check "no process is left after -f" noneLeft

startDemo -x -f
waitWindow
waitMusic
check "-f as a later argument is ignored" keepsWindowSize 640x480
key Escape
waitDemoExit
check "status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
finish
