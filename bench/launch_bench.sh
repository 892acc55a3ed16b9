#!/usr/bin/env bash
# From launch to the window on screen, against an empty Qt window on the same X server:
#   DISPLAY=:99 bash bench/launch_bench.sh [build] [runs]
# Needs xdotool and an X server (Xvfb with a window manager will do). Each run starts the program
# afresh and polls for its visible window; the medians are printed.
set -euo pipefail
build="${1:-build}"
runs="${2:-9}"

launch_ms() {
    local name="$1"
    shift
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do :; done
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A user of its own, so that no recovered text or settings change what starts.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"

empty=$(for _ in $(seq "$runs"); do launch_ms '^Empty window$' "$build/bin/empty_window"; done | median)
window=$(for _ in $(seq "$runs"); do launch_ms '^Tarvix v1.7$' "$build/bin/tarvix"; done | median)
echo "launch to window on screen, median of $runs: empty Qt window $empty ms, Tarvix $window ms" \
    "($(awk -v a="$window" -v b="$empty" 'BEGIN { printf "%.1f", a / b }') times)"
