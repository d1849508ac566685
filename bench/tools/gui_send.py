"""One big file from the desktop app to `lumadrop-cli receive`, the app driven through its accessibility
tree (tests/e2e/atspi_driver.py), next to `lumadrop-cli send` of the same file on the same path.
Run by bench/gui-send.sh, which makes the two network namespaces."""
import argparse
import atexit
import json
import os
import statistics
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--build", required=True)
parser.add_argument("--source", required=True)
parser.add_argument("--app-netns", required=True)
parser.add_argument("--cli-netns", required=True)
parser.add_argument("--cli-address", required=True)
parser.add_argument("--size-mib", type=int, default=1024)
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--work", required=True)
parser.add_argument("--reduced-motion", action="store_true")
args = parser.parse_args()

cli = os.path.join(args.build, "src", "lumadrop-cli")
app = os.path.join(args.build, "src", "lumadrop")
work = args.work
inbox = os.path.join(work, "inbox")
payload = os.path.join(work, "payload.bin")


def in_netns(netns, command):
    return ["ip", "netns", "exec", netns] + command


def fail(message):
    print("gui-send: " + message, file=sys.stderr)
    sys.exit(1)


with open(payload, "wb") as out:
    for _ in range(args.size_mib):
        out.write(os.urandom(1 << 20))
size = os.path.getsize(payload)

# The receiver, and its name and fingerprint for the app's nearby row and the command line's link.
receiver_config = os.path.join(work, "receiver")
identity = json.loads(
    subprocess.run(in_netns(args.cli_netns, [cli, "--config", receiver_config, "identity", "--json"]),
                   check=True, capture_output=True, text=True).stdout)
receiver = subprocess.Popen(
    in_netns(args.cli_netns, [cli, "--config", receiver_config, "receive", "--accept-all", "--save-dir", inbox,
                              "--json"]), stdout=subprocess.PIPE, text=True)
started = [receiver]


@atexit.register
def stop_everything():
    for process in started:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()


def receiver_event(wanted):
    for line in receiver.stdout:
        try:
            event = json.loads(line)
        except ValueError:
            continue
        if event.get("event") == wanted:
            return event
    fail("the receiver ended before '%s'" % wanted)


listening = receiver_event("listening")
link = "lumadrop://peer?v=1&n=bench&c=0&p=%d&o=linux&f=%s&a=%s" % (
    listening["port"], listening["fingerprint"].replace(":", ""), args.cli_address)


def stored_and_removed(event):
    paths = event.get("savedPaths", [])
    if len(paths) != 1 or os.path.getsize(paths[0]) != size:
        fail("the received copy is missing or has the wrong size: %s" % paths)
    os.remove(paths[0])


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# The command line: start to the receiver's "complete", and the sender's own CPU time.
cli_runs = []
sender_config = os.path.join(work, "sender")
subprocess.run(in_netns(args.app_netns, [cli, "--config", sender_config, "identity", "--json"]), check=True,
               capture_output=True)
for _ in range(args.runs):
    before = os.times()
    start = time.monotonic()
    sender = subprocess.Popen(in_netns(args.app_netns, [cli, "--config", sender_config, "send", "--json", "--to",
                                                        link, payload]), stdout=subprocess.DEVNULL)
    stored_and_removed(receiver_event("complete"))
    wall = time.monotonic() - start
    if sender.wait() != 0:
        fail("lumadrop-cli send failed")
    after = os.times()
    cli_runs.append((wall, (after.children_user - before.children_user) + (after.children_system -
                                                                            before.children_system)))

# The app on its own desktop, driven as a user would.
peer = subprocess.Popen(in_netns(args.app_netns, [os.path.join(args.source, "tests/e2e/gui-peer"), app, cli]),
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
started.append(peer)


def drive(command):
    peer.stdin.write(command + "\n")
    peer.stdin.flush()
    while True:
        answer = peer.stdout.readline()
        if not answer:
            fail("the app's driver ended at: " + command)
        answer = answer.strip()
        if answer:
            break
    if not answer.startswith("ok"):
        fail(command + ": " + answer)
    return answer[3:]


while not peer.stdout.readline().strip():  # the app's own identity comes first
    pass
app_pid = int(drive("pid"))
if args.reduced_motion:  # as a user sets it: no moving light, no living outlines
    for command in ("press Open settings", "press Appearance", "pick Reduce motion", "press Back to transfer"):
        drive(command)
app_runs = []
for run in range(args.runs):
    if run:
        drive("press Done")  # a batch sent in full leaves an empty basket
    drive("add file " + payload)
    if size > 500 * 1024 * 1024:  # the app's default warning size
        drive("press Send Anyway")
    if not run:
        drive("press Search again for nearby devices")
    drive("pick %s," % identity["name"])
    cpu_before = cpu_seconds(app_pid)
    start = time.monotonic()
    drive("press Send to " + identity["name"])
    stored_and_removed(receiver_event("complete"))
    wall = time.monotonic() - start
    app_runs.append((wall, cpu_seconds(app_pid) - cpu_before))
    drive("text %s, Sent" % identity["name"])

peer.stdin.close()
peer.wait(timeout=30)


def report(label, runs):
    wall = statistics.median(w for w, _ in runs)
    cpu = statistics.median(c / w for w, c in runs) * 100
    print("%-44s %8.2f %8.0f %14.0f" % (label, wall, size / wall / 1e6, cpu))
    return wall, cpu


print("%d MiB from this machine's desktop app to lumadrop-cli receive, median of %d runs%s" % (
    args.size_mib, args.runs, ", reduced motion" if args.reduced_motion else ""))
print("%-44s %8s %8s %14s" % ("", "seconds", "MB/s", "sender CPU %"))
cli_wall, cli_cpu = report("lumadrop-cli send", cli_runs)
app_wall, app_cpu = report("lumadrop (app, sent through its window)", app_runs)
print("time app / command line: %.2f (aim <= 1.10)" % (app_wall / cli_wall))
print("sender CPU app - command line: %+.0f %% of one core (aim < 15)" % (app_cpu - cli_cpu))
