#!/usr/bin/env bash
# One file uploaded over HTTPS on loopback into `lumadrop-cli receive --accept-all` (size and digest
# checked) versus the same file PUT to nginx over HTTPS: median of RUNS uploads each, side by side,
# with each receiver's peak resident memory.
#   bench/upload.sh [SIZE_MIB (1024)] [RUNS (5)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
enter_sandbox "$@"

size_mib=${1:-1024}
runs=${2:-5}
make_workspace

file="$work/payload.bin"
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$file"
bytes=$(stat -c %s "$file")

peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }

# Lumadrop receiver
port=53318
"$build/src/lumadrop-cli" --config "$work/receiver" --port "$port" receive --accept-all --save-dir "$work/inbox" \
    --json >"$work/receiver.log" 2>&1 &
receiver=$!
pids+=("$receiver")
for _ in $(seq 100); do grep -q '"listening"' "$work/receiver.log" 2>/dev/null && break; sleep 0.1; done
fingerprint=$(grep -o '"fingerprint":"[^"]*"' "$work/receiver.log" | head -1 | cut -d'"' -f4)

lumadrop_times=()
for i in $(seq "$runs"); do
    id=$("$build/bench/bench_request" "$work/sender" "$port" "$fingerprint" "$file" "payload.bin")
    t=$(curl -sk --http1.1 -o "$work/answer" -w '%{time_total}' -X POST -H 'Content-Type: application/octet-stream' \
        -T "$file" "https://127.0.0.1:$port/transfer/send/$id/payload.bin")
    grep -q '"received":true' "$work/answer" || { echo "upload $i failed: $(cat "$work/answer")" >&2; exit 1; }
    lumadrop_times+=("$t")
    rm -f "$work/inbox/"*
done
lumadrop_rss=$(peak_kib "$receiver")

# nginx reference: the same upload as a WebDAV PUT over HTTPS
# shellcheck source=bench/nginx.sh
source "$root/bench/nginx.sh"
start_nginx
worker=$(pgrep -P "$(cat "$work/nginx/nginx.pid")" | head -1)
nginx_times=()
for i in $(seq "$runs"); do
    result=$(curl -sk --http1.1 -o /dev/null -w '%{time_total} %{http_code}' -T "$file" "https://127.0.0.1:8443/payload.bin")
    [[ ${result#* } == 201 || ${result#* } == 204 ]] || { echo "nginx upload $i failed: $result" >&2; exit 1; }
    nginx_times+=("${result% *}")
    rm -f "$work/nginx/root/payload.bin"
done
nginx_rss=$(peak_kib "$worker")

lumadrop_median=$(printf '%s\n' "${lumadrop_times[@]}" | median)
nginx_median=$(printf '%s\n' "${nginx_times[@]}" | median)
awk -v b="$bytes" -v l="$lumadrop_median" -v n="$nginx_median" -v lr="$lumadrop_rss" -v nr="$nginx_rss" \
    -v runs="$runs" -v mib="$size_mib" 'BEGIN {
    printf "upload of %d MiB over HTTPS on loopback, median of %d runs\n", mib, runs
    printf "%-34s %8s %10s %14s\n", "receiver", "seconds", "MB/s", "peak RSS (MB)"
    printf "%-34s %8.2f %10.0f %14.1f\n", "lumadrop-cli receive (+ SHA-256)", l, b / l / 1e6, lr / 1024
    printf "%-34s %8.2f %10.0f %14.1f\n", "nginx WebDAV PUT", n, b / n / 1e6, nr / 1024
    printf "throughput ratio lumadrop / nginx: %.2f\n", n / l
}'
