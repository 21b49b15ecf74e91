# The packages are reproducible: the commit that is tested, cloned into two folders of different depth and
# built there from scratch, gives byte-identical Debian packages and tarballs, whose every time is the
# commit's; SOURCE_DATE_EPOCH, when set, gives the time instead. Only what the packages need is built.
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$GLIM_SANITIZE" = 1 ] &&
    skip "the packages hold the plain build; a binary linked with the sanitizers is not what ships"
commit=$(git -C "$GLIM_SOURCE_DIR" rev-parse --verify -q HEAD 2>/dev/null) ||
    skip "the source is not a git checkout"
. "$(dirname "$0")/../e2e/lib.sh"
unset SOURCE_DATE_EPOCH
commitTime=$(git -C "$GLIM_SOURCE_DIR" log -1 --format=%ct "$commit")
jobs=$((($(nproc) + 1) / 2))

# buildPackages DIR: clones the commit into DIR/src, builds it in DIR/build and packs into DIR/out.
buildPackages() {
    local dir=$1
    mkdir -p "$dir"
    git clone -q --shared --no-checkout "$GLIM_SOURCE_DIR" "$dir/src" &&
        git -C "$dir/src" checkout -q --detach "$commit" &&
        cmake -S "$dir/src" -B "$dir/build" -DGLIM_TESTS=OFF &&
        cmake --build "$dir/build" -j"$jobs" --target glim glim-capture glim-data glim-data-files \
            glim-package-files &&
        cpack --config "$dir/build/CPackConfig.cmake" -B "$dir/out"
}
ONE="$E2E_TMP/one"
TWO="$E2E_TMP/second/folder/deeper"
started=$(date +%s)
buildPackages "$ONE" >"$E2E_TMP/one.log" 2>&1 &
onePid=$!
buildPackages "$TWO" >"$E2E_TMP/two.log" 2>&1
twoStatus=$?
wait "$onePid"
oneStatus=$?
echo "two builds of $commit in $(($(date +%s) - started)) s on $jobs jobs each"
for build in one:$oneStatus two:$twoStatus; do
    check "build ${build%%:*} makes the packages (status ${build##*:})" [ "${build##*:}" -eq 0 ]
    [ "${build##*:}" -eq 0 ] || tail -n 30 "$E2E_TMP/${build%%:*}.log"
done
[ "$FAILURES" -eq 0 ] || finish

# differences A B: the files of two unpacked trees that differ.
differences() {
    diff -rq "$1" "$2" | sed "s|$1/||; s|$2/||" | head -n 20
}
for pattern in 'glim-sor-buvet_*.deb' 'glim-sor-buvet-*.tar.gz'; do
    one=$(ls "$ONE"/out/$pattern) two=$(ls "$TWO"/out/$pattern)
    same=""
    cmp -s "$one" "$two" && same=1
    check "$(basename "$one") is byte-identical in both folders" [ -n "$same" ]
    if [ -z "$same" ]; then
        mkdir -p "$E2E_TMP/unpacked/one" "$E2E_TMP/unpacked/two"
        case $one in
        *.deb) dpkg-deb -R "$one" "$E2E_TMP/unpacked/one"; dpkg-deb -R "$two" "$E2E_TMP/unpacked/two" ;;
        *) tar -xzf "$one" -C "$E2E_TMP/unpacked/one"; tar -xzf "$two" -C "$E2E_TMP/unpacked/two" ;;
        esac
        differences "$E2E_TMP/unpacked/one" "$E2E_TMP/unpacked/two"
        rm -rf "$E2E_TMP/unpacked"
    fi
done
deb=$(ls "$ONE"/out/glim-sor-buvet_*.deb)
tarball=$(ls "$ONE"/out/glim-sor-buvet-*.tar.gz)

# fileTimes: the distinct times of the entries of a tar stream on standard input, in seconds.
fileTimes() {
    TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u |
        while read -r day time; do date -u -d "$day $time" +%s; done
}
check "every file in the Debian package has the commit's time ($commitTime)" \
    [ "$(dpkg-deb --fsys-tarfile "$deb" | fileTimes)" = "$commitTime" ]
check "every file in the tarball has the commit's time" \
    [ "$(gzip -dc "$tarball" | fileTimes)" = "$commitTime" ]
for binary in glim glim-capture glim-data; do
    check "the unstripped $binary names neither folder" \
        [ -z "$(grep -l -a -e "$ONE" -e "$TWO" "$ONE/build/$binary" "$TWO/build/$binary")" ]
done

# SOURCE_DATE_EPOCH, when set, is the time instead of the commit's.
epoch=1234567890
SOURCE_DATE_EPOCH=$epoch cpack --config "$ONE/build/CPackConfig.cmake" -B "$E2E_TMP/dated" \
    >"$E2E_TMP/dated.log" 2>&1
check "with SOURCE_DATE_EPOCH every file in the Debian package has its time" \
    [ "$(dpkg-deb --fsys-tarfile "$E2E_TMP"/dated/glim-sor-buvet_*.deb | fileTimes)" = "$epoch" ]
finish
