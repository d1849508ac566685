#!/usr/bin/env bash
# A big file sent from the desktop app, driven through its accessibility tree as a user would (the file
# picker, the nearby row, "Send"), into `lumadrop-cli receive --accept-all`, next to `lumadrop-cli send`
# of the same file on the same path in the same run. The app runs on a desktop of its own
# (tests/ui/desktop-session) in one network namespace, the receiver in another, joined by a veth pair.
# Prints the median time from "Send" to the stored copy and each sender's CPU while it sends.
#   bench/gui-send.sh [--reduced-motion] [SIZE_MIB (1024)] [RUNS (5)]
# --reduced-motion turns on "Reduce motion" in the app's settings first (as a user does, through the window).
# LUMADROP_BUILD=DIR uses an existing build there instead of building ./build. Needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "gui-send: needs root for its network namespaces" >&2; exit 1; }
"$root/scripts/setup"
[[ -n "${LUMADROP_BUILD:-}" ]] || "$root/scripts/build" "$root/build" >/dev/null
build=${LUMADROP_BUILD:-$root/build}
motion=()
if [[ ${1:-} == --reduced-motion ]]; then
    motion=(--reduced-motion)
    shift
fi

tag=ldb$$
work=$(mktemp -d /var/tmp/lumadrop-bench.XXXXXX)
cleanup() {
    ip netns del "${tag}a" 2>/dev/null || true
    ip netns del "${tag}c" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
ip netns add "${tag}a"
ip netns add "${tag}c"
ip link add "${tag}a" netns "${tag}a" type veth peer name "${tag}c" netns "${tag}c"
n=1
for ns in a c; do
    ip -n "${tag}$ns" link set lo up
    ip -n "${tag}$ns" addr add "10.232.0.$n/24" broadcast 10.232.0.255 dev "${tag}$ns"
    ip -n "${tag}$ns" link set "${tag}$ns" up
    n=$((n + 1))
done
python3 "$root/bench/tools/gui_send.py" --build "$build" --source "$root" --app-netns "${tag}a" \
    --cli-netns "${tag}c" --cli-address 10.232.0.2 --size-mib "${1:-1024}" --runs "${2:-5}" --work "$work" "${motion[@]}"
