"""Start-up and idle figures of the desktop app next to a minimal Qt Quick window (bench/startup.sh)."""
import os
import re
import statistics
import subprocess
import sys
import threading
import time

APP, RUNS, IDLE_S = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
HERE = os.path.dirname(os.path.abspath(__file__))
QML = "/usr/lib/qt6/bin/qml"
TICKS = os.sysconf("SC_CLK_TCK")
TRACE = os.path.join(os.environ["TEMP"], "lumadrop_startup.txt")
# The idle rows: both windows on Qt Quick's software renderer, whatever the machine has.
SOFTWARE = {"QT_QUICK_BACKEND": "software"}
# The software renderer logs every frame with the region it repainted and flushed.
FRAME_LOG = "qt.scenegraph.softwarecontext.renderer.debug=true"
# Reduced motion as a KDE desktop says it (read when the GNOME setting is untouched).
KDEGLOBALS = os.path.join(os.environ.get("XDG_CONFIG_HOME", os.path.expanduser("~/.config")), "kdeglobals")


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


def app_start(extra_env=None, stderr=None):
    """Wall time from exec to the trace's "first frame" and "shown", and the process."""
    if os.path.exists(TRACE):
        os.remove(TRACE)
    env = dict(os.environ, LUMADROP_STARTUP_TRACE="1", **(extra_env or {}))
    begin = time.monotonic()
    process = subprocess.Popen([APP], env=env, stderr=stderr)
    first = wait_for(lambda: trace_ms("first frame") is not None and time.monotonic())
    shown = wait_for(lambda: trace_ms("shown") is not None and time.monotonic())
    return (first - begin) * 1000, (shown - begin) * 1000, process


def minimal_start(extra_env=None, rules=""):
    """Wall time to the reference's first frame, and the process; process.lines collects its later stderr."""
    begin = time.monotonic()
    env = dict(os.environ, QT_LOGGING_RULES=";".join(filter(None, ["qml.info=true", rules])), **(extra_env or {}))
    process = subprocess.Popen([QML, os.path.join(HERE, "minimal.qml")], stderr=subprocess.PIPE, text=True, env=env)
    for line in process.stderr:
        if "first frame" in line:
            break
    first = (time.monotonic() - begin) * 1000
    process.lines = []

    def drain():
        for line in process.stderr:
            process.lines.append(line)

    threading.Thread(target=drain, daemon=True).start()
    return first, process


def idle(process, name, action):
    wid = wait_for(lambda: window_id(name))
    if action:
        subprocess.run(["xdotool", action, "--sync", wid], check=False)
    time.sleep(2)
    before = cpu_seconds(process.pid)
    time.sleep(IDLE_S)
    return (cpu_seconds(process.pid) - before) / IDLE_S * 100


def flushed_pixels(line):
    """Pixels of the region in a software renderer's "render QRegion(...)" line."""
    region = line.split("render QRegion(", 1)[1]
    rects = [(int(w), int(h)) for w, h in re.findall(r"-?\d+,-?\d+ (\d+)x(\d+)", region)]
    if region.startswith("size="):
        rects = rects[1:]  # the first is the bounding rectangle
    return sum(w * h for w, h in rects)


def window_pixels(name):
    out = subprocess.run(["xdotool", "getwindowgeometry", window_id(name)], capture_output=True, text=True).stdout
    found = re.search(r"Geometry: (\d+)x(\d+)", out)
    return int(found.group(1)) * int(found.group(2)) if found else 0


def frames(lines, name, seconds):
    """Over `seconds` of visible idle (lines() gives the frame log): frames a second, how many of them repaint
    (nearly) the whole window, and the median area the others repaint and flush, in % of the window."""
    wait_for(lambda: window_id(name))
    time.sleep(2)
    whole = window_pixels(name) or 1
    start = len(lines())
    time.sleep(seconds)
    flushed = [flushed_pixels(line) for line in lines()[start:] if "render QRegion(" in line]
    full = [px for px in flushed if px >= 0.9 * whole]
    partial = [px for px in flushed if px < 0.9 * whole]
    return (len(flushed) / seconds, len(full) / seconds,
            statistics.median(partial) / whole * 100 if partial else 0)


def read_lines(path):
    with open(path, errors="replace") as f:
        return f.readlines()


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

print(f"idle CPU, both on the software renderer ({IDLE_S} s each, % of one core; motion on unless said):")
for label, action, reduced in (("visible", None, False), ("visible, reduced motion", None, True),
                               ("hidden", "windowunmap", False), ("minimised", "windowminimize", False)):
    if reduced:
        with open(KDEGLOBALS, "w") as f:
            f.write("[KDE]\nAnimationDurationFactor=0\n")
    _, _, app = app_start(SOFTWARE)
    app_cpu = idle(app, "^Lumadrop$", action)
    stop(app)
    if reduced:
        os.remove(KDEGLOBALS)
    _, minimal = minimal_start(SOFTWARE)
    min_cpu = idle(minimal, "^Minimal$", action)
    stop(minimal)
    print(f"idle CPU {label:24s} app {app_cpu:5.2f} %   minimal {min_cpu:5.2f} %")

# What the visible idle cost is made of: the frames, and the area each repaints and flushes (the software
# renderer repaints only the dirty region). Logging every frame costs CPU itself, so this is a run of its own.
FRAME_S = min(IDLE_S, 20)
log_path = os.path.join(os.environ["TEMP"], "lumadrop_frames.txt")
with open(log_path, "w") as log:
    _, _, app = app_start(dict(SOFTWARE, QT_LOGGING_RULES=FRAME_LOG), stderr=log)
    app_frames = frames(lambda: read_lines(log_path), "^Lumadrop$", FRAME_S)
    stop(app)
_, minimal = minimal_start(SOFTWARE, FRAME_LOG)
min_frames = frames(lambda: list(minimal.lines), "^Minimal$", FRAME_S)
stop(minimal)
for label, (per_s, whole_per_s, partial) in (("app", app_frames), ("minimal", min_frames)):
    print(f"frames visible idle {label:8s} {per_s:5.1f}/s, {whole_per_s:4.1f}/s of them the whole window, "
          f"the others {partial:4.1f} % of it (median; {FRAME_S} s)")
