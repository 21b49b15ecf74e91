# Bad data files never hang or crash the demo: bad images still run, a bad module runs silently, and a
# path that is not a regular file is refused like a missing one. The module cases run with SDL's dummy
# output so that the library really loads them.
. "$(dirname "$0")/lib.sh"
startX
export SDL_AUDIODRIVER=dummy

# runsAndQuits WHAT: the demo opens its window, keeps its music process and quits on Escape with status 0.
runsAndQuits() {
    startDemo
    waitWindow
    waitMusic
    sleep 1
    check "$1: the demo runs" alive "$DEMO_PID"
    check "$1: the music process runs" alive "$MUSIC_PID"
    key Escape
    waitDemoExit
    check "$1: Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
    check "$1: no process is left" noneLeft
}

# refused NAME: the demo stops with the message for data/NAME and status 1.
refused() {
    startDemo
    waitDemoExit
    check "$1 is refused with status 1 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 1 ]
    check "$1 is refused with its message" [ "$(cat "$E2E_TMP/out.txt")" = "Data file data/$1 not found" ]
    check "$1: no process is left" noneLeft
}

for name in font.raw slider3.raw; do
    size=$(stat -c %s "$(makeData; echo "$WORK/data/$name")")
    makeData
    : >"$WORK/data/$name"
    runsAndQuits "empty $name"
    makeData
    truncate -s $((size / 2 + 1)) "$WORK/data/$name"
    runsAndQuits "truncated $name"
    makeData
    head -c $((size * 100)) /dev/urandom >"$WORK/data/$name"
    runsAndQuits "$name of 100 times its size"

    makeData
    rm "$WORK/data/$name"
    mkdir "$WORK/data/$name"
    refused "$name"
    makeData
    rm "$WORK/data/$name"
    mkfifo "$WORK/data/$name"
    refused "$name"
done

module="$WORK/data/far_away.xm"
makeData
"$HELPER" module "$E2E_TMP/good.xm"
runsAndQuits "the fixture module"
: >"$module"
runsAndQuits "an empty module"
head -c 17 "$E2E_TMP/good.xm" >"$module"
runsAndQuits "a module cut after its signature"
head -c 400 "$E2E_TMP/good.xm" >"$module"
runsAndQuits "a module cut in its pattern"
head -c 700 "$E2E_TMP/good.xm" >"$module"
runsAndQuits "a module cut in its sample"
head -c 5000 /dev/urandom >"$module"
runsAndQuits "a module of random bytes"
(printf 'Extended Module: ' && head -c 5000 /dev/urandom) >"$module"
runsAndQuits "random bytes after the XM signature"
cp "$WORK/data/font.raw" "$module"
runsAndQuits "a module in the wrong format"
rm "$module"
mkdir "$module"
runsAndQuits "a module path that is a directory"
rmdir "$module"
mkfifo "$module"
runsAndQuits "a module path that is a FIFO"
rm "$module"

# Unreadable files: root reads everything, so the demo runs as an unprivileged user.
if command -v setpriv >/dev/null && [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$E2E_TMP"
    chmod -R a+rwX "$WORK"
    nobody() {
        DEMO_STATUS=""
        (cd "$WORK" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$GLIM_BIN" \
            >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
        DEMO_PID=$!
    }
    makeData
    chmod -R a+rwX "$WORK"
    chmod 000 "$WORK/data/slider3.raw"
    nobody
    waitDemoExit
    check "an unreadable slider3.raw is refused with status 1 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 1 ]
    check "an unreadable slider3.raw is refused with its message" \
        [ "$(cat "$E2E_TMP/out.txt")" = "Data file data/slider3.raw not found" ]
    makeData
    chmod -R a+rwX "$WORK"
    chmod 000 "$module"
    nobody
    waitWindow
    waitMusic
    key Escape
    waitDemoExit
    check "an unreadable module runs silently and Escape ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
    check "an unreadable module leaves no process" noneLeft
fi
finish
