# The Debian 12 packages the demo needs to build, run and package (file: CPack's Debian generator reads the
# binaries with it), and those its tests need besides.
# Sourced by ./run, ./test and .ci/run.

GLIM_RUN_PACKAGES="build-essential cmake pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libegl-dev
 libegl-mesa0 libgl1-mesa-dri libmikmod-dev libfreetype-dev libpng-dev fonts-dejavu-core x11-utils file"
GLIM_TEST_PACKAGES="libgtest-dev libopenmpt-dev libxmp-dev xvfb xdotool strace ffmpeg libx11-dev procps lintian
 desktop-file-utils tesseract-ocr tesseract-ocr-eng pulseaudio pulseaudio-utils"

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

# Installs what is missing when root; otherwise prints the one line to run and fails.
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
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >/dev/null
    else
        echo "Some packages are missing. Install them with:"
        echo "  sudo apt-get install -y$missing"
        return 1
    fi
}
