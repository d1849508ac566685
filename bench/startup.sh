#!/usr/bin/env bash
# Start-up and idle cost of the desktop app next to a minimal Qt Quick window, both on a private X
# display with a window manager, inside a network namespace of their own (the app starts its server):
#   bench/startup.sh [RUNS] [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
idle=${2:-60}
build=${BUILD_DIR:-$root/build}
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lumadrop >/dev/null
exec "$root/scripts/sandbox" "$root/tests/ui/desktop-session" \
    /usr/bin/python3 "$root/bench/startup/measure.py" "$build/src/lumadrop" "$runs" "$idle"
