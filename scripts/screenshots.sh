#!/bin/sh
# Takes the pictures of docs/screenshots/: builds the screenshot tool and runs it on a virtual X display for
# each language and scale, writing docs/screenshots/<lang>-<window>-<scale>x.png.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs/screenshots

if ! command -v xvfb-run >/dev/null 2>&1; then
    SUDO=
    [ "$(id -u)" = 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DQV_SCREENSHOTS=ON >/dev/null
cmake --build "$build" --target qvscreenshots

mkdir -p "$out"
for locale in en_US.UTF-8 de_DE.UTF-8; do
    for scale in 1 2; do
        LANG=$locale LC_ALL=$locale QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=xcb \
            xvfb-run -a -s "-screen 0 3000x2000x24" "$build/bin/qvscreenshots" "$out"
    done
done
