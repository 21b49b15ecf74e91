# The music in step with the picture on a real PulseAudio server, over starts at five phases of the
# wall-clock second: the first frame shows demo time 0, the first sound reaches the server within 45 ms of
# the picture's demo time 0, and by the server's timing of the stream the sound is heard no more than 45 ms
# ahead of the picture and no more than 100 ms behind it. Measured outside the demo's code: a preloaded shim
# logs the swaps with the demo time they show, the writes to the server and the stream's timing.
. "$(dirname "$0")/lib.sh"
startX
useMadeData
buildSyncShim
startPulse
log="$E2E_TMP/sync.log"
maxAheadMs=45
maxBehindMs=100

between() { # between VALUE LOW HIGH
    [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]
}

# waitPhase MS: returns in the 20 ms of the wall-clock second that start MS milliseconds in.
waitPhase() {
    local i now
    for i in $(seq 1 200); do
        now=$((10#$(date +%N) / 1000000))
        if [ "$now" -ge "$1" ] && [ "$now" -lt $(($1 + 20)) ]; then
            return 0
        fi
        sleep 0.005
    done
}

# waitLogged WHAT: true once the log has a WHAT line.
waitLogged() {
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        grep -q "^$1 " "$log" && return 0
        sleep 0.1
    done
    return 1
}

# syncFigures: "FIRST_DEMO_MS WRITE_MS HEARD_MS", the demo time of the first frame, and when the first sound
# was handed to the server and when it is heard, both in milliseconds after the picture's demo time 0. That
# is the median over the first frames of each swap's time less its demo time at the clock's rate: the first
# frame alone swaps late, as the rasterizer compiles its shaders then.
syncFigures() {
    awk '
        $1 == "swap" && $3 < 2000 {
            if (n == 0) first = $3
            origin[++n] = $2 - $3 / 985
        }
        $1 == "write" && write == "" {write = $2}
        $1 == "heard" {heard = $2}
        END {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && origin[j - 1] > origin[j]; j--) {
                    t = origin[j]; origin[j] = origin[j - 1]; origin[j - 1] = t
                }
            picture = origin[int((n + 1) / 2)]
            printf "%d %d %d\n", first, (write - picture) * 1000, (heard - picture) * 1000
        }' "$log"
}

for phase in 100 300 500 700 900; do
    waitPhase "$phase"
    startLoggedDemo "$log"
    waitWindow
    waitMusic
    check "the stream's timing is logged (start at $phase ms)" waitLogged heard
    reportedMs=$(streamLatencyMs "libMikMod music")
    key Escape
    waitDemoExit
    check "Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]

    read -r firstDemoMs writeMs heardMs <<<"$(syncFigures)"
    echo "start at $phase ms: first frame at demo $firstDemoMs ms; after the picture's demo time 0 the first" \
        "sound is handed at $writeMs ms and heard at $heardMs ms; the server reports ${reportedMs:-no} ms" \
        "of latency for the stream"
    check "the first frame shows demo time 0 (got $firstDemoMs)" [ "$firstDemoMs" -eq 0 ]
    check "the first sound reaches the server within $maxAheadMs ms of demo time 0 (got $writeMs)" \
        between "$writeMs" -$maxAheadMs $maxAheadMs
    check "the sound is heard between $maxAheadMs ms ahead and $maxBehindMs ms behind (got $heardMs)" \
        between "$heardMs" -$maxAheadMs $maxBehindMs
done
finish
