#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs what is missing, builds, then starts the
# environment or runs every test.
#   bash scripts/tarvix.sh start   build and start the environment
#   bash scripts/tarvix.sh test    build and run every test
#   bash scripts/tarvix.sh build   only build
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARVIX_BUILD_DIR:-$here/build}"

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
    fonts-dejavu-core
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_all() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j2
}

case "${1:-}" in
    start)
        install_missing
        build_all
        if [ -x "$build/bin/tarvix" ]; then
            exec "$build/bin/tarvix"
        fi
        # Without the window: run an example image headless.
        exec "$build/bin/tarvix-run" -i "Ciao" "$here/examples/echo.exx"
        ;;
    test)
        install_missing
        build_all
        cd "$build"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
        ;;
    build)
        install_missing
        build_all
        ;;
    *)
        echo "usage: bash scripts/tarvix.sh start|test|build" >&2
        exit 1
        ;;
esac
