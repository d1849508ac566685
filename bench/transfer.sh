#!/usr/bin/env bash
# One file sent on loopback by `lumadrop-cli send` into `lumadrop-cli receive --accept-all` (both sides
# hash: the sender before asking, the receiver while storing) versus two references on the same file:
# SHA-256 + HTTPS PUT to nginx + SHA-256 of the stored copy, and scp to a local sshd. Median of RUNS
# transfers each, then the peak resident memory of both Lumadrop processes for each of RSS_SIZES_MIB.
#   bench/transfer.sh [SIZE_MIB (1024)] [RUNS (5)] [RSS_SIZES_MIB ("1024 4096")]
# LUMADROP_BUILD=DIR uses an existing build there instead of building ./build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -z "${LUMADROP_SANDBOXED:-}" ]]; then
    "$root/scripts/setup"
    [[ -n "${LUMADROP_BUILD:-}" ]] || "$root/scripts/build" "$root/build" >/dev/null
    # Both peers and sshd listen: keep everything inside a private network namespace.
    LUMADROP_SANDBOXED=1 exec "$root/scripts/sandbox" "$0" "$@"
fi

size_mib=${1:-1024}
runs=${2:-5}
rss_sizes=${3:-1024 4096}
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
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b - a}'; }
peak_kib() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
make_payload() { head -c $(($2 * 1024 * 1024)) /dev/urandom >"$1"; }

file="$work/payload.bin"
make_payload "$file" "$size_mib"
bytes=$(stat -c %s "$file")
status=0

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
# Sends $1 (optionally under /usr/bin/time, peak into $work/sender.rss) and checks the stored copy.
send_once() {
    local payload=$1 measure=${2:-} link="lumadrop://peer?v=1&n=bench&c=0&p=$port&o=linux&f=$link_fp&a=127.0.0.1"
    local wrap=()
    [[ -z "$measure" ]] || wrap=(/usr/bin/time -f %M -o "$work/sender.rss")
    if ! "${wrap[@]}" "$cli" --config "$work/sender" send --json --to "$link" "$payload" >"$work/sender.log" 2>&1; then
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
lumadrop_note=
if ! grep -qE '^ +send\b' <<<"$("$cli" --help 2>&1 || true)"; then
    lumadrop_note="lumadrop-cli in $build has no send command yet: Lumadrop figures skipped"
    echo "$lumadrop_note" >&2
else
    "$cli" --config "$work/sender" identity --json >/dev/null # key generation stays out of the timings
    start_receiver
    for i in $(seq "$runs"); do
        t0=$(now)
        if ! send_once "$file"; then
            lumadrop_note="Lumadrop send $i failed; Lumadrop figures skipped"
            lumadrop_times=()
            status=1
            break
        fi
        lumadrop_times+=("$(elapsed "$t0" "$(now)")")
    done
    stop_receiver
fi

# --- SHA-256 + HTTPS PUT to nginx + SHA-256 of the stored copy ---------------------------------------

# shellcheck source=bench/nginx.sh
source "$root/bench/nginx.sh"
start_nginx
sha256() { openssl dgst -sha256 -r "$1" | cut -d' ' -f1; }
composite_times=()
for i in $(seq "$runs"); do
    t0=$(now)
    sent=$(sha256 "$file")
    code=$(curl -sk --http1.1 -o /dev/null -w '%{http_code}' -T "$file" "https://127.0.0.1:8443/payload.bin")
    [[ $code == 201 || $code == 204 ]] || { echo "nginx upload $i failed: HTTP $code" >&2; exit 1; }
    stored=$(sha256 "$work/nginx/root/payload.bin")
    t1=$(now)
    [[ $sent == "$stored" ]] || { echo "nginx upload $i: digests differ" >&2; exit 1; }
    composite_times+=("$(elapsed "$t0" "$t1")")
    rm -f "$work/nginx/root/payload.bin"
done

# --- scp to a local sshd ----------------------------------------------------------------------------

mkdir -p "$work/ssh" "$work/scp" /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/ssh/client_key"
cp "$work/ssh/client_key.pub" "$work/ssh/authorized_keys"
cat >"$work/ssh/sshd_config" <<CONF
ListenAddress 127.0.0.1:2222
HostKey $work/ssh/host_key
PidFile $work/ssh/sshd.pid
AuthorizedKeysFile $work/ssh/authorized_keys
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp /usr/lib/openssh/sftp-server
CONF
/usr/sbin/sshd -D -f "$work/ssh/sshd_config" -E "$work/ssh/sshd.log" &
pids+=("$!")
for _ in $(seq 50); do [[ -s "$work/ssh/sshd.pid" ]] && break; sleep 0.1; done
scp_opts=(-q -P 2222 -i "$work/ssh/client_key" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
    -o BatchMode=yes)
scp_times=()
for i in $(seq "$runs"); do
    t0=$(now)
    scp "${scp_opts[@]}" "$file" "root@127.0.0.1:$work/scp/" ||
        { echo "scp $i failed: $(tail -5 "$work/ssh/sshd.log")" >&2; exit 1; }
    t1=$(now)
    [[ $(stat -c %s "$work/scp/payload.bin") -eq $bytes ]] || { echo "scp $i: wrong size" >&2; exit 1; }
    scp_times+=("$(elapsed "$t0" "$t1")")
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
        if send_once "$payload" measure; then
            rss_rows+=("$mib $(cat "$work/sender.rss") $(peak_kib "$receiver")")
        else
            status=1
        fi
        stop_receiver
        rm -f "$payload"
    done
fi

# --- report -----------------------------------------------------------------------------------------

composite_median=$(printf '%s\n' "${composite_times[@]}" | median)
scp_median=$(printf '%s\n' "${scp_times[@]}" | median)
lumadrop_median=
[[ ${#lumadrop_times[@]} -eq 0 ]] || lumadrop_median=$(printf '%s\n' "${lumadrop_times[@]}" | median)
awk -v b="$bytes" -v l="$lumadrop_median" -v c="$composite_median" -v s="$scp_median" -v runs="$runs" \
    -v mib="$size_mib" 'BEGIN {
    printf "transfer of %d MiB on loopback, median of %d runs\n", mib, runs
    printf "%-46s %8s %8s\n", "", "seconds", "MB/s"
    if (l != "") printf "%-46s %8.2f %8.0f\n", "lumadrop-cli send -> receive (both SHA-256)", l, b / l / 1e6
    else printf "%-46s %8s %8s\n", "lumadrop-cli send -> receive (both SHA-256)", "-", "-"
    printf "%-46s %8.2f %8.0f\n", "sha256 + curl HTTPS PUT to nginx + sha256", c, b / c / 1e6
    printf "%-46s %8.2f %8.0f\n", "scp to local sshd (default cipher)", s, b / s / 1e6
    if (l != "") {
        printf "time lumadrop / composite: %.2f (aim <= 0.8)\n", l / c
        printf "speed-up over scp (scp time / lumadrop time): %.2f (aim >= 1.3)\n", s / l
    }
}'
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
