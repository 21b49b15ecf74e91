# The whole demo captured offline from 0 to 190 s (10 frames per second, every frame written), and in the
# sanitizer build nothing reported: every scene, every window and the music renderer run once over it.
. "$(dirname "$0")/lib.sh"
: "${GLIM_CAPTURE:?GLIM_CAPTURE names the capture tool}"

out="$E2E_TMP/capture"
"$GLIM_CAPTURE" --data "$GLIM_BUILD_DIR/data" --fps 10 --from 0 --to 190 "$out/" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr"
status=$?
check "the capture ends with status 0 (got $status)" [ "$status" -eq 0 ]
check "nothing is reported by the sanitizers" \
    sh -c "! grep -E 'runtime error|AddressSanitizer|LeakSanitizer' '$E2E_TMP/stderr'"
frames=$(ls "$out" | grep -c '^frame-.*\.png$')
check "1900 frames are written (got $frames)" [ "$frames" -eq 1900 ]
wavBytes=$(stat -c %s "$out/music.wav" 2>/dev/null || echo 0)
# 190 s of 16-bit stereo at 22050 Hz, after the 44-byte header.
check "the music is exactly 190 s long (got $wavBytes bytes)" [ "$wavBytes" -eq $((44 + 190 * 22050 * 4)) ]
finish
