#!/usr/bin/env bash
# Wallpaper agent benchmark: configuration-switch latency and CPU while playing / stopped / covered.
#   bench/agent-latency-and-cpu.sh [build dir]     (default: build/release)
#
# Runs everything under its own Xvfb (1280x720x24, first free display number) with XDG_CONFIG_HOME,
# XDG_DATA_HOME and LUMAVEIL_SYSTEM_ROOT inside a temporary folder, starts the real
# LumaveilWallpaper of the build tree, and measures from a second process (python3 with ctypes
# over libX11, no extra packages):
#   1. latency: the driver rewrites playerConfiguration (atomic replace of the suite plist, as
#      scripts/run-agent-demo does) switching the mirrored queue between a solid red and a solid
#      blue clip; it then polls two screen pixels with XGetSubImage (~1 ms apart) until they show
#      the new clip's colour. Prints p50/p95 of "first pixel change" and "new colour on screen".
#   2. CPU: utime+stime of the agent from /proc/<pid>/stat over a fixed interval while playing,
#      while playbackState is "stopped", and while a normal 1280x720 window covers the screen
#      (there is no window manager under Xvfb, so the driver publishes that window itself in
#      _NET_CLIENT_LIST_STACKING on the root, the way a window manager would).
#      Prints CPU % of one core and the ratios stopped/playing and covered/playing.
#   3. mpv: the mpv command line playing the same clip in a borderless window over the screen
#      (--vo=gpu,x11 --hwdec=auto-safe, the outputs a native window gets: on software OpenGL mpv's gpu
#      output refuses the renderer and x11 draws), while the agent is stopped; prints playing/mpv.
# If the agent exits during a switch, the switch counts as missed, the exit is counted and the
# driver starts the agent again on the new clip, so the CPU part still runs.
# SWITCHES (10) and CPU_SECONDS (6) change the run; KEEP=1 keeps the temporary folder and its
# agent.log. Stops by itself (every wait is bounded) and kills Xvfb and every agent by pid.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
agent="$build/libexec/lumaveil/LumaveilWallpaper"
[ -x "$agent" ] || { echo "agent-bench: $agent has not been built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "agent-bench: Xvfb is needed" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "agent-bench: ffmpeg is needed to make the clips" >&2; exit 1; }

SWITCHES="${SWITCHES:-10}"
CPU_SECONDS="${CPU_SECONDS:-6}"

work="$(mktemp -d /tmp/lumaveil-agent-bench.XXXXXX)"
xvfb_pid=""
cleanup() {
  # Every agent (and the mpv) the driver started is listed in agent.pid, one pid a line.
  if [ -f "$work/agent.pid" ]; then
    while read -r agent_pid; do
      [ -n "$agent_pid" ] || continue
      if kill -0 "$agent_pid" 2>/dev/null; then
        kill "$agent_pid" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 "$agent_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$agent_pid" 2>/dev/null || true
      fi
    done <"$work/agent.pid"
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "${KEEP:-}" ]; then echo "agent-bench: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Free display number.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "agent-bench: Xvfb :$n did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$n"

# The agent plays only files inside the library's folder in the data folder.
media="$work/data/Lumaveil/Library/Assets"
mkdir -p "$media" "$work/config/lumaveil" "$work/data" "$work/system"
for colour in red blue; do
  ffmpeg -loglevel error -y -f lavfi -i "color=c=$colour:size=1280x720:rate=30:duration=4" \
    -c:v libx264 -pix_fmt yuv420p -preset veryfast "$media/$colour.mp4"
done
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
# Its own runtime folder: the agent's single-instance lock lives there, so an agent of the desktop
# session does not stop this one.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export LUMAVEIL_SYSTEM_ROOT="$work/system"
suite="$XDG_CONFIG_HOME/lumaveil/Z8M4Q2XK7T.group.com.tovrani.Lumaveil.plist"

cat >"$work/driver.py" <<'PY'
import ctypes, ctypes.util, os, pathlib, plistlib, statistics, sys, tempfile, time

suite, media, pid_file, switches, cpu_seconds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5])
CLIPS = {"red": ("BENCH-RED-1", os.path.join(media, "red.mp4")),
         "blue": ("BENCH-BLUE-1", os.path.join(media, "blue.mp4"))}

def write_configuration(colour, state="playing"):
    values = {}
    if os.path.exists(suite):
        try:
            with open(suite, "rb") as f:
                values = plistlib.load(f)
        except Exception:
            values = {}
    ident, path = CLIPS[colour]
    uri = pathlib.Path(path).as_uri()
    item = {"lumaveilId": ident, "title": colour, "url": uri, "thumbnailUrl": uri, "type": "video", "appVersion": "1.0"}
    values["playerConfiguration"] = {
        "version": 8, "playbackState": state, "mode": "mirrored", "scalingMode": "fill", "isLooping": True,
        "mirrored": {"items": [item], "index": 0, "playbackMode": {"type": "loops", "value": 1},
                     "isDisabled": False, "isShuffled": False},
        "individual": {}}
    values["enableAerialCreation"] = False
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(suite))
    with os.fdopen(fd, "wb") as f:
        plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
    os.replace(tmp, suite)

# --- libX11 through ctypes
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetSubImage.restype = ctypes.c_void_p
x.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]

dpy = x.XOpenDisplay(None)
if not dpy:
    sys.exit("agent-bench: cannot open the X display")
root = x.XDefaultRootWindow(dpy)
ALL_PLANES, ZPIXMAP = 0xFFFFFFFF, 2
POINTS = [(640, 360), (200, 150)]
image = x.XGetImage(dpy, root, 0, 0, 1, 1, ALL_PLANES, ZPIXMAP)

def pixels():
    out = []
    for px, py in POINTS:
        x.XGetSubImage(dpy, root, px, py, 1, 1, ALL_PLANES, ZPIXMAP, image, 0, 0)
        v = x.XGetPixel(image, 0, 0)
        out.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
    return out

def classify(rgb):
    r, g, b = rgb
    if r > 150 and g < 100 and b < 100:
        return "red"
    if b > 150 and r < 100 and g < 100:
        return "blue"
    return "other"

def screen_colour():
    kinds = {classify(p) for p in pixels()}
    return kinds.pop() if len(kinds) == 1 else "mixed"

def wait_for(colour, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if screen_colour() == colour:
            return True
        time.sleep(0.01)
    return False

import subprocess
agent_path = os.environ["BENCH_AGENT"]
agent_log = open(os.environ["BENCH_AGENT_LOG"], "ab")
proc = None
pid = None
starts = 0
def start_agent():
    global proc, pid, starts
    proc = subprocess.Popen([agent_path], stdout=agent_log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    pid = proc.pid
    starts += 1
    with open(pid_file, "a") as f:
        f.write(f"{pid}\n")
def alive():
    return proc is not None and proc.poll() is None
tick = os.sysconf("SC_CLK_TCK")
def cpu_ticks():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15 of the line)
def cpu_percent(seconds):
    t0, c0 = time.monotonic(), cpu_ticks()
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ticks()
    return 100.0 * (c1 - c0) / tick / (t1 - t0)

# --- warm-up: the first clip must be on screen
start_agent()
if not wait_for("red", 30):
    sys.exit(f"agent-bench: the red clip never reached the screen (screen shows {pixels()}, agent alive: {alive()})")
print(f"agent pid {pid}: first clip on screen", flush=True)
crashes = 0
time.sleep(1.0)

# --- 1. switch latency
first_change, new_frame, missed = [], [], 0
left_old = []  # every switch where the old clip left the screen, whether or not the new one came
current = "red"
for i in range(switches):
    shown = screen_colour()
    if shown in ("red", "blue"):
        current = shown  # what is really on screen, not what was last asked for
    target = "blue" if current == "red" else "red"
    t0 = time.monotonic()
    write_configuration(target)
    changed_at = None
    end = t0 + 10.0
    while True:
        if time.monotonic() >= end:
            c = None
            break
        c = screen_colour()
        now = time.monotonic()
        if changed_at is None and c != current:
            changed_at = now
        if c == target:
            new_frame.append((now - t0) * 1000.0)
            first_change.append((changed_at - t0) * 1000.0)
            print(f"  switch {i + 1} -> {target}: first change {first_change[-1]:.1f} ms, new colour {new_frame[-1]:.1f} ms", flush=True)
            break
        if not alive():
            break
        time.sleep(0.001)
    if changed_at is not None:
        left_old.append((changed_at - t0) * 1000.0)
    if c != target:
        missed += 1
        seen = f", screen left the old clip after {(changed_at - t0) * 1000.0:.1f} ms" if changed_at else ""
        print(f"  switch {i + 1}: {target} not on screen after {(time.monotonic() - t0) * 1000.0:.0f} ms{seen} (screen shows {pixels()}, agent alive: {alive()})", flush=True)
    current = target
    if not alive():
        crashes += 1
        print(f"  agent exited (status {proc.returncode}) after switch {i + 1}; starting it again on {target}", flush=True)
        start_agent()
        if not wait_for(target, 30):
            print(f"  restarted agent did not show {target} within 30 s", flush=True)
    time.sleep(0.7)

def pct(values, p):
    s = sorted(values)
    k = (len(s) - 1) * p
    lo = int(k); hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)

# --- 2. CPU: playing, stopped, covered
write_configuration(current, "playing")
if not alive():
    start_agent()
wait_for(current, 30); time.sleep(1.0)
playing = cpu_percent(cpu_seconds)
write_configuration(current, "stopped"); time.sleep(1.5)
stopped = cpu_percent(cpu_seconds)
write_configuration(current, "playing"); time.sleep(1.5)
playing_again = cpu_percent(cpu_seconds)

cover = x.XCreateSimpleWindow(dpy, root, 0, 0, 1280, 720, 0, 0, 0xFFFFFF)
x.XMapWindow(dpy, cover)
stacking = x.XInternAtom(dpy, b"_NET_CLIENT_LIST_STACKING", 0)
XA_WINDOW = 33
windows = (ctypes.c_ulong * 1)(cover)
x.XChangeProperty(dpy, root, stacking, XA_WINDOW, 32, 0, windows, 1)
x.XSync(dpy, 0)
time.sleep(1.5)
covered = cpu_percent(cpu_seconds)
x.XDeleteProperty(dpy, root, stacking)
x.XDestroyWindow(dpy, cover)
x.XSync(dpy, 0)

mpv_cpu = None
if subprocess.run(["sh", "-c", "command -v mpv"], stdout=subprocess.DEVNULL).returncode == 0:
    write_configuration(current, "stopped"); time.sleep(1.5)
    mpv = subprocess.Popen(["mpv", "--no-config", "--loop-file=inf", "--geometry=1280x720+0+0", "--no-border", "--vo=gpu,x11",
                            "--hwdec=auto-safe", "--panscan=1.0", "--no-audio", "--stop-screensaver=no", "--really-quiet",
                            CLIPS[current][1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    with open(pid_file, "a") as f:
        f.write(f"{mpv.pid}\n")
    if wait_for(current, 30):
        time.sleep(1.0)
        agent_pid, pid = pid, mpv.pid
        mpv_cpu = cpu_percent(cpu_seconds)
        pid = agent_pid
    mpv.terminate()
    mpv.wait(10)

print()
print(f"Switch latency, suite write by another process -> new clip on screen ({len(new_frame)} of {switches} switches, {missed} missed, agent exited {crashes} times):")
if new_frame:
    print(f"  first pixel change : p50 {pct(first_change, .5):7.1f} ms   p95 {pct(first_change, .95):7.1f} ms")
    print(f"  new colour on screen: p50 {pct(new_frame, .5):7.1f} ms   p95 {pct(new_frame, .95):7.1f} ms   (min {min(new_frame):.1f}, max {max(new_frame):.1f})")
if left_old:
    print(f"  old clip left the screen ({len(left_old)} switches): p50 {pct(left_old, .5):7.1f} ms   p95 {pct(left_old, .95):7.1f} ms")
if missed:
    print(f"  {missed} switches never showed the new clip; see the lines above (agent exits are counted, the agent was restarted each time)")
print(f"Agent CPU, % of one core over {cpu_seconds:g} s, 1 display (1280x720):")
print(f"  playing        : {playing:6.2f} %")
print(f"  stopped        : {stopped:6.2f} %")
print(f"  playing (again): {playing_again:6.2f} %")
print(f"  covered        : {covered:6.2f} %")
base = (playing + playing_again) / 2
if base > 0 and max(stopped, covered) / base > 0.5:
    print("  warning: the agent kept its playing CPU while stopped or covered (it may not have seen the change)")
if base > 0:
    print(f"Ratios vs playing (mean of both playing intervals, {base:.2f} %):")
    print(f"  stopped/playing: {stopped / base:.3f}")
    print(f"  covered/playing: {covered / base:.3f}")
if mpv_cpu:
    print(f"mpv command line on the same clip (--vo=gpu,x11, own window): {mpv_cpu:6.2f} %   playing/mpv: {base / mpv_cpu:.2f}")
print(f"agent still alive at the end: {alive()} (agent processes started: {starts})")
PY

# The first configuration is in place before the agent starts (as in scripts/run-agent-demo).
python3 -c '
import os, pathlib, plistlib, sys, tempfile
suite, clip = sys.argv[1], sys.argv[2]
uri = pathlib.Path(clip).as_uri()
item = {"lumaveilId": "BENCH-RED-1", "title": "red", "url": uri, "thumbnailUrl": uri, "type": "video", "appVersion": "1.0"}
values = {"playerConfiguration": {"version": 8, "playbackState": "playing", "mode": "mirrored", "scalingMode": "fill",
          "isLooping": True, "mirrored": {"items": [item], "index": 0, "playbackMode": {"type": "loops", "value": 1},
          "isDisabled": False, "isShuffled": False}, "individual": {}}, "enableAerialCreation": False}
fd, tmp = tempfile.mkstemp(dir=os.path.dirname(suite))
with os.fdopen(fd, "wb") as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
os.replace(tmp, suite)
' "$suite" "$media/red.mp4"

echo "agent-bench: Xvfb :$n (pid $xvfb_pid), settings under $work"
: >"$work/agent.pid"

status=0
BENCH_AGENT="$agent" BENCH_AGENT_LOG="$work/agent.log" timeout 240 python3 "$work/driver.py" "$suite" "$media" "$work/agent.pid" "$SWITCHES" "$CPU_SECONDS" || status=$?
if [ "$status" -ne 0 ]; then
  echo "agent-bench: driver failed (status $status); last agent output:" >&2
  tail -n 20 "$work/agent.log" >&2 || true
fi
exit "$status"
