"""Start-up and idle figures of the desktop app next to a minimal Qt Quick window (bench/startup.sh)."""
import os
import statistics
import subprocess
import sys
import time

APP, RUNS, IDLE_S = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
HERE = os.path.dirname(os.path.abspath(__file__))
QML = "/usr/lib/qt6/bin/qml"
TICKS = os.sysconf("SC_CLK_TCK")
TRACE = os.path.join(os.environ["TEMP"], "lumadrop_startup.txt")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def trace_ms(label):
    try:
        for line in open(TRACE):
            ms, _, rest = line.rstrip("\n").partition("ms ")
            if rest == label:
                return int(ms)
    except FileNotFoundError:
        pass
    return None


def wait_for(predicate, timeout=30.0, step=0.002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise SystemExit("timed out")


def window_id(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()


def app_start():
    """Wall time from exec to the trace's "first frame" and "shown", and the process."""
    if os.path.exists(TRACE):
        os.remove(TRACE)
    env = dict(os.environ, LUMADROP_STARTUP_TRACE="1")
    begin = time.monotonic()
    process = subprocess.Popen([APP], env=env)
    first = wait_for(lambda: trace_ms("first frame") is not None and time.monotonic())
    shown = wait_for(lambda: trace_ms("shown") is not None and time.monotonic())
    return (first - begin) * 1000, (shown - begin) * 1000, process


def minimal_start():
    begin = time.monotonic()
    process = subprocess.Popen([QML, os.path.join(HERE, "minimal.qml")], stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, QT_LOGGING_RULES="qml.info=true"))
    for line in process.stderr:
        if "first frame" in line:
            break
    first = (time.monotonic() - begin) * 1000
    return first, process


def idle(process, name, action):
    wid = wait_for(lambda: window_id(name))
    if action:
        subprocess.run(["xdotool", action, "--sync", wid], check=False)
    time.sleep(2)
    before = cpu_seconds(process.pid)
    time.sleep(IDLE_S)
    return (cpu_seconds(process.pid) - before) / IDLE_S * 100


app_first, app_shown, min_first, rss_app, rss_min = [], [], [], [], []
for _ in range(RUNS):
    first, shown, app = app_start()
    app_first.append(first)
    app_shown.append(shown)
    time.sleep(2)
    rss_app.append(rss_mb(app.pid))
    stop(app)
    first, minimal = minimal_start()
    min_first.append(first)
    time.sleep(2)
    rss_min.append(rss_mb(minimal.pid))
    stop(minimal)

med = statistics.median
print(f"first frame   app {med(app_first):7.0f} ms   minimal {med(min_first):7.0f} ms   "
      f"ratio {med(app_first) / med(min_first):.2f}   (median of {RUNS})")
print(f"shown         app {med(app_shown):7.0f} ms")
print(f"RSS after start  app {med(rss_app):6.1f} MB   minimal {med(rss_min):6.1f} MB")

for label, action in (("visible", None), ("hidden", "windowunmap"), ("minimised", "windowminimize")):
    _, _, app = app_start()
    app_cpu = idle(app, "^Lumadrop$", action)
    stop(app)
    _, minimal = minimal_start()
    min_cpu = idle(minimal, "^Minimal$", action)
    stop(minimal)
    print(f"idle CPU {label:10s} app {app_cpu:5.2f} %   minimal {min_cpu:5.2f} %   (of one core, {IDLE_S} s)")
