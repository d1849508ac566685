# Sourced by the benchmarks right after they set `root`: the private network namespace they run in, their
# temporary folder, timing, CPU time, a local sshd and the optional background load.

# Installs and builds what the benchmark needs (the build unless LUMADROP_BUILD names one), then runs the
# calling script again inside a private network namespace: its peers listen and announce themselves.
# Call as: enter_sandbox "$@"
enter_sandbox() {
    if [[ -z "${LUMADROP_SANDBOXED:-}" ]]; then
        "$root/scripts/setup"
        [[ -n "${LUMADROP_BUILD:-}" ]] || "$root/scripts/build" "$root/build" >/dev/null
        LUMADROP_SANDBOXED=1 exec "$root/scripts/sandbox" "$0" "$@"
    fi
}

# Sets `build`, `cli`, a temporary folder `work` in /var/tmp and the list `pids` of processes to stop; both
# are cleaned up on exit.
make_workspace() {
    build=${LUMADROP_BUILD:-$root/build}
    cli="$build/src/lumadrop-cli"
    work=$(mktemp -d /var/tmp/lumadrop-bench.XXXXXX)
    pids=()
    trap clean_workspace EXIT
}
clean_workspace() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", b - a}'; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
worst() { sort -g | tail -n1; }
sum() { awk '{s += $1} END {printf "%.3f", s}'; }

# User + system seconds of a running process and of the children it has waited for.
cpu_of() {
    awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); printf "%.3f", ($12 + $13 + $14 + $15) / hz}' "/proc/$1/stat"
}
# Runs a command; its user + system seconds (children included) go to the file $1.
cpu_timed() {
    local out=$1
    shift
    /usr/bin/time -f '%U %S' -o "$out.raw" "$@"
    local status=$?
    awk '{printf "%.3f\n", $1 + $2}' "$out.raw" >"$out"
    return $status
}

# One busy process pinned to the first core for the whole run, as on a machine where something else
# is working; stopped by its pid on exit.
start_background_load() {
    taskset -c 0 openssl speed -seconds 100000 sha256 >/dev/null 2>&1 &
    pids+=("$!")
    echo "background load: openssl speed (pid $!) pinned to core 0" >&2
}

# A local sshd on 127.0.0.1:2222 with generated keys; sets ssh_opts, scp_opts and sshd_pid.
start_sshd() {
    mkdir -p "$work/ssh" /run/sshd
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
    sshd_pid=$!
    pids+=("$sshd_pid")
    for _ in $(seq 50); do [[ -s "$work/ssh/sshd.pid" ]] && break; sleep 0.1; done
    local common=(-i "$work/ssh/client_key" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
        -o BatchMode=yes -o LogLevel=ERROR)
    ssh_opts=(-p 2222 "${common[@]}")
    scp_opts=(-q -P 2222 "${common[@]}")
}
