#!/usr/bin/env bash
# One file from one `lumadrop-cli send` to 1, 2 and 3 receivers at once (`lumadrop-cli receive
# --accept-all` on three ports of loopback): median wall time of RUNS sends for each count, the sender's
# CPU seconds, and the time to N receivers against the time to one. The sender hashes the file once and
# uploads to every receiver in parallel; the receivers share the same two cores, so the ratio shows how
# well the uploads share the machine.
#   bench/fanout.sh [--load] [SIZE_MIB (1024)] [RUNS (3)]
# LUMADROP_BUILD=DIR uses an existing build there instead of building ./build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
enter_sandbox "$@"
load=
if [[ ${1:-} == --load ]]; then
    load=1
    shift
fi
size_mib=${1:-1024}
runs=${2:-3}
make_workspace
[[ -z "$load" ]] || start_background_load

file="$work/payload.bin"
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$file"
bytes=$(stat -c %s "$file")

links=()
for n in 1 2 3; do
    port=$((53317 + n))
    "$cli" --config "$work/receiver$n" --port "$port" receive --accept-all --save-dir "$work/inbox$n" --json \
        >"$work/receiver$n.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 100); do grep -q '"listening"' "$work/receiver$n.log" 2>/dev/null && break; sleep 0.1; done
    fingerprint=$(grep -o '"fingerprint":"[^"]*"' "$work/receiver$n.log" | head -1 | cut -d'"' -f4)
    [[ -n "$fingerprint" ]] || { echo "receiver $n did not start: $(cat "$work/receiver$n.log")" >&2; exit 1; }
    # A device is known by its address: each receiver gets one of loopback's own.
    links+=("lumadrop://peer?v=1&n=bench$n&c=0&p=$port&o=linux&f=${fingerprint//:/}&a=127.0.0.$n")
done
"$cli" --config "$work/sender" identity --json >/dev/null

declare -A medians cpus
for n in 1 2 3; do
    targets=()
    for link in "${links[@]:0:n}"; do targets+=(--to "$link"); done
    times=()
    cpu=()
    for i in $(seq "$runs"); do
        t0=$(now)
        cpu_timed "$work/sender.cpu" "$cli" --config "$work/sender" send --json "${targets[@]}" "$file" \
            >"$work/sender.log" 2>&1 || { echo "send to $n failed: $(tail -5 "$work/sender.log")" >&2; exit 1; }
        times+=("$(elapsed "$t0" "$(now)")")
        cpu+=("$(cat "$work/sender.cpu")")
        for r in $(seq "$n"); do
            [[ $(stat -c %s "$work/inbox$r/payload.bin") -eq $bytes ]] || { echo "receiver $r: wrong size" >&2; exit 1; }
            rm -f "$work/inbox$r/payload.bin"
        done
    done
    medians[$n]=$(printf '%s\n' "${times[@]}" | median)
    cpus[$n]=$(printf '%s\n' "${cpu[@]}" | median)
done

printf '%d MiB from one sender to N receivers on loopback, median of %d runs%s\n' "$size_mib" "$runs" \
    "${load:+, with the background load}"
printf '%-12s %8s %10s %14s\n' "receivers" "seconds" "x to one" "sender CPU s"
for n in 1 2 3; do
    awk -v n="$n" -v t="${medians[$n]}" -v one="${medians[1]}" -v c="${cpus[$n]}" \
        'BEGIN {printf "%-12d %8.2f %10.2f %14.2f\n", n, t, t / one, c}'
done
awk -v t="${medians[3]}" -v one="${medians[1]}" 'BEGIN {printf "3 receivers / 1: %.2f (aim <= 2.0)\n", t / one}'
