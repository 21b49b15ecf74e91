# End to end through apt on this machine: the package installed with what it needs, the installed demo
# started from another directory shows its window and quits on Escape with nothing left running, the
# installed glim-capture renders a frame from the installed data, and purging the package leaves none of
# its files and the system's packages as they were. Whatever happens, the exit trap takes out what the
# test put in.
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$GLIM_SANITIZE" = 1 ] &&
    skip "the package holds the plain build; a binary linked with the sanitizers is not what ships"
[ "$(id -u)" = 0 ] || skip "installing a package needs root (CI runs as root)"
found=$(dpkg-query -W -f='${Status}' glim-sor-buvet 2>/dev/null)
[ -z "$found" ] || [ "$found" = "unknown ok not-installed" ] ||
    skip "glim-sor-buvet is already on this system ($found); it is not this test's to remove"
. "$(dirname "$0")/../e2e/lib.sh"
deb=$(ls "$GLIM_BUILD_DIR"/package-test/glim-sor-buvet_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || {
    echo "FAIL: no package in $GLIM_BUILD_DIR/package-test (made by the package.make_packages test)"
    exit 1
}

# Waits for any other apt or dpkg run rather than failing on its lock.
APT="apt-get -y -q -o DPkg::Lock::Timeout=600"
export DEBIAN_FRONTEND=noninteractive
installedPackages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort
}
BEFORE=$(installedPackages)
ADDED=""
DEMO_EXE=/usr/libexec/glim-sor-buvet/glim

# The packages that this test's own apt run unpacked and that were not there before: read from its log,
# so that what another apt run installs meanwhile is never taken for ours.
addedPackages() {
    sed -n 's/^Unpacking \([^ :]*\).*/\1/p' "$E2E_TMP/install.log" | sort -u | comm -23 - <(echo "$BEFORE")
}
# Purges the package and whatever it brought in, in whatever state they are left.
removeAdded() {
    local package status left=""
    for package in glim-sor-buvet $ADDED; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)
        [ -n "$status" ] && [ "${status##* }" != not-installed ] && left="$left $package"
    done
    [ -z "$left" ] && return 0
    $APT purge $left >>"$E2E_TMP/purge.log" 2>&1 || dpkg --purge $left >>"$E2E_TMP/purge.log" 2>&1
}
trap 'removeAdded; cleanup' EXIT

$APT install "$deb" >"$E2E_TMP/install.log" 2>&1
installStatus=$?
ADDED=$(addedPackages | tr '\n' ' ')
check "apt-get installs the package (status $installStatus)" [ "$installStatus" -eq 0 ]
[ "$installStatus" -eq 0 ] || {
    tail -n 20 "$E2E_TMP/install.log"
    finish
}
echo "brought in: $ADDED"
check "the package is installed" [ "$(dpkg-query -W -f='${Status}' glim-sor-buvet)" = "install ok installed" ]
check "the demo is on the PATH" [ "$(command -v glim-sor-buvet)" = /usr/bin/glim-sor-buvet ]
check "glim-capture is on the PATH" [ "$(command -v glim-capture)" = /usr/bin/glim-capture ]
check "glim-data is on the PATH" [ "$(command -v glim-data)" = /usr/bin/glim-data ]

# The installed demo, started from a directory without data.
demoProcesses() {
    local dir
    for dir in /proc/[0-9]*; do
        [ "$(readlink "$dir/exe" 2>/dev/null)" = "$DEMO_EXE" ] &&
            [ "$(awk '{print $3}' "$dir/stat" 2>/dev/null)" != Z ] && echo "${dir#/proc/}"
    done
}
runsInstalledDemo() {
    [ "$(readlink "/proc/$1/exe")" = "$DEMO_EXE" ] && [ "$(readlink "/proc/$1/cwd")" = /usr/share/glim-sor-buvet ]
}
GLIM_BIN=/usr/bin/glim-sor-buvet
startX
startDemo
waitWindow
waitMusic
check "the installed demo's window carries the exact title" [ "$(xdotool getwindowname "$WIN")" = "$TITLE" ]
entryClass=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/glim-sor-buvet.desktop)
check "the installed demo's window class is the installed menu entry's StartupWMClass ($entryClass)" \
    [ "$(windowClass)" = "\"${entryClass:-none}\", \"${entryClass:-none}\"" ]
check "the installed binary runs it, in the installed data's directory" runsInstalledDemo "$DEMO_PID"
key Escape
waitDemoExit
check "Escape ends the installed demo with status 0 (got $DEMO_STATUS)" [ "$DEMO_STATUS" -eq 0 ]
check "Escape leaves no music process" musicGone
check "no process of the installed demo is left" [ -z "$(demoProcesses)" ]
stopX

(cd "$WORK" && glim-capture --fps 10 --to 0.1 --size 64x48 frames/ >"$E2E_TMP/capture.log" 2>&1)
check "the installed glim-capture renders a frame from the installed data" [ -s "$WORK/frames/frame-000000.png" ]

# Purged, the package leaves none of its files; directories stay only where other packages share them.
dpkg -L glim-sor-buvet >"$E2E_TMP/owned"
$APT purge glim-sor-buvet >"$E2E_TMP/purge.log" 2>&1
check "apt-get purge removes the package" [ -z "$(installedPackages | grep -x glim-sor-buvet)" ]
removeAdded
left=""
while read -r path; do
    if [ -L "$path" ] || [ -f "$path" ]; then
        left="$left $path"
    elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
        left="$left $path/"
    fi
done <"$E2E_TMP/owned"
check "no file of the package is left${left:+:$left}" [ -z "$left" ]
for dir in /usr/libexec/glim-sor-buvet /usr/share/glim-sor-buvet /usr/share/doc/glim-sor-buvet; do
    check "$dir is gone" [ ! -e "$dir" ]
done
left=""
for package in $ADDED; do
    installedPackages | grep -qx "$package" && left="$left $package"
done
check "nothing the package brought in is left installed${left:+:$left}" [ -z "$left" ]
check "every package installed before still is" [ -z "$(comm -23 <(echo "$BEFORE") <(installedPackages))" ]
finish
