# Shared helpers of the end-to-end scripts: a private X server, a working directory with data files, the
# demo started in it and watched, and everything the script started ended on exit.
set -u

: "${GLIM_BIN:?GLIM_BIN names the demo binary}"
: "${GLIM_BUILD_DIR:?GLIM_BUILD_DIR names the build directory}"
: "${GLIM_SOURCE_DIR:?GLIM_SOURCE_DIR names the source directory}"

TITLE="Glim sor buvet by Tobin & Selk (hit space for fullscreen)"
SCREEN_WIDTH=1024
SCREEN_HEIGHT=768
HANG_LIMIT=30 # seconds after which a wait counts as a hang
# The music process is killed by the kernel as its demo ends, and is gone within a moment of it.
MUSIC_END_LIMIT=5
STEADY_SAMPLES=20 # samples, a tenth of a second apart, that a steady state must hold for
DATA_FILES=$(grep -v '^#' "$GLIM_SOURCE_DIR/src/assets/data_files.list") # one name a line

E2E_TMP=$(mktemp -d /tmp/glim-e2e.XXXXXX)
WORK="$E2E_TMP/work"
mkdir -p "$WORK"
XVFB_PID=""
DEMO_PID=""
DEMO_STATUS=""
MUSIC_PID=""
SERVICE_PIDS="" # other processes a script started, ended with it
FAILURES=0

# startedHere: prints the processes running in the script's temporary directory, whatever their parent: every
# demo it started, every music process one forked (a music process left alive by a demo that died has been
# handed to another parent), and anything they started in turn.
startedHere() {
    local dir cwd
    for dir in /proc/[0-9]*; do
        cwd=$(readlink "$dir/cwd" 2>/dev/null)
        case "$cwd" in
        "$E2E_TMP" | "$E2E_TMP"/*) echo "${dir#/proc/}" ;;
        esac
    done
}

cleanup() {
    for pid in $DEMO_PID $MUSIC_PID $(startedHere); do
        kill -KILL "$pid" 2>/dev/null
    done
    for pid in $SERVICE_PIDS; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$E2E_TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

pass() {
    echo "ok: $*"
}

check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        pass "$what"
    else
        fail "$what"
        return 1
    fi
}

# require DESCRIPTION COMMAND...: a check whose failure leaves the rest of the script nothing to show; it
# ends the script at once rather than let every later step wait out its limit.
require() {
    check "$@" || finish
}

finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# The tools the scripts need; the helper is built from source so that no build step outside the test is needed.
HELPER="$E2E_TMP/helper"
cc -O1 -o "$HELPER" "$GLIM_SOURCE_DIR/tests/e2e/helper.c" -lX11 || {
    echo "cannot build the e2e helper"
    exit 1
}

startX() {
    local fd_file="$E2E_TMP/display"
    : >"$fd_file"
    Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
        3>"$fd_file" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        if [ -s "$fd_file" ] && grep -q '^[0-9]' "$fd_file"; then
            export DISPLAY=":$(head -n 1 "$fd_file")"
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start"
    cat "$E2E_TMP/xvfb.log"
    exit 1
}

stopX() {
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
}

# Zero-byte data files of the right sizes and the small fixture module; tests change them as they need.
makeData() {
    rm -rf "$WORK/data"
    mkdir -p "$WORK/data"
    truncate -s 12870 "$WORK/data/font.raw"
    local i
    for i in 1 2 3 4 5; do
        truncate -s 4096 "$WORK/data/slider$i.raw"
    done
    "$HELPER" module "$WORK/data/far_away.xm"
}

# The files made by the project's data tool, when they are there and the module is not empty.
useMadeData() {
    makeData
    local name
    for name in $DATA_FILES; do
        if [ -s "$GLIM_BUILD_DIR/data/$name" ]; then
            cp "$GLIM_BUILD_DIR/data/$name" "$WORK/data/$name"
        fi
    done
}

# startDemo [ARGS...]: runs the demo in the working directory, its output kept in out.txt and err.txt;
# at the niceness DEMO_NICE when that is set.
startDemo() {
    DEMO_STATUS=""
    MUSIC_PID=""
    local nice=()
    if [ -n "${DEMO_NICE:-}" ]; then
        nice=(nice -n "$DEMO_NICE")
    fi
    (cd "$WORK" && exec "${nice[@]}" "$GLIM_BIN" "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
    DEMO_PID=$!
}

# waitWindow: sets WIN to the demo's window, found by its exact title; fails the script if none comes.
waitWindow() {
    WIN=""
    local i id
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        for id in $(xdotool search --onlyvisible --name 'Glim sor buvet' 2>/dev/null); do
            if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$TITLE" ]; then
                WIN=$id
                return 0
            fi
        done
        if ! kill -0 "$DEMO_PID" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    fail "no window titled '$TITLE'"
    echo "--- stdout"; cat "$E2E_TMP/out.txt"; echo "--- stderr"; tail -n 20 "$E2E_TMP/err.txt"
    finish
}

# waitMusic: sets MUSIC_PID to the demo's music process.
waitMusic() {
    MUSIC_PID=""
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        MUSIC_PID=$(pgrep -P "$DEMO_PID" | head -n 1)
        if [ -n "$MUSIC_PID" ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "no music process"
}

# waitDemoExit: waits for the demo to end and sets DEMO_STATUS (128 + N after signal N); a demo that is
# still running after the hang limit is killed and reported.
waitDemoExit() {
    local i ended=""
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        # the shell may already have reaped it; a finished child it has not is a zombie
        if ! kill -0 "$DEMO_PID" 2>/dev/null ||
            [ "$(awk '{print $3}' "/proc/$DEMO_PID/stat" 2>/dev/null)" = "Z" ]; then
            ended=1
            break
        fi
        sleep 0.1
    done
    if [ -z "$ended" ]; then
        fail "the demo hangs"
        kill -KILL "$DEMO_PID" 2>/dev/null
    fi
    wait "$DEMO_PID"
    DEMO_STATUS=$?
    DEMO_PID=""
}

# processGone PID [SECONDS]: true once PID has ended (a zombie left for its new parent counts as ended),
# waiting up to SECONDS (the hang limit unless given).
processGone() {
    local pid=$1 limit=${2:-$HANG_LIMIT} i state
    for i in $(seq 1 $((limit * 10))); do
        state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
        if [ -z "$state" ] || [ "$state" = "Z" ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# musicGone: the music process recorded by waitMusic has ended.
musicGone() {
    [ -n "$MUSIC_PID" ] && processGone "$MUSIC_PID" "$MUSIC_END_LIMIT"
}

key() {
    xdotool key --window "$WIN" "$1" 2>/dev/null
}

# windowClass: prints the demo window's WM_CLASS as xprop shows it ("NAME", "CLASS"), or nothing.
windowClass() {
    xprop -id "$WIN" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p'
}

# windowSize: prints WIDTHxHEIGHT of the demo's window.
windowSize() {
    xwininfo -id "$WIN" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# steadily COMMAND...: true when COMMAND holds at every one of the steady samples; a state that comes and
# goes (a size about to change again, a process that sleeps only between bursts of work) fails it.
steadily() {
    local i
    for i in $(seq 1 "$STEADY_SAMPLES"); do
        "$@" || return 1
        sleep 0.1
    done
}

windowSizeIs() {
    [ "$(windowSize)" = "$1" ]
}

# waitWindowSize SIZE: true once the window has that size; false as soon as the demo has ended.
waitWindowSize() {
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        if windowSizeIs "$1"; then
            return 0
        fi
        if ! alive "$DEMO_PID"; then
            echo "the demo has ended"
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# keepsWindowSize SIZE: true once the window has that size and keeps it, so that a key or an argument
# the demo has yet to act on cannot pass for one it ignored.
keepsWindowSize() {
    waitWindowSize "$1" && steadily windowSizeIs "$1"
}

# cpuTicks PID: user plus system time of the process so far, in clock ticks.
cpuTicks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# residentKb PID: resident set size in kilobytes.
residentKb() {
    awk '/^VmRSS:/ {print $2}' "/proc/$1/status"
}

# leftOver: prints the processes still running in the working directory (the demo or its music).
leftOver() {
    local dir
    for dir in /proc/[0-9]*; do
        if [ "$(readlink "$dir/cwd" 2>/dev/null)" = "$WORK" ] &&
            [ "$(awk '{print $3}' "$dir/stat" 2>/dev/null)" != "Z" ]; then
            echo "${dir#/proc/}"
        fi
    done
}

noneLeft() {
    [ -z "$(leftOver)" ]
}

# noWindow: the private X server shows no window with the demo's title.
noWindow() {
    [ -z "$(xdotool search --name 'Glim sor buvet' 2>/dev/null)" ]
}

# alive PID: the process exists and has not ended.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}

asleep() {
    [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = S ]
}

# wakeups PID: the context switches of all the process's threads so far; a thread that wakes, however
# briefly, adds to them, where its processor time may stay under one clock tick.
wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ {n += $2} END {print n + 0}'
}

# settlesAsleep PID: true once the process is asleep with one thread left and stays so for a steady stretch,
# not waking, as an idle music process does; one that polls wakes within every stretch and one that keeps a
# thread of a driver never has one thread, so neither settles within the hang limit. While it probes the
# drivers it can sleep with one thread (waiting for a helper it started, such as the D-Bus launcher that
# PulseAudio's client runs to look for a server on the session bus, or joining a thread just ended) and then
# wake: such a stretch is not idling, and the next is watched.
# A process that never settles is described: a hang (every thread asleep, none waking, as when a thread it
# started waits on a lock that no thread will free) reads differently from one that polls.
settlesAsleep() {
    local deadline=$((SECONDS + HANG_LIMIT)) woken
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! alive "$1"; then
            echo "the process $1 has ended"
            return 1
        fi
        if asleep "$1" && [ "$(ls "/proc/$1/task" 2>/dev/null | wc -l)" -eq 1 ]; then
            woken=$(wakeups "$1")
            if steadily asleep "$1" && [ "$(wakeups "$1")" = "$woken" ]; then
                return 0
            fi
        fi
        sleep 0.1
    done
    woken=$(wakeups "$1")
    sleep 1
    echo "the process $1 did not settle: $(($(wakeups "$1") - woken)) wakeups in 1 s; its threads:"
    threadStates "$1"
    return 1
}

# threadStates PID: one line a thread: its id, name, state and what it waits in.
threadStates() {
    local task
    for task in /proc/"$1"/task/*; do
        echo "  ${task##*/} $(cat "$task/comm" 2>/dev/null) $(awk '{print $3}' "$task/stat" 2>/dev/null)" \
            "$(cat "$task/wchan" 2>/dev/null)"
    done
}

DEMO_PULSE_LATENCY_MS=80 # the output latency the demo asks of PulseAudio

# startPulse: a private PulseAudio server on a null sink kept running (keepSinkRunning), logging at debug
# level to pulse.log; the script's clients (the demo, pactl, pacat) reach it and no other. A root user gets a
# warning from the server and no refusal; HOME and the runtime directory are private so that nothing is
# written outside the test.
startPulse() {
    local dir="$E2E_TMP/pulse"
    privateSoundDirs "$dir" "$dir/native"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr --log-time=1 -vvvv \
        -L "module-null-sink sink_name=listener" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" >"$E2E_TMP/pulse.log" 2>&1 &
    SERVICE_PIDS="$SERVICE_PIDS $!"
    waitSoundServer PulseAudio "$E2E_TMP/pulse.log"
    keepSinkRunning "$DEMO_PULSE_LATENCY_MS"
}

# startPipewire: a private PipeWire server with its session manager (WirePlumber) and its PulseAudio
# service, a null sink named as PulseAudio's and kept running in the same way; logs in pipewire.log. No
# D-Bus session is needed: the session manager runs without the parts that ask for one (the portal's
# permissions, device reservation, Bluetooth and its login tracking) and without the device monitors, and
# it does not suspend idle nodes. The servers get no display, so that nothing starts a bus through it.
startPipewire() {
    local dir="$E2E_TMP/pipewire" server
    privateSoundDirs "$dir" "$dir/run/pulse/native"
    export XDG_CONFIG_HOME="$dir/config"
    local config="$XDG_CONFIG_HOME/wireplumber"
    mkdir -p "$config/main.lua.d" "$config/bluetooth.lua.d"
    printf '%s\n' 'load_module("metadata")' \
        'default_access.properties["enable-flatpak-portal"] = false' 'default_access.enable()' \
        'device_defaults.enable()' 'stream_defaults.enable()' 'load_script("intended-roles.lua")' \
        >"$config/main.lua.d/90-enable-all.lua"
    : >"$config/bluetooth.lua.d/90-enable-all.lua"
    for server in pipewire wireplumber pipewire-pulse; do
        env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$server" >>"$E2E_TMP/pipewire.log" 2>&1 &
        SERVICE_PIDS="$SERVICE_PIDS $!"
        [ "$server" != pipewire ] || waitFile "$XDG_RUNTIME_DIR/pipewire-0"
    done
    waitSoundServer PipeWire "$E2E_TMP/pipewire.log"
    # Just after it starts, the service may refuse the module ("Not supported", seen on a busy machine).
    local i made=""
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        pactl list sinks short | awk '$2 == "listener" {found = 1} END {exit !found}' ||
            pactl load-module module-null-sink sink_name=listener >/dev/null 2>&1
        pactl set-default-sink listener 2>/dev/null && made=1 && break
        sleep 0.1
    done
    if [ -z "$made" ]; then
        echo "PipeWire made no null sink"
        tail -n 20 "$E2E_TMP/pipewire.log"
        exit 1
    fi
    keepSinkRunning "$DEMO_PULSE_LATENCY_MS"
}

# privateSoundDirs DIR SOCKET: HOME and the runtime directory below DIR, and the clients sent to SOCKET.
privateSoundDirs() {
    mkdir -p "$1/home" "$1/run"
    chmod 700 "$1/run"
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/run" PULSE_SERVER="unix:$2"
}

# waitFile PATH: returns once PATH exists, or after the hang limit.
waitFile() {
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
}

# waitSoundServer NAME LOG: returns once the server answers pactl; ends the script if it never does.
waitSoundServer() {
    local i
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "the $1 server did not start"
    tail -n 20 "$2"
    exit 1
}

# keepSinkRunning MS: a silent stream that asks for MS of latency (the demo's own, so that the sink runs as
# it would for the demo alone). An idle null sink of PulseAudio renders two seconds ahead and can take back
# only its current latency when a stream joins, so the first stream would start behind up to two seconds of
# old silence; kept running, it renders in short blocks as a sound card's sink does. Returns once the old
# silence has played (PipeWire reports no latency here).
keepSinkRunning() {
    pacat --raw --format=s16le --rate=44100 --channels=2 --latency-msec="$1" --stream-name=silence \
        /dev/zero >/dev/null 2>&1 &
    SERVICE_PIDS="$SERVICE_PIDS $!"
    local i latency=""
    for i in $(seq 1 $((HANG_LIMIT * 10))); do
        if [ -n "$(pactl list sink-inputs short 2>/dev/null)" ]; then
            latency=$(pactl list sinks | awk '$1 == "Latency:" {print $2}')
            [ "$latency" -le $(($1 * 1000)) ] && return 0
        fi
        sleep 0.1
    done
    echo "the null sink does not settle (latency $latency us)"
    exit 1
}

# streamLatencyMs NAME: the latency the server reports for the playback stream NAME, its buffer and the
# sink's together, in whole milliseconds rounded up; empty without such a stream.
streamLatencyMs() {
    pactl list sink-inputs | awk -v name="media.name = \"$1\"" '
        /^Sink Input #/ {buffer = 0; sink = 0}
        $1 == "Buffer" && $2 == "Latency:" {buffer = $3}
        $1 == "Sink" && $2 == "Latency:" {sink = $3}
        index($0, name) {print int((buffer + sink + 999) / 1000)}'
}

# buildSyncShim: SYNC_SHIM, the preloaded logger of swaps and sound writes (sync_shim.c), and
# SYNC_DEMO_TIME, the address of the demo time in the binary, for it to read.
buildSyncShim() {
    SYNC_SHIM="$E2E_TMP/sync_shim.so"
    cc -O1 -shared -fPIC -o "$SYNC_SHIM" "$GLIM_SOURCE_DIR/tests/e2e/sync_shim.c" -ldl || {
        echo "cannot build the sync shim"
        exit 1
    }
    SYNC_DEMO_TIME=$(nm "$GLIM_BIN" | awk '$3 == "demoTimeMs" {print $1}')
    [ -n "$SYNC_DEMO_TIME" ] || {
        echo "no demoTimeMs in the symbols of $GLIM_BIN"
        exit 1
    }
}

# buildMonitor: MONITOR, the recorder of the sink's monitor and its aligner (monitor.c).
buildMonitor() {
    MONITOR="$E2E_TMP/monitor"
    cc -O2 -o "$MONITOR" "$GLIM_SOURCE_DIR/tests/e2e/monitor.c" -ldl -lm || {
        echo "cannot build the monitor recorder"
        exit 1
    }
}

# startLoggedDemo LOG [ARGS...]: startDemo with the sync shim preloaded, logging to LOG. The sanitizers'
# runtime must come first among the libraries unless told that a preloaded one is meant.
startLoggedDemo() {
    local log=$1
    shift
    : >"$log"
    GLIM_SYNC_LOG=$log GLIM_SYNC_DEMO_TIME=$SYNC_DEMO_TIME LD_PRELOAD=$SYNC_SHIM \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0" startDemo "$@"
}
