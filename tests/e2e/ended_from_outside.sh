# The demo ended from outside, and its music process ended on its own: nothing is left running and the
# exit status says what happened. The music plays through SDL's dummy output, a driver that mixes from a
# thread of its own, and where the library's probing installs signal handlers. A music process that
# outlives its demo ends the script at once: the cleanup ends it, and the next cases would only repeat it.
. "$(dirname "$0")/lib.sh"
startX
makeData
export SDL_AUDIODRIVER=dummy

for signal in TERM INT HUP; do
    startDemo
    waitWindow
    waitMusic
    kill -s "$signal" "$DEMO_PID"
    waitDemoExit
    expected=$((128 + $(kill -l "$signal")))
    check "SIG$signal ends the demo by that signal (status $DEMO_STATUS, expected $expected)" \
        [ "$DEMO_STATUS" -eq "$expected" ]
    require "SIG$signal to the demo ends the music" musicGone
    check "SIG$signal leaves no process" noneLeft
done

# SIGTERM to the music process alone ends it; the picture runs on and Escape still quits.
startDemo
waitWindow
waitMusic
kill -s TERM "$MUSIC_PID"
check "SIGTERM ends the music process" musicGone
sleep 1
check "the demo runs on without its music" [ "$(awk '{print $3}' "/proc/$DEMO_PID/stat")" != Z ]
check "its window is still there" [ "$(xdotool getwindowname "$WIN" 2>/dev/null)" = "$TITLE" ]
key Escape
waitDemoExit
check "Escape after the music died ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
check "no process is left" noneLeft

# The window closed as a window manager asks it to.
startDemo
waitWindow
waitMusic
"$HELPER" close "$WIN"
waitDemoExit
check "closing the window ends the demo with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
require "closing the window ends the music" musicGone
check "closing the window leaves no process" noneLeft

# A crash of the demo.
startDemo
waitWindow
waitMusic
kill -s SEGV "$DEMO_PID"
waitDemoExit
require "a crash ends the music (status $DEMO_STATUS)" musicGone
check "a crash leaves no process" noneLeft

# The X server going away.
startDemo
waitWindow
waitMusic
stopX
waitDemoExit
check "losing the X server ends the demo with status 1 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 1 ]
require "losing the X server ends the music" musicGone
check "losing the X server leaves no process" noneLeft
finish
