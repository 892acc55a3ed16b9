#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs what is missing, builds, then starts the
# environment or runs every test.
#   bash scripts/tarvix.sh start   build what the environment needs and start it
#   bash scripts/tarvix.sh test    build and run every test
#   bash scripts/tarvix.sh build   only build
#   bash scripts/tarvix.sh web [--port N]  build the page in the browser (build/web) and serve
#                                          it on http://127.0.0.1:8080/
#   bash scripts/tarvix.sh web-test  build the page and run its browser tests
#   bash scripts/tarvix.sh headless  build the programs without the window and Qt, in
#                                    build-headless/, and run every test that needs no window
#   bash scripts/tarvix.sh windows   cross-build the Windows programs with MinGW-w64 into
#                                    build-windows/tarvix-windows.zip and check them under wine
#   bash scripts/tarvix.sh sanitize  build and run every test with AddressSanitizer and UBSan
#   bash scripts/tarvix.sh package   build the Debian package (build/tarvix_*.deb)
#   bash scripts/tarvix.sh package-check  build the package, install it with apt-get, use the
#                                         installed programs, remove it again; then install it
#                                         on a minimal Debian made with debootstrap
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TARVIX_BUILD_DIR:-$here/build}"

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libtomlplusplus-dev nlohmann-json3-dev libpugixml-dev libcli11-dev libpodofo-dev libzip-dev
    # libzip-dev's CMake package names these tools and fails without them.
    zipcmp zipmerge ziptool
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    qt6-translations-l10n
    g++-mingw-w64-x86-64-posix wine wine64 zip unzip
    fonts-dejavu-core fonts-symbola poppler-utils file dpkg-dev
)

# Wanted where the distribution has them under this name: the header the fuzz harnesses' replay
# tests need comes with clang's runtime, whose package name carries the LLVM version.
optional_packages=(libclang-rt-14-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        installed "$p" || missing+=("$p")
    done
    # An optional package is asked for only where apt knows it, so that a machine that has all
    # it needs is never sent to the network for one.
    local optional=()
    for p in "${optional_packages[@]}"; do
        installed "$p" || optional+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && return 0
    local updated=0
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update -qq
        updated=1
    fi
    local wanted=("${missing[@]}")
    for p in "${optional[@]}"; do
        apt-cache show "$p" >/dev/null 2>&1 && wanted+=("$p")
    done
    [ ${#wanted[@]} -eq 0 ] && return 0
    [ $updated -eq 1 ] || as_root apt-get update -qq
    echo "Installing: ${wanted[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "${wanted[@]}"
}

configure() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

build_all() {
    configure
    cmake --build "$build" -j2
}

# What the environment needs to run: the window, the assembler it runs, the runner, the manual
# and the example images; the tests, benchmarks and tools are left to the test command.
build_environment() {
    configure
    cmake --build "$build" -j2 --target tarvix assembler tarvix-run tarvix_manual \
        tarvix_example_images
}

# The command-line programs as a course server without a desktop builds them. Qt is hidden from
# CMake, so that nothing can find it by accident; a Qt path on any compile line fails the build.
# The page in the browser: the machine compiled by Debian's emscripten, the page's script bundled
# by esbuild from the npm packages the lock file pins, the fixed-pitch face cut by fonttools,
# tested with Playwright in Debian's chromium.
web_packages=(emscripten chromium python3 fonttools python3-brotli)
web_machine="${TARVIX_WEB_MACHINE_DIR:-$here/build/web-machine}"
web_out="${TARVIX_WEB_DIR:-$here/build/web}"

install_web_tools() {
    local missing=()
    for p in "${web_packages[@]}"; do
        installed "$p" || missing+=("$p")
    done
    command -v npm >/dev/null || missing+=(nodejs npm)
    if [ ${#missing[@]} -gt 0 ]; then
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            -o DPkg::Lock::Timeout=300 "${missing[@]}"
    fi
    # npm ci only when the lock changed since the last install.
    if [ ! -f "$here/web/node_modules/.package-lock.json" ] ||
        [ "$here/web/package-lock.json" -nt "$here/web/node_modules/.package-lock.json" ]; then
        (cd "$here/web" && npm ci --no-audit --no-fund)
    fi
}

build_web() {
    # Debian's emscripten finds its node modules there; its library cache is built on first use,
    # where the user may write.
    export NODE_PATH=/usr/share/nodejs
    if [ ! -w /usr/share/emscripten/cache ]; then
        export EM_CACHE="$here/build/emscripten-cache"
    fi
    emcmake cmake -S "$here" -B "$web_machine" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARVIX_WEB=ON >/dev/null
    cmake --build "$web_machine" -j2
    local manual=()
    if [ -f "$build/bin/help.pdf" ]; then
        manual=(--manual "$build/bin/help.pdf")
    fi
    (cd "$here/web" && npx tsc --noEmit -p page &&
        node page/build.mjs --machine "$web_machine/web" --out "$web_out" "${manual[@]}")
}

test_web() {
    (cd "$here/web" && TARVIX_WEB_DIR="$web_out" npx playwright test -c tests/playwright.config.ts)
}

headless="${TARVIX_HEADLESS_BUILD_DIR:-$here/build-headless}"
test_headless() {
    cmake -S "$here" -B "$headless" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVIX_BUILD_GUI=OFF -DTARVIX_BUILD_BENCH=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt5=ON
    cmake --build "$headless" -j2
    if grep -qiE '/qt[56]|Qt[56]::' "$headless/compile_commands.json" "$headless/build.ninja"; then
        echo "the headless build uses Qt" >&2
        return 1
    fi
    (cd "$headless" && ctest --output-on-failure -j2 --timeout 600)
}

# The Windows programs: static executables that need only the system's DLLs, packed with the
# examples and LEGGIMI.txt. Debian's binary packages hold pugixml's headers but not the source that
# tarvix-grade.exe compiles in: it comes from Debian's source package of the same version, fetched
# and checked by apt (a deb-src list of our own, in the build folder) unless
# TARVIX_PUGIXML_SOURCE names a pugixml.cpp already.
windows="${TARVIX_WINDOWS_BUILD_DIR:-$here/build-windows}"
pugixml_source() {
    if [ -n "${TARVIX_PUGIXML_SOURCE:-}" ]; then
        echo "$TARVIX_PUGIXML_SOURCE"
        return
    fi
    local version apt="$windows/pugixml-apt"
    version="$(dpkg-query -W -f='${Version}' libpugixml-dev)"
    local found
    found="$(find "$apt/source" -path '*/src/pugixml.cpp' 2>/dev/null | head -n 1)"
    if [ -z "$found" ] || [ "$(cat "$apt/version" 2>/dev/null)" != "$version" ]; then
        rm -rf "$apt"
        mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/source"
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
            "http://deb.debian.org/debian $(. /etc/os-release && echo "$VERSION_CODENAME") main" \
            >"$apt/sources.list"
        local options=(-q -o "Dir::Etc::SourceList=$apt/sources.list"
            -o "Dir::Etc::SourceParts=$apt/none" -o "Dir::State::Lists=$apt/lists"
            -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
        apt-get "${options[@]}" update >&2
        (cd "$apt/source" && apt-get "${options[@]}" source "pugixml=$version" >&2)
        echo "$version" >"$apt/version"
        found="$(find "$apt/source" -path '*/src/pugixml.cpp' | head -n 1)"
    fi
    echo "$found"
}

build_windows() {
    local pugixml
    pugixml="$(pugixml_source)"
    cmake -S "$here" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DTARVIX_BUILD_GUI=OFF -DTARVIX_BUILD_TESTS=OFF -DTARVIX_BUILD_BENCH=OFF \
        -DTARVIX_PUGIXML_SOURCE="$pugixml"
    cmake --build "$windows" -j2
    local exe dll
    for exe in "$windows"/bin/*.exe; do
        for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}'); do
            case "${dll,,}" in
                kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ws2_32.dll) ;;
                *)
                    echo "$(basename "$exe") needs $dll, which Windows does not have" >&2
                    return 1
                    ;;
            esac
        done
    done
    local stage="$windows/zip/tarvix-windows"
    rm -rf "$windows/zip" "$windows/tarvix-windows.zip"
    mkdir -p "$stage/esempi"
    for exe in "$windows"/bin/*.exe; do
        x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$exe"
    done
    sed 's/$/\r/' "$here/packaging/windows/LEGGIMI.txt" >"$stage/LEGGIMI.txt"  # for Notepad
    cp -r "$here"/examples/*.axx "$here"/examples/*.expected "$here"/examples/*.input \
        "$here/examples/grading" "$stage/esempi/"
    (cd "$windows/zip" && zip -q -r -X ../tarvix-windows.zip tarvix-windows)
    ls -l "$windows/tarvix-windows.zip"
    if [ ! -f "$stage/tarvix-grade.exe" ]; then
        echo "tarvix-windows.zip holds no tarvix-grade.exe: set TARVIX_PUGIXML_SOURCE" >&2
    fi
}

# The programs as a teacher gets them, out of the zip, against the headless build's.
test_windows() {
    build_windows
    local unpacked="$windows/check/unpacked"
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    (cd "$unpacked" && unzip -q "$windows/tarvix-windows.zip")
    bash "$here/packaging/windows/check_windows.sh" "$headless/bin" \
        "$unpacked/tarvix-windows" "$here" "$windows/check"
}

build_package() {
    build_all
    (cd "$build" && rm -f tarvix_*.deb && cpack -G DEB >/dev/null)
    ls "$build"/tarvix_*.deb
}

case "${1:-}" in
    start)
        install_missing
        build_environment
        if [ -x "$build/bin/tarvix" ]; then
            exec "$build/bin/tarvix"
        fi
        # Without the window: run an example image headless.
        exec "$build/bin/tarvix-run" "$build/share/tarvix/examples/ciao.exx"
        ;;
    test)
        install_missing
        build_all
        cd "$build"
        # A test that hangs is killed and reported, never left to stop CI.
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
        test_headless
        test_windows
        install_web_tools
        build_web
        test_web
        ;;
    web-test)
        # The page alone: built and tested (the manual is taken from the build when it is there).
        install_web_tools
        build_web
        test_web
        ;;
    web)
        install_missing
        install_web_tools
        build_all
        build_web
        port=8080
        if [ "${2:-}" = "--port" ] && [ -n "${3:-}" ]; then
            port="$3"
        fi
        echo "Tarvix nel browser: http://127.0.0.1:$port/ (Ctrl+C per fermare)"
        exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web_out"
        ;;
    headless)
        install_missing
        test_headless
        ;;
    windows)
        install_missing
        build_windows
        ;;
    build)
        install_missing
        build_all
        ;;
    sanitize)
        install_missing
        sanitized="${TARVIX_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
        # The benchmarks measure the plain build; here they would only cost time.
        cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DTARVIX_SANITIZE=ON -DTARVIX_BUILD_BENCH=OFF
        cmake --build "$sanitized" -j2
        cd "$sanitized"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 1200
        ;;
    package)
        install_missing
        build_package
        ;;
    package-check)
        install_missing
        build_package
        deb="$(ls "$build"/tarvix_*.deb)"
        bash "$here/packaging/check_package.sh" "$deb"
        # And on a machine with nothing else installed, made with debootstrap.
        if ! installed debootstrap; then
            as_root apt-get update -qq
            as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
                --no-install-recommends -o DPkg::Lock::Timeout=300 debootstrap >/dev/null
        fi
        as_root env TARVIX_DEBIAN_MIRROR="${TARVIX_DEBIAN_MIRROR:-}" \
            bash "$here/packaging/check_fresh_machine.sh" "$deb"
        ;;
    *)
        echo "usage: bash scripts/tarvix.sh start|test|headless|windows|build|web|web-test|sanitize|package|package-check" >&2
        exit 1
        ;;
esac
