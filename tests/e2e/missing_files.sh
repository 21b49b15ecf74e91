# Missing data files: each image file missing in turn stops the demo before any window or music; a missing
# module leaves the picture running in silence.
. "$(dirname "$0")/lib.sh"
startX

for name in font.raw slider1.raw slider2.raw slider3.raw slider4.raw slider5.raw; do
    makeData
    rm "$WORK/data/$name"
    startDemo
    waitDemoExit
    check "without $name the status is 1 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 1 ]
    check "without $name the message is printed on standard output" \
        [ "$(cat "$E2E_TMP/out.txt")" = "Data file data/$name not found" ]
    check "without $name no window opened" noWindow
    check "without $name no process is left" noneLeft
done

# The first missing file is the one reported.
makeData
rm "$WORK/data/slider2.raw" "$WORK/data/slider4.raw"
startDemo
waitDemoExit
check "the first missing file is reported" [ "$(cat "$E2E_TMP/out.txt")" = "Data file data/slider2.raw not found" ]

makeData
rm "$WORK/data/far_away.xm"
for driver in "" dummy; do
    if [ -n "$driver" ]; then export SDL_AUDIODRIVER=$driver; else unset SDL_AUDIODRIVER; fi
    startDemo
    waitWindow
    waitMusic
    check "without the module the music process idles (driver '$driver')" settlesAsleep "$MUSIC_PID"
    key Escape
    waitDemoExit
    check "without the module Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
    check "without the module nothing is printed" [ ! -s "$E2E_TMP/out.txt" ]
    check "without the module no process is left" noneLeft
done
finish
