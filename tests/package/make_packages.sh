# Makes the release packages as `cmake --build build --target package` does (the Debian package and the
# tarball), from the build that ran the tests, into a directory of their own for the package tests.
set -u
if [ "$GLIM_SANITIZE" = 1 ]; then
    echo "skipped: the packages hold the plain build; a binary linked with the sanitizers is not what ships"
    exit 77
fi
out="$GLIM_BUILD_DIR/package-test"
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$GLIM_BUILD_DIR/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    echo "FAIL: cpack could not make the packages"
    exit 1
fi
ls -l "$out"/glim-sor-buvet_*.deb "$out"/glim-sor-buvet-*.tar.gz || exit 1
