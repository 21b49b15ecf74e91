# The Debian package as built: its dependencies worked out from the binaries, every file in its place with
# the right owner and mode, stripped and hardened binaries, the licence, icons of the sizes their
# directories say, compressed manual pages, a desktop entry and software-centre metadata that their
# validators accept, a launcher that answers --help and --version, and no lintian error or warning; and the
# tarball of the same tree, whose capture tool finds the data beside it.
if [ "$GLIM_SANITIZE" = 1 ]; then
    echo "skipped: the packages hold the plain build; a binary linked with the sanitizers is not what ships"
    exit 77
fi
. "$(dirname "$0")/../e2e/lib.sh"
deb=$(ls "$GLIM_BUILD_DIR"/package-test/glim-sor-buvet_*.deb 2>/dev/null | head -n 1)
tarball=$(ls "$GLIM_BUILD_DIR"/package-test/glim-sor-buvet-*.tar.gz 2>/dev/null | head -n 1)
[ -n "$deb" ] && [ -n "$tarball" ] || {
    echo "FAIL: no packages in $GLIM_BUILD_DIR/package-test (made by the package.make_packages test)"
    exit 1
}
ROOT="$E2E_TMP/root"
dpkg-deb -x "$deb" "$ROOT"

ICON_SIDES="16 22 24 32 36 48 64 72 96 128 192 256 512"
METAINFO=usr/share/metainfo/org.example.glim_sor_buvet.metainfo.xml
EXPECTED="usr/bin/glim-sor-buvet usr/bin/glim-capture usr/bin/glim-data usr/libexec/glim-sor-buvet/glim
 usr/share/applications/glim-sor-buvet.desktop $METAINFO usr/share/doc/glim-sor-buvet/README.md
 usr/share/doc/glim-sor-buvet/copyright usr/share/doc/glim-sor-buvet/changelog.gz
 usr/share/man/man6/glim-sor-buvet.6.gz usr/share/man/man1/glim-capture.1.gz usr/share/man/man1/glim-data.1.gz"
for name in $DATA_FILES; do EXPECTED="$EXPECTED usr/share/glim-sor-buvet/data/$name"; done
for doc in "$GLIM_SOURCE_DIR"/docs/*.md "$GLIM_SOURCE_DIR"/docs/*.png; do
    EXPECTED="$EXPECTED usr/share/doc/glim-sor-buvet/docs/$(basename "$doc")"
done
for side in $ICON_SIDES; do EXPECTED="$EXPECTED usr/share/icons/hicolor/${side}x$side/apps/glim-sor-buvet.png"; done
PROGRAMS="usr/bin/glim-sor-buvet usr/bin/glim-capture usr/bin/glim-data usr/libexec/glim-sor-buvet/glim"
BINARIES="usr/bin/glim-capture usr/bin/glim-data usr/libexec/glim-sor-buvet/glim"

# --- the control fields
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in 'libmikmod[0-9]' 'libglut[0-9.]*' 'libopengl0|libgl1' 'libglx0' 'libglu1(-mesa)?' 'libegl1'; do
    check "Depends names $library" grep -Eq "(^|, | \\| )($library)( |,|$)" <<<"$depends"
done
mkdir -p "$E2E_TMP/shlibs/debian/glim-sor-buvet"
: >"$E2E_TMP/shlibs/debian/control"
cp -a "$ROOT/usr" "$E2E_TMP/shlibs/debian/glim-sor-buvet/"
derived=$(cd "$E2E_TMP/shlibs" && dpkg-shlibdeps -O $(printf 'debian/glim-sor-buvet/%s ' $BINARIES) 2>/dev/null)
check "Depends is what dpkg-shlibdeps derives from the shipped binaries" [ "shlibs:Depends=$depends" = "$derived" ]
for field in Maintainer Description Section Version Architecture; do
    check "the control file has $field" [ -n "$(dpkg-deb -f "$deb" "$field")" ]
done
check "the description has a long part" [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ]
check "the file name is NAME_VERSION_ARCH.deb" [ "$(basename "$deb")" = \
    "glim-sor-buvet_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb" ]

# --- the files, their owners and modes
dpkg-deb --contents "$deb" >"$E2E_TMP/contents"
files=$(awk '$1 !~ /^d/ {sub("^\\./", "", $6); print $6}' "$E2E_TMP/contents" | sort)
check "the package holds exactly the expected files" [ "$files" = "$(tr ' ' '\n' <<<"$EXPECTED" | grep . | sort)" ]
diff <(tr ' ' '\n' <<<"$EXPECTED" | grep . | sort) <(echo "$files") || true
check "everything belongs to root:root" [ -z "$(awk '$2 != "root/root"' "$E2E_TMP/contents")" ]
modes=$(awk '{sub("^\\./", "", $6); print $1, $6}' "$E2E_TMP/contents" | while read -r mode path; do
    case " $PROGRAMS " in *" $path "*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac
    [ "${mode:0:1}" = d ] && want=drwxr-xr-x
    [ "$mode" = "$want" ] || echo "$mode $path"
done)
check "programs and directories are 0755, the rest 0644${modes:+ (not: $modes)}" [ -z "$modes" ]
for binary in $BINARIES; do
    check "$binary is stripped" grep -q ', stripped' <<<"$(file -b "$ROOT/$binary")"
done

# --- hardening, read from the ELF files themselves (the stripped ones keep their dynamic symbols)
isPie() {
    [ "$(readelf -h "$1" | awk '$1 == "Type:" {print $2}')" = DYN ] &&
        readelf -W -d "$1" | grep -Eq '\(FLAGS_1\).* PIE'
}
for binary in $BINARIES; do
    elf="$ROOT/$binary"
    symbols=$(readelf -W --dyn-syms "$elf" | awk '$7 == "UND" {sub("@.*", "", $8); print $8}')
    dynamic=$(readelf -W -d "$elf")
    check "$binary has the stack protector" grep -qx __stack_chk_fail <<<"$symbols"
    fortified=$(grep -E '^__.+_chk$' <<<"$symbols" | grep -vx __stack_chk_fail | tr '\n' ' ')
    check "$binary calls fortified functions (${fortified:-none})" [ -n "$fortified" ]
    check "$binary has RELRO" grep -q GNU_RELRO <<<"$(readelf -W -l "$elf")"
    check "$binary binds now" grep -Eq '\(BIND_NOW\)|\(FLAGS\).* NOW|\(FLAGS_1\).* NOW' <<<"$dynamic"
    check "$binary is a PIE" isPie "$elf"
done
# hardening-check (devscripts) where it is installed; Debian 12's C start files carry no control-flow
# marks, so no program linked here can have them.
if command -v hardening-check >/dev/null; then
    report=$(cd "$ROOT" && hardening-check --nocfprotection $BINARIES 2>&1)
    check "hardening-check passes the binaries" [ $? -eq 0 ]
    echo "$report" | grep -Ev ': yes|^ Stack clash protection: unknown' || true
fi

# --- icons, manual pages, changelog, copyright, desktop entry
for side in $ICON_SIDES; do
    png="$ROOT/usr/share/icons/hicolor/${side}x$side/apps/glim-sor-buvet.png"
    size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" \
        $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
    check "the ${side}x$side icon is a PNG of ${side}x$side (got $size)" [ "$size" = "${side}x$side" ]
done
for gz in usr/share/man/man6/glim-sor-buvet.6.gz usr/share/man/man1/glim-capture.1.gz \
    usr/share/man/man1/glim-data.1.gz usr/share/doc/glim-sor-buvet/changelog.gz; do
    # gzip -n: no name flag (byte 3) and no time stamp (bytes 4 to 7)
    check "$gz is gzip without name or time" [ "$(od -An -tu1 -j3 -N5 "$ROOT/$gz" | tr -s ' ')" = " 0 0 0 0 0" ]
    check "$gz decompresses" gzip -t "$ROOT/$gz"
done
for page in glim-sor-buvet.6 glim-capture.1 glim-data.1; do
    section=${page##*.}
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$ROOT/usr/share/man/man$section/$page.gz" 2>&1 >/dev/null)
    check "man renders $page without a warning${warnings:+: $warnings}" [ -z "$warnings" ]
done
copyright="$ROOT/usr/share/doc/glim-sor-buvet/copyright"
check "the copyright file is machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "the copyright file names the font's licence for font.raw" \
    grep -Pzq 'Files: usr/share/glim-sor-buvet/data/font.raw\n(.*\n)*License: bitstream-vera' "$copyright"
# The licence at the top of the source is the MIT licence, and the copyright file grants the same, word for
# word, for all the project's files (Expat is the copyright format's name for it).
licence="$GLIM_SOURCE_DIR/LICENSE"
check "the source has a LICENSE" [ -s "$licence" ]
check "LICENSE is the MIT licence" grep -qx 'MIT License' "$licence"
granted=$(awk '/^Files: \*$/ {inside = 1; next} inside && /^License:/ {print; more = 1; next}
    more && /^ / {print; next} more {exit}' "$copyright")
check "the copyright file puts all the project's files under Expat" grep -qx 'License: Expat' <<<"$granted"
words() { sed 's/^\.$//' | tr -s ' \n' '\n\n' | grep -v '^$'; }
check "its Expat text is LICENSE's word for word" \
    [ "$(sed 1,3d "$licence" | words)" = "$(sed 1d <<<"$granted" | sed 's/^ //' | words)" ]
check "the copyright holder is LICENSE's" grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$licence")" \
    "$copyright"
desktop="$ROOT/usr/share/applications/glim-sor-buvet.desktop"
validation=$(desktop-file-validate "$desktop" 2>&1)
check "desktop-file-validate accepts the desktop entry${validation:+: $validation}" [ -z "$validation" ]
for key in Comment X-GNOME-FullName; do
    check "the desktop entry's $key is the window title" grep -qxF "$key=$TITLE" "$desktop"
done
check "the desktop entry starts the launcher" grep -qx 'Exec=glim-sor-buvet' "$desktop"
check "the desktop entry's icon is the installed one" grep -qx 'Icon=glim-sor-buvet' "$desktop"
check "the desktop entry names the window's class" grep -qx 'StartupWMClass=glim-sor-buvet' "$desktop"

# The metadata: valid alone and together with the entry and icons it names; its release is the package's.
metainfo="$ROOT/$METAINFO"
validation=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
check "appstreamcli validate --pedantic accepts the metainfo" [ $? -eq 0 ]
echo "$validation"
validation=$(appstreamcli validate-tree --pedantic --no-net "$ROOT" 2>&1)
check "appstreamcli validate-tree --pedantic accepts the installed tree" [ $? -eq 0 ]
echo "$validation"
check "the metainfo's launchable is the desktop entry" \
    grep -qF '<launchable type="desktop-id">glim-sor-buvet.desktop</launchable>' "$metainfo"
release=$(grep -m1 -o '<release [^>]*>' "$metainfo")
check "the metainfo's latest release ($release) is the package's version" \
    grep -qF "version=\"$(dpkg-deb -f "$deb" Version)\"" <<<"$release"
for element in summary description screenshot content_rating; do
    check "the metainfo has a $element" grep -q "<${element}[ >/]" "$metainfo"
done

# The launcher answers --help and --version itself: without a display the demo would end with status 1.
launcher="$ROOT/usr/bin/glim-sor-buvet"
for option in --help --version; do
    output=$(env -u DISPLAY "$launcher" "$option" 2>&1)
    status=$?
    check "glim-sor-buvet $option exits with status 0 (got $status)" [ "$status" -eq 0 ]
    case $option in
    --help) check "glim-sor-buvet --help prints the usage" grep -q '^usage: glim-sor-buvet ' <<<"$output" ;;
    --version) check "glim-sor-buvet --version prints the package's version ($output)" \
        [ "$output" = "glim-sor-buvet $(dpkg-deb -f "$deb" Version)" ] ;;
    esac
done

# --- the README's and the long texts' links between them lead to files the package holds
docdir="$ROOT/usr/share/doc/glim-sor-buvet"
broken=""
for page in "$docdir"/README.md "$docdir"/docs/*.md; do
    for target in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//' | grep -v '^[a-z]*:' | sort -u); do
        [ -e "$(dirname "$page")/$target" ] || broken="$broken ${page#$docdir/}:$target"
    done
done
check "every link of the installed texts leads to a file beside them${broken:+ (not:$broken)}" [ -z "$broken" ]

# --- lintian: no error and no warning; and, among its notes, nothing on hardening
lintian -I --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian" 2>"$E2E_TMP/lintian.err"
lintianStatus=$?
cat "$E2E_TMP/lintian"
check "lintian ran (status $lintianStatus)" [ "$lintianStatus" -le 2 ]
check "lintian reports no error" [ -z "$(grep '^E:' "$E2E_TMP/lintian")" ]
check "lintian reports no warning" [ -z "$(grep '^W:' "$E2E_TMP/lintian")" ]
check "lintian notes nothing on hardening" [ -z "$(grep ' hardening-' "$E2E_TMP/lintian")" ]

# --- the tarball: the same tree under a prefix of its own, run from elsewhere
mkdir -p "$E2E_TMP/prefix" "$WORK/elsewhere"
tar -xzf "$tarball" -C "$E2E_TMP/prefix"
prefix=$(ls -d "$E2E_TMP"/prefix/glim-sor-buvet-*)
check "the tarball holds the launcher" [ -x "$prefix/bin/glim-sor-buvet" ]
check "the tarball holds the capture tool" [ -x "$prefix/bin/glim-capture" ]
(cd "$WORK/elsewhere" && "$prefix/bin/glim-capture" --fps 10 --to 0.1 --size 64x48 frames/ >"$E2E_TMP/capture.log" 2>&1)
check "the tarball's glim-capture finds its data without ./data" [ -s "$WORK/elsewhere/frames/frame-000000.png" ]
finish
