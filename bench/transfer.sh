#!/usr/bin/env bash
# One file sent on loopback by `lumadrop-cli send` into `lumadrop-cli receive --accept-all` (both sides
# hash: the sender before asking, the receiver while storing) versus two references on the same file:
# SHA-256 + HTTPS PUT to nginx + SHA-256 of the stored copy, and scp to a local sshd. Median of RUNS
# transfers each (and the worst), the CPU seconds per GiB of both ends of each, then the peak resident
# memory of both Lumadrop processes for each of RSS_SIZES_MIB.
#   bench/transfer.sh [--load] [SIZE_MIB (1024)] [RUNS (5)] [RSS_SIZES_MIB ("1024 4096")]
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
size_mib=${1:-1024}
runs=${2:-5}
rss_sizes=${3:-1024 4096}
port=53318
make_workspace

peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
make_payload() { head -c $(($2 * 1024 * 1024)) /dev/urandom >"$1"; }

file="$work/payload.bin"
make_payload "$file" "$size_mib"
bytes=$(stat -c %s "$file")
status=0
[[ -z "$load" ]] || start_background_load

# --- Lumadrop ---------------------------------------------------------------------------------------

receiver=
start_receiver() {
    "$cli" --config "$work/receiver" --port "$port" receive --accept-all --save-dir "$work/inbox" --json \
        >"$work/receiver.log" 2>&1 &
    receiver=$!
    pids+=("$receiver")
    for _ in $(seq 100); do grep -q '"listening"' "$work/receiver.log" 2>/dev/null && break; sleep 0.1; done
    local fingerprint
    fingerprint=$(grep -o '"fingerprint":"[^"]*"' "$work/receiver.log" | head -1 | cut -d'"' -f4)
    link_fp=${fingerprint//:/}
    [[ ${#link_fp} -eq 64 ]] || { echo "receiver did not start: $(cat "$work/receiver.log")" >&2; exit 1; }
}
stop_receiver() {
    kill "$receiver" 2>/dev/null || true
    wait "$receiver" 2>/dev/null || true
}
# Sends $1 under /usr/bin/time (peak KiB, then user and system seconds, into $work/sender.time) and checks
# the stored copy.
send_once() {
    local payload=$1 link="lumadrop://peer?v=1&n=bench&c=0&p=$port&o=linux&f=$link_fp&a=127.0.0.1"
    if ! /usr/bin/time -f '%M %U %S' -o "$work/sender.time" \
        "$cli" --config "$work/sender" send --json --to "$link" "$payload" >"$work/sender.log" 2>&1; then
        echo "lumadrop send failed: $(tail -5 "$work/sender.log")" >&2
        return 1
    fi
    local stored
    stored="$work/inbox/$(basename "$payload")"
    if [[ ! -f "$stored" || $(stat -c %s "$stored") -ne $(stat -c %s "$payload") ]]; then
        echo "lumadrop send: $stored is missing or has the wrong size" >&2
        return 1
    fi
    rm -f "$stored"
}

lumadrop_times=()
lumadrop_cpu=()
lumadrop_note=
if ! grep -qE '^ +send\b' <<<"$("$cli" --help 2>&1 || true)"; then
    lumadrop_note="lumadrop-cli in $build has no send command yet: Lumadrop figures skipped"
    echo "$lumadrop_note" >&2
else
    "$cli" --config "$work/sender" identity --json >/dev/null # key generation stays out of the timings
    start_receiver
    for i in $(seq "$runs"); do
        r0=$(cpu_of "$receiver")
        t0=$(now)
        if ! send_once "$file"; then
            lumadrop_note="Lumadrop send $i failed; Lumadrop figures skipped"
            lumadrop_times=()
            status=1
            break
        fi
        lumadrop_times+=("$(elapsed "$t0" "$(now)")")
        lumadrop_cpu+=("$(awk -v a="$r0" -v b="$(cpu_of "$receiver")" '{printf "%.3f", $2 + $3 + b - a}' \
            "$work/sender.time")")
    done
    stop_receiver
fi

# --- SHA-256 + HTTPS PUT to nginx + SHA-256 of the stored copy ---------------------------------------

# shellcheck source=bench/nginx.sh
source "$root/bench/nginx.sh"
start_nginx
sha256() { cpu_timed "$work/cpu.$2" openssl dgst -sha256 -r "$1" | cut -d' ' -f1; }
nginx_worker=$(pgrep -P "$(cat "$work/nginx/nginx.pid")" | head -n1)
composite_times=()
composite_cpu=()
for i in $(seq "$runs"); do
    w0=$(cpu_of "$nginx_worker")
    t0=$(now)
    sent=$(sha256 "$file" 1)
    code=$(cpu_timed "$work/cpu.2" curl -sk --http1.1 -o /dev/null -w '%{http_code}' -T "$file" \
        "https://127.0.0.1:8443/payload.bin")
    [[ $code == 201 || $code == 204 ]] || { echo "nginx upload $i failed: HTTP $code" >&2; exit 1; }
    stored=$(sha256 "$work/nginx/root/payload.bin" 3)
    t1=$(now)
    [[ $sent == "$stored" ]] || { echo "nginx upload $i: digests differ" >&2; exit 1; }
    composite_times+=("$(elapsed "$t0" "$t1")")
    composite_cpu+=("$( (cat "$work"/cpu.[123] && awk -v a="$w0" -v b="$(cpu_of "$nginx_worker")" \
        'BEGIN {print b - a}') | sum)")
    rm -f "$work/nginx/root/payload.bin"
done

# --- scp to a local sshd ----------------------------------------------------------------------------

mkdir -p "$work/scp"
start_sshd
scp_times=()
scp_cpu=()
for i in $(seq "$runs"); do
    s0=$(cpu_of "$sshd_pid")
    t0=$(now)
    cpu_timed "$work/cpu.scp" scp "${scp_opts[@]}" "$file" "root@127.0.0.1:$work/scp/" ||
        { echo "scp $i failed: $(tail -5 "$work/ssh/sshd.log")" >&2; exit 1; }
    t1=$(now)
    [[ $(stat -c %s "$work/scp/payload.bin") -eq $bytes ]] || { echo "scp $i: wrong size" >&2; exit 1; }
    scp_times+=("$(elapsed "$t0" "$t1")")
    sleep 0.2 # sshd reaps the session's process, whose time then counts as its children's
    scp_cpu+=("$( (cat "$work/cpu.scp" && awk -v a="$s0" -v b="$(cpu_of "$sshd_pid")" 'BEGIN {print b - a}') | sum)")
    rm -f "$work/scp/payload.bin"
done

# --- peak memory of both Lumadrop processes per size -------------------------------------------------

rss_rows=()
if [[ -z "$lumadrop_note" ]]; then
    rm -f "$file" # frees the disk for the larger sizes
    for mib in $rss_sizes; do
        payload="$work/rss-$mib.bin"
        make_payload "$payload" "$mib"
        start_receiver # a fresh process, so its peak belongs to this size
        if send_once "$payload"; then
            rss_rows+=("$mib $(cut -d' ' -f1 "$work/sender.time") $(peak_kib "$receiver")")
        else
            status=1
        fi
        stop_receiver
        rm -f "$payload"
    done
fi

# --- report -----------------------------------------------------------------------------------------

# One row per way: median and worst wall time, MB/s of the median, CPU seconds of both ends per GiB.
row() {
    local label=$1 times=$2 cpus=$3
    if [[ -z "$times" ]]; then
        printf '%-46s %8s %8s %8s %12s\n' "$label" - - - -
        return
    fi
    awk -v l="$label" -v m="$(tr ' ' '\n' <<<"$times" | median)" -v w="$(tr ' ' '\n' <<<"$times" | worst)" \
        -v c="$(tr ' ' '\n' <<<"$cpus" | median)" -v b="$bytes" \
        'BEGIN {printf "%-46s %8.2f %8.2f %8.0f %12.2f\n", l, m, w, b / m / 1e6, c / (b / 1073741824)}'
}
printf 'transfer of %d MiB on loopback, %d runs each%s\n' "$size_mib" "$runs" "${load:+, with the background load}"
printf '%-46s %8s %8s %8s %12s\n' "" "median s" "worst s" "MB/s" "CPU s / GiB"
row "lumadrop-cli send -> receive (both SHA-256)" "${lumadrop_times[*]}" "${lumadrop_cpu[*]}"
row "sha256 + curl HTTPS PUT to nginx + sha256" "${composite_times[*]}" "${composite_cpu[*]}"
row "scp to local sshd (default cipher)" "${scp_times[*]}" "${scp_cpu[*]}"
if [[ ${#lumadrop_times[@]} -gt 0 ]]; then
    awk -v l="$(printf '%s\n' "${lumadrop_times[@]}" | median)" -v w="$(printf '%s\n' "${lumadrop_times[@]}" | worst)" \
        -v c="$(printf '%s\n' "${composite_times[@]}" | median)" -v s="$(printf '%s\n' "${scp_times[@]}" | median)" \
        -v lc="$(printf '%s\n' "${lumadrop_cpu[@]}" | median)" -v cc="$(printf '%s\n' "${composite_cpu[@]}" | median)" \
        'BEGIN {
        printf "time lumadrop / standard tools: median %.2f (aim <= 0.8), worst %.2f (aim <= 1.0)\n", l / c, w / c
        printf "speed-up over scp (scp time / lumadrop time): %.2f (aim >= 1.5)\n", s / l
        printf "CPU lumadrop / standard tools: %.2f (aim <= 1.0)\n", lc / cc
    }'
fi
if [[ ${#rss_rows[@]} -gt 0 ]]; then
    printf '%-10s %20s %22s\n' "size" "sender peak RSS (MB)" "receiver peak RSS (MB)"
    for row in "${rss_rows[@]}"; do
        read -r mib sender_kib receiver_kib <<<"$row"
        awk -v m="$mib" -v s="$sender_kib" -v r="$receiver_kib" \
            'BEGIN {printf "%-10s %20.1f %22.1f\n", m " MiB", s / 1024, r / 1024}'
    done
fi
[[ -z "$lumadrop_note" ]] || echo "$lumadrop_note"
exit "$status"
