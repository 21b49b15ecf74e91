# A long run with the music playing: resident memory stays flat once every scene has been drawn, and Escape
# still ends it with status 0. GLIM_LONG_RUN_SECONDS sets the length (600 for the ten-minute run).
. "$(dirname "$0")/lib.sh"
startX
useMadeData
export SDL_AUDIODRIVER=dummy
runSeconds=${GLIM_LONG_RUN_SECONDS:-240}
sampleSeconds=5
# The GL library's buffers grow with the heaviest scene drawn so far, so memory can only be flat once the
# scheduled part (185 s of wall time) has played; from then on the frames repeat the end titles.
settleSeconds=195
allowedGrowthKb=1024
# The demo draws its frames back to back for minutes; at the lowest priority it takes only the time the
# other tests leave, which is all this run needs of it.
DEMO_NICE=19

startDemo
waitWindow
waitMusic
elapsed=0
settledKb=""
samples=""
while [ "$elapsed" -lt "$runSeconds" ]; do
    sleep "$sampleSeconds"
    elapsed=$((elapsed + sampleSeconds))
    # A demo that has ended has no resident memory to read: its sample says so instead of vanishing.
    kb=$(alive "$DEMO_PID" && residentKb "$DEMO_PID")
    kb=${kb:-ended}
    samples="$samples $kb"
    if [ -z "$settledKb" ] && [ "$elapsed" -ge "$settleSeconds" ]; then
        settledKb=$kb
    fi
done
echo "resident kB every $sampleSeconds s:$samples"
ranToTheEnd() {
    [ -n "$samples" ] && [ -z "$(echo "$samples" | tr -d ' 0-9')" ]
}
check "the demo and its music run to the end" ranToTheEnd
check "the music process still runs" alive "$MUSIC_PID"
if ! ranToTheEnd; then
    echo "resident memory not judged: the demo ended before the run did"
elif [ -z "$settledKb" ]; then
    fail "a run of $runSeconds s ends before every scene has played ($settleSeconds s): memory not judged"
elif [ "${GLIM_SANITIZE:-OFF}" = ON ]; then
    growth=$((kb - settledKb))
    # The sanitizer's allocator keeps freed blocks in quarantine, so resident memory grows without a leak.
    echo "resident memory not judged in the sanitizer build (grew $growth kB)"
else
    growth=$((kb - settledKb))
    check "resident memory stays flat once every scene has played (grew $growth kB)" [ "$growth" -le "$allowedGrowthKb" ]
fi
key Escape
waitDemoExit
check "Escape ends the long run with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
check "no process is left" noneLeft
finish
