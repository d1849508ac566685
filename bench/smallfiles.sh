#!/usr/bin/env bash
# A folder of COUNT small files of SIZE_KIB each sent on loopback by `lumadrop-cli send` into
# `lumadrop-cli receive --accept-all`: median wall time of RUNS transfers, and files per second.
# What it shows is the fixed cost per file (request, part file, rename, journal records).
#   bench/smallfiles.sh [COUNT (1000)] [SIZE_KIB (16)] [RUNS (5)]
# LUMADROP_BUILD=DIR uses an existing build there instead of building ./build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${LUMADROP_SANDBOXED:-}" ]]; then
    "$root/scripts/setup"
    [[ -n "${LUMADROP_BUILD:-}" ]] || "$root/scripts/build" "$root/build" >/dev/null
    LUMADROP_SANDBOXED=1 exec "$root/scripts/sandbox" "$0" "$@"
fi

count=${1:-1000}
size_kib=${2:-16}
runs=${3:-5}
build=${LUMADROP_BUILD:-$root/build}
cli="$build/src/lumadrop-cli"
port=53318
work=$(mktemp -d /var/tmp/lumadrop-bench.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

mkdir -p "$work/small"
for i in $(seq "$count"); do head -c $((size_kib * 1024)) /dev/urandom >"$work/small/f$i.bin"; done

"$cli" --config "$work/receiver" --port "$port" receive --accept-all --save-dir "$work/inbox" --json \
    >"$work/receiver.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do grep -q '"listening"' "$work/receiver.log" 2>/dev/null && break; sleep 0.1; done
fingerprint=$(grep -o '"fingerprint":"[^"]*"' "$work/receiver.log" | head -1 | cut -d'"' -f4)
link="lumadrop://peer?v=1&n=bench&c=0&p=$port&o=linux&f=${fingerprint//:/}&a=127.0.0.1"

times=()
for i in $(seq "$runs"); do
    start=$(now)
    if ! "$cli" --config "$work/sender" send --json --to "$link" "$work/small" >"$work/sender.log" 2>&1; then
        echo "send $i failed: $(tail -5 "$work/sender.log")" >&2
        exit 1
    fi
    end=$(now)
    stored=$(find "$work/inbox" -type f -name 'f*.bin' | wc -l)
    [[ $stored -eq $count ]] || { echo "run $i: $stored of $count files stored" >&2; exit 1; }
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}')")
    rm -rf "${work:?}/inbox/"*
done
t=$(printf '%s\n' "${times[@]}" | median)
echo "runs: ${times[*]}"
awk -v t="$t" -v n="$count" -v k="$size_kib" \
    'BEGIN {printf "%d x %d KiB: median %.2f s, %.0f files/s\n", n, k, t, n / t}'
