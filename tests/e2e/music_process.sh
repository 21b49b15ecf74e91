# The music process: a small share of a core whether silent or playing.
. "$(dirname "$0")/lib.sh"
startX
makeData
ticksPerSecond=$(getconf CLK_TCK)
measureSeconds=4

# cpuShare: the music process's CPU time over a few seconds, in percent of one core, as an integer.
cpuShare() {
    local before after
    before=$(cpuTicks "$MUSIC_PID")
    sleep "$measureSeconds"
    after=$(cpuTicks "$MUSIC_PID")
    echo $(((after - before) * 100 / (ticksPerSecond * measureSeconds)))
}

for driver in "" dummy; do
    if [ -n "$driver" ]; then export SDL_AUDIODRIVER=$driver; else unset SDL_AUDIODRIVER; fi
    startDemo
    waitWindow
    waitMusic
    share=$(cpuShare)
    check "the music process takes under 2% of a core with driver '$driver' (took $share%)" [ "$share" -lt 2 ]
    key Escape
    waitDemoExit
    check "Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
    check "no process is left" noneLeft
done
finish
