# The music plays without a gap through the cube grid (demo 30 to 56 s), the heaviest stretch, with the
# picture on two rasterizer threads: the PulseAudio server, which logs every underrun of a stream at its
# debug level, logs none of the demo's own in a 60-second run. The silent stream that keeps the sink running
# asks for the same latency and its client only reads zeros: an underrun it suffers too, within a quarter of
# a second, is a stall of the server or of the whole machine (seen on a machine shared by many builds), not
# the demo's. A pause of the music process at the end shows that an underrun would be seen.
. "$(dirname "$0")/lib.sh"
startX
useMadeData
buildSyncShim
startPulse
stallSeconds=0.25
log="$E2E_TMP/sync.log"
endDemoMs=57000                   # past the end of the cube grid
bytesPerSecond=$((22050 * 2 * 2)) # the demo's mixing rate, stereo, 16 bits

# demoTimeReached MS: the demo has swapped a frame at demo time MS or later.
demoTimeReached() {
    awk -v ms="$1" '$1 == "swap" && $3 >= ms {found = 1} END {exit !found}' "$log"
}

# underruns: "ALL OWN", the server's count of underruns of the demo's stream so far, and of those the ones
# the silent stream did not share (the server logs times in seconds since it started).
underruns() {
    awk -v stall="$stallSeconds" '/underrun of / {
            t = substr($0, 2, index($0, "|") - 2) + 0
            if (index($0, "of '\''libMikMod music'\''")) demo[++n] = t
            if (index($0, "of '\''silence'\''")) silence[++m] = t
        }
        END {
            own = 0
            for (i = 1; i <= n; i++) {
                shared = 0
                for (j = 1; j <= m; j++)
                    if (silence[j] - demo[i] < stall && demo[i] - silence[j] < stall) shared = 1
                own += !shared
            }
            print n + 0, own
        }' "$E2E_TMP/pulse.log"
}

LP_NUM_THREADS=2 startLoggedDemo "$log"
waitWindow
waitMusic
reached=""
for i in $(seq 1 $(((endDemoMs / 1000 + HANG_LIMIT) * 10))); do
    if demoTimeReached "$endDemoMs"; then
        reached=1
        break
    fi
    sleep 0.1
done
check "the demo plays past the cube grid to demo time $endDemoMs ms" [ -n "$reached" ]
read -r all own <<<"$(underruns)"
handedSeconds=$(awk -v rate="$bytesPerSecond" '$1 == "write" {bytes = $3} END {print int(bytes / rate)}' "$log")
echo "underruns of the demo's stream: $all, of them its own: $own; sound handed to the server: $handedSeconds s"
grep "underrun of " "$E2E_TMP/pulse.log"
check "no underrun of the demo's own through the cube grid (got $own)" [ "$own" -eq 0 ]
check "the sound kept flowing (handed $handedSeconds s)" [ "$handedSeconds" -ge $((endDemoMs / 1000 - 5)) ]

kill -STOP "$MUSIC_PID"
sleep 0.3
kill -CONT "$MUSIC_PID"
sleep 0.5
read -r all own <<<"$(underruns)"
check "a paused music process shows as an underrun of its own (got $own)" [ "$own" -ge 1 ]
key Escape
waitDemoExit
check "Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
finish
