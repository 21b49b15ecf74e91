# The music in step with the picture on a real sound server, PulseAudio or, with GLIM_SYNC_SERVER=pipewire,
# PipeWire's PulseAudio service, over starts at five phases of the wall-clock second and one on a server slow
# to open the stream, for which the picture waits: the first frame shows demo time 0, the first sound
# reaches the server within 45 ms of the picture's demo time 0, and the sound the server plays is heard no
# more than 45 ms ahead of the picture and no more than 100 ms behind it; PulseAudio gives the stream the
# latency the demo asks for.
# Measured outside the demo's code: a preloaded shim logs the swaps with the demo time they show and the
# writes to the server; a recorder on the null sink's monitor times what the server plays, and the capture
# tool's own mix of the module, found in that recording, tells when its first sample was played.
# The sanitizer build runs the same starts and judges the same.
. "$(dirname "$0")/lib.sh"
server=${GLIM_SYNC_SERVER:-pulseaudio}
startX
useMadeData
buildSyncShim
buildMonitor
case $server in
pulseaudio) startPulse ;;
pipewire) startPipewire ;;
*) echo "unknown sound server $server" && exit 1 ;;
esac
log="$E2E_TMP/sync.log"
maxAheadMs=45
maxBehindMs=100
# The demo asks the client library for 80 ms (PULSE_LATENCY_MSEC): 60 ms of buffer and 20 in the sink, where
# the library's default would give 250 (PulseAudio then reports 129 to 145 ms for the stream, and 40 to 63
# with the demo's 80). PipeWire's service reports no latency for it, so only PulseAudio's is judged.
maxLatencyMs=$((DEMO_PULSE_LATENCY_MS + 10))
minScore=0.9       # the recording matches the mix: the same waveform, resampled twice by the server
playedBytes=132300 # a second and a half of the demo's sound handed to the server (22050 Hz, 16-bit stereo)

"$GLIM_CAPTURE" --data "$WORK/data" --fps 1 --size 64x48 --to 4 "$E2E_TMP/reference/" >/dev/null 2>&1 || {
    fail "the capture tool mixes no reference"
    finish
}

# The recording of a start's first second matches the mix (the same waveform, resampled twice by the
# server) unless the server's playback into the monitor broke up: on this project's virtual machines the
# recordings matched 0.31 to 0.92 at times, on both servers and in both builds, once in all six starts on
# PipeWire with nothing else running, while the demo's first sound was handed in bounds; the cause is not yet
# found. So each start's match is reported, and a time heard is judged only from a recording that matches.
heardCheck() {
    if [ "$matched" = yes ]; then
        check "$@"
    else
        echo "not judged, the recording not being the mix (match ${score:-none}): $1"
    fi
}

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

# waitPlayed: true once the demo has handed playedBytes of sound to the server.
waitPlayed() {
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        awk -v bytes=$playedBytes '$1 == "write" && $3 >= bytes {found = 1} END {exit !found}' "$log" &&
            return 0
        sleep 0.1
    done
    return 1
}

# startRecorder: records the sink's monitor into monitor.raw, its timing into monitor.times; returns once
# the first block has come.
startRecorder() {
    : >"$E2E_TMP/monitor.times"
    "$MONITOR" record listener.monitor "$E2E_TMP/monitor.raw" "$E2E_TMP/monitor.times" &
    RECORDER_PID=$!
    SERVICE_PIDS="$SERVICE_PIDS $RECORDER_PID"
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        [ -s "$E2E_TMP/monitor.times" ] && return 0
        sleep 0.1
    done
    echo "the monitor recorder gets nothing"
    exit 1
}

stopRecorder() {
    kill "$RECORDER_PID" 2>/dev/null
    wait "$RECORDER_PID" 2>/dev/null
}

# syncFigures: "FIRST_DEMO_MS WRITE_MS PICTURE", the demo time of the first frame, when the first sound was
# handed to the server in milliseconds after the picture's demo time 0, and that moment on the monotonic
# clock. It is the median over the first frames of each swap's time less its demo time at the clock's
# rate: the first frame alone swaps late, as the rasterizer compiles its shaders then.
syncFigures() {
    awk '
        $1 == "swap" && $3 < 2000 {
            if (n == 0) first = $3
            origin[++n] = $2 - $3 / 985
        }
        $1 == "write" && write == "" {write = $2}
        END {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && origin[j - 1] > origin[j]; j--) {
                    t = origin[j]; origin[j] = origin[j - 1]; origin[j - 1] = t
                }
            picture = origin[int((n + 1) / 2)]
            printf "%d %d %.6f\n", first, (write - picture) * 1000, picture
        }' "$log"
}

# The five starts at phases of the second, then one with a server that takes a quarter of a second to open
# the stream: the picture waits for the sound.
slowServerMs=250
for phase in 100 300 500 700 900 slow; do
    startRecorder
    if [ "$phase" = slow ]; then
        start="a server $slowServerMs ms slow to open the stream"
        export GLIM_SYNC_SERVER_DELAY_MS=$slowServerMs
    else
        start="start at $phase ms"
        waitPhase "$phase"
    fi
    startLoggedDemo "$log"
    unset GLIM_SYNC_SERVER_DELAY_MS
    waitWindow
    waitMusic
    check "the demo plays its music on $server ($start)" waitPlayed
    reportedMs=$(streamLatencyMs "libMikMod music")
    stopRecorder
    key Escape
    waitDemoExit
    check "Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]

    read -r firstDemoMs writeMs picture <<<"$(syncFigures)"
    read -r played score <<<"$("$MONITOR" align "$E2E_TMP/monitor.raw" "$E2E_TMP/monitor.times" \
        "$E2E_TMP/reference/music.wav")"
    heardMs=$(awk -v played="${played:-0}" -v picture="$picture" 'BEGIN {printf "%d", (played - picture) * 1000}')
    echo "$server, $start: first frame at demo $firstDemoMs ms; after the picture's demo time 0" \
        "the first sound is handed at $writeMs ms and heard on the monitor at $heardMs ms (match" \
        "${score:-none}); the server reports ${reportedMs:-no} ms of latency for the stream"
    check "the first frame shows demo time 0 (got $firstDemoMs)" [ "$firstDemoMs" -eq 0 ]
    if [ "$server" = pulseaudio ]; then
        check "the server gives the music's stream at most $maxLatencyMs ms of latency (got ${reportedMs:-none})" \
            [ "${reportedMs:-999999}" -le "$maxLatencyMs" ]
    fi
    check "the first sound reaches the server within $maxAheadMs ms of demo time 0 (got $writeMs)" \
        between "$writeMs" -$maxAheadMs $maxAheadMs
    matched=no
    awk -v score="${score:-0}" -v min=$minScore 'BEGIN {exit !(score >= min)}' && matched=yes
    heardCheck "the sound is heard between $maxAheadMs ms ahead and $maxBehindMs ms behind (got $heardMs)" \
        between "$heardMs" -$maxAheadMs $maxBehindMs
done
finish
