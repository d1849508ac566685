#!/usr/bin/env bash
# A folder of COUNT small files of SIZE_KIB each sent on loopback by `lumadrop-cli send` into
# `lumadrop-cli receive --accept-all`: median wall time of RUNS transfers, and files per second.
# What it shows is the fixed cost per file (request, part file, rename, journal records). The same folder
# then goes to a local sshd by `rsync -a`, `tar | ssh tar` and `scp -r` for reference.
#   bench/smallfiles.sh [--load] [COUNT (1000)] [SIZE_KIB (16)] [RUNS (5)]
# --load keeps one busy process (openssl speed, pinned to the first core) running through every measurement.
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
count=${1:-1000}
size_kib=${2:-16}
runs=${3:-5}
port=53318
make_workspace

[[ -z "$load" ]] || start_background_load

mkdir -p "$work/small"
for i in $(seq "$count"); do head -c $((size_kib * 1024)) /dev/urandom >"$work/small/f$i.bin"; done

"$cli" --config "$work/receiver" --port "$port" receive --accept-all --save-dir "$work/inbox" --json \
    >"$work/receiver.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do grep -q '"listening"' "$work/receiver.log" 2>/dev/null && break; sleep 0.1; done
fingerprint=$(grep -o '"fingerprint":"[^"]*"' "$work/receiver.log" | head -1 | cut -d'"' -f4)
link="lumadrop://peer?v=1&n=bench&c=0&p=$port&o=linux&f=${fingerprint//:/}&a=127.0.0.1&e=folders"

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
lumadrop_times=("${times[@]}")

# --- the same folder over ssh -------------------------------------------------------------------------

if ! command -v rsync >/dev/null; then
    echo "rsync is missing (scripts/setup installs it)" >&2
    exit 1
fi
start_sshd
ssh_cmd="ssh ${ssh_opts[*]}"
# Times one copy ($2…) into a fresh $work/dst and checks the file count.
timed_copy() {
    local -n into=$1
    shift
    rm -rf "$work/dst" && mkdir -p "$work/dst"
    local start end
    start=$(now)
    "$@" || { echo "$* failed: $(tail -5 "$work/ssh/sshd.log")" >&2; exit 1; }
    end=$(now)
    local stored
    stored=$(find "$work/dst" -type f -name 'f*.bin' | wc -l)
    [[ $stored -eq $count ]] || { echo "$1: $stored of $count files stored" >&2; exit 1; }
    into+=("$(elapsed "$start" "$end")")
}
rsync_times=()
tar_times=()
scp_times=()
handshake_times=()
for i in $(seq "$runs"); do
    start=$(now)
    $ssh_cmd root@127.0.0.1 true
    handshake_times+=("$(elapsed "$start" "$(now)")")
    timed_copy rsync_times rsync -a -e "$ssh_cmd" "$work/small/" "root@127.0.0.1:$work/dst/"
    timed_copy tar_times bash -c 'tar -C "$1" -cf - . | $2 root@127.0.0.1 "tar -C $3 -xf -"' tar \
        "$work/small" "$ssh_cmd" "$work/dst"
    timed_copy scp_times scp -r "${scp_opts[@]}" "$work/small/." "root@127.0.0.1:$work/dst/"
done

row() {
    awk -v l="$1" -v m="$(printf '%s\n' "${@:2}" | median)" -v w="$(printf '%s\n' "${@:2}" | worst)" -v n="$count" \
        'BEGIN {printf "%-32s %8.2f %8.2f %9.0f\n", l, m, w, n / m}'
}
printf '%d x %d KiB on loopback, %d runs each%s\n' "$count" "$size_kib" "$runs" "${load:+, with the background load}"
printf '%-32s %8s %8s %9s\n' "" "median s" "worst s" "files/s"
row "lumadrop-cli send -> receive" "${lumadrop_times[@]}"
row "rsync -a over ssh" "${rsync_times[@]}"
row "tar | ssh tar" "${tar_times[@]}"
row "scp -r" "${scp_times[@]}"
printf 'each ssh reference includes one connection set-up (ssh true): median %s s\n' \
    "$(printf '%s\n' "${handshake_times[@]}" | median)"
awk -v l="$(printf '%s\n' "${lumadrop_times[@]}" | median)" -v r="$(printf '%s\n' "${rsync_times[@]}" | median)" \
    -v t="$(printf '%s\n' "${tar_times[@]}" | median)" \
    'BEGIN {printf "time lumadrop / rsync: %.2f (aim <= 1.0); lumadrop / tar over ssh: %.2f\n", l / r, l / t}'
