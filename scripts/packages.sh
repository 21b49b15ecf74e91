# The Debian 12 packages the demo needs to build, run and package (file: CPack's Debian generator reads the
# binaries with it), and those its tests need besides (git: the package test builds a clone of the commit).
# Sourced by ./run, ./test and .ci/run.

GLIM_RUN_PACKAGES="build-essential cmake pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libegl-dev
 libegl-mesa0 libgl1-mesa-dri libmikmod-dev libfreetype-dev libpng-dev libx11-dev fonts-dejavu-core x11-utils
 file"
GLIM_TEST_PACKAGES="libgtest-dev libopenmpt-dev libxmp-dev xvfb xdotool strace ffmpeg procps lintian
 desktop-file-utils appstream git tesseract-ocr tesseract-ocr-eng pulseaudio pulseaudio-utils pipewire
 pipewire-pulse wireplumber"
# The web page's build and its tests in a real browser (node and npm come with the machine, not from Debian).
GLIM_WEB_PACKAGES="emscripten ffmpeg python3 brotli"
GLIM_WEB_TEST_PACKAGES="chromium firefox-esr webkit2gtk-driver"

# Prints the packages of the given list that are not installed.
glimMissingPackages()
{
    local missing="" package
    for package in $1; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $package"
    done
    echo "$missing"
}

# Installs what is missing when root, with the apt options given after the list; otherwise prints the one
# line to run and fails.
glimEnsurePackages()
{
    local missing
    missing=$(glimMissingPackages "$1")
    [ -z "${missing// /}" ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing:$missing"
        if [ -z "${GLIM_APT_UPDATED:-}" ]; then
            apt-get update -q >/dev/null
            export GLIM_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q ${2:-} $missing >/dev/null
    else
        echo "Some packages are missing. Install them with:"
        echo "  sudo apt-get install -y ${2:+$2 }$missing"
        return 1
    fi
}

# Builds the web page into build-web/site/ from the host build's tools (glim-data, glim-web-*); the
# fault build beside it only when asked (glimBuildSite faults). GLIM_HOST_BUILD and GLIM_WEB_BUILD, which
# the browser checks read too, name other directories than build/ and build-web/.
glimBuildSite()
{
    local host=${GLIM_HOST_BUILD:-build} web=${GLIM_WEB_BUILD:-build-web}
    [ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -DGLIM_TESTS=OFF >/dev/null
    cmake --build "$host" -j"$(nproc)" --target glim-data glim-web-music glim-web-chapters glim-capture >/dev/null
    # emcc's JavaScript optimizer needs Debian's node modules.
    export NODE_PATH=/usr/share/nodejs
    if [ ! -f "$web/CMakeCache.txt" ]; then
        emcmake cmake -S . -B "$web" -DGLIM_HOST_BUILD="$(cd "$host" && pwd)" >/dev/null
    fi
    # GLIM_SITE_ADDRESS names where the site will be served from, for the link preview's whole address.
    if [ -n "${GLIM_SITE_ADDRESS:-}" ]; then
        cmake -S . -B "$web" -DGLIM_SITE_ADDRESS="$GLIM_SITE_ADDRESS" >/dev/null
    fi
    cmake --build "$web" -j"$(nproc)" --target glim glim-site glim-manifest ${1:+glim-faults} >/dev/null
}
