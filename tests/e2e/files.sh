# The demo opens its seven data files and nothing else of the working directory, and writes no file: opens
# for writing are allowed only on devices and in the graphics library's shader cache.
. "$(dirname "$0")/lib.sh"
startX
makeData
export SDL_AUDIODRIVER=dummy
export MESA_SHADER_CACHE_DIR="$E2E_TMP/shader-cache"
trace="$E2E_TMP/trace.txt"

(cd "$WORK" && exec strace -f -qq -e trace=open,openat,creat -o "$trace" "$GLIM_BIN" \
    >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
DEMO_PID=$!
waitWindow
MUSIC_PID=""
sleep 3
key Escape
waitDemoExit
check "Escape under strace ends with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]

# One line per successful open: FLAGS PATH (creat counts as a write).
opened="$E2E_TMP/opened.txt"
sed -n -E \
    -e 's/^[0-9]+ +open(at)?\((AT_FDCWD, )?"([^"]*)", ([A-Z_|]+).*\) = [0-9]+.*$/\4 \3/p' \
    -e 's/^[0-9]+ +creat\("([^"]*)".*\) = [0-9]+.*$/O_CREAT \1/p' "$trace" >"$opened"
check "strace saw the demo's opens" [ -s "$opened" ]

expected="$E2E_TMP/expected.txt"
for name in $DATA_FILES; do echo "data/$name"; done | sort >"$expected"
ours="$E2E_TMP/ours.txt"
awk -v work="$WORK" '$2 !~ /^\// || index($2, work "/") == 1 || $2 == work { print $2 }' "$opened" | sort >"$ours"
check "in the working directory only the seven data files are opened, each once" \
    cmp -s "$ours" "$expected"
cmp -s "$ours" "$expected" || diff "$expected" "$ours"

writes="$E2E_TMP/writes.txt"
awk -v cache="$MESA_SHADER_CACHE_DIR/" '
    $1 ~ /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND/ && $2 !~ /^\/dev\// && index($2, cache) != 1' \
    "$opened" >"$writes"
check "no file is opened for writing outside /dev and the shader cache" [ ! -s "$writes" ]
cat "$writes"
check "no process is left" noneLeft
finish
