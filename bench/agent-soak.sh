#!/usr/bin/env bash
# Wallpaper agent soak: memory growth per loop while the agent loops a 1 s clip, next to mpv.
#   bench/agent-soak.sh [build dir]     (default: build/release)
#
# Two displays come from Xorg's dummy driver (outputs DUMMY0 and DUMMY1 at 1920x1080 side by side, as
# DESIGN.md describes; needs root); when that X server does not start, one Xvfb screen is used and the
# report says so. XDG_CONFIG_HOME, XDG_DATA_HOME and LUMAVEIL_SYSTEM_ROOT point into a temporary folder.
#   1. the real LumaveilWallpaper plays a mirrored, looping queue of one 1 s 1080p clip on every display
#      for LOOPS (200) loops; its VmRSS is sampled every second;
#   2. mpv windows (one per display, --loop-file=inf, --vo=gpu,x11) play the same clip for as long; the
#      sum of their VmRSS is sampled the same way.
# Growth per loop is the least-squares slope of RSS over the loops after WARMUP_SECONDS (60). Prints both
# and their ratio. KEEP=1 keeps the folder (samples in agent.csv and mpv.csv). Every process is ended by pid.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
agent="$build/libexec/lumaveil/LumaveilWallpaper"
[ -x "$agent" ] || { echo "agent-soak: $agent has not been built" >&2; exit 1; }
for tool in ffmpeg mpv python3 Xvfb; do
  command -v "$tool" >/dev/null || { echo "agent-soak: $tool is needed" >&2; exit 1; }
done
LOOPS="${LOOPS:-200}"
WARMUP_SECONDS="${WARMUP_SECONDS:-60}"

work="$(mktemp -d /tmp/lumaveil-agent-soak.XXXXXX)"
server_pid=""
stop_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  if [ -f "$work/pids" ]; then
    while read -r pid; do [ -n "$pid" ] && stop_pid "$pid"; done <"$work/pids"
  fi
  [ -n "$server_pid" ] && stop_pid "$server_pid"
  if [ -n "${KEEP:-}" ]; then echo "agent-soak: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
: >"$work/pids"

n=110
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
displays=0
if [ "$(id -u)" = 0 ] && command -v Xorg >/dev/null && command -v xrandr >/dev/null; then
  cat >"$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
CONF
  Xorg ":$n" -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ] \
      && DISPLAY=":$n" xrandr --output DUMMY0 --mode 1920x1080 >/dev/null 2>&1 \
      && { DISPLAY=":$n" xrandr --addmode DUMMY1 1920x1080 >/dev/null 2>&1 || true; } \
      && DISPLAY=":$n" xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0 >/dev/null 2>&1; then
    displays=2
  else
    stop_pid "$server_pid"; server_pid=""
  fi
fi
if [ "$displays" = 0 ]; then
  echo "agent-soak: Xorg with the dummy driver did not start; one Xvfb screen instead" >&2
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "agent-soak: Xvfb :$n did not start" >&2; exit 1; }
  displays=1
fi
export DISPLAY=":$n"

# The agent plays only files inside the library's folder in the data folder.
media="$work/data/Lumaveil/Library/Assets"
mkdir -p "$media" "$work/config/lumaveil" "$work/data" "$work/system"
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=1" \
  -c:v libx264 -pix_fmt yuv420p -preset veryfast "$media/clip.mp4"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
# Its own runtime folder: the agent's single-instance lock lives there, so an agent of the desktop
# session does not stop this one.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export LUMAVEIL_SYSTEM_ROOT="$work/system"
suite="$XDG_CONFIG_HOME/lumaveil/Z8M4Q2XK7T.group.com.tovrani.Lumaveil.plist"

cat >"$work/driver.py" <<'PY'
import os, pathlib, plistlib, subprocess, sys, time

agent_path, suite, clip, work, loops, warmup, displays = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), float(sys.argv[6]), int(sys.argv[7])
duration = float(loops)  # the clip lasts one second

def remember(pid):
    with open(os.path.join(work, "pids"), "a") as f:
        f.write(f"{pid}\n")

def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0

def sample(processes, name):
    start = time.monotonic()
    samples = []
    while True:
        now = time.monotonic() - start
        if now > duration:
            break
        for p in processes:
            if p.poll() is not None:
                sys.exit(f"agent-soak: {name} exited after {now:.0f} s (status {p.returncode})")
        samples.append((now, sum(rss(p.pid) for p in processes)))
        time.sleep(1.0)
    with open(os.path.join(work, f"{name}.csv"), "w") as f:
        f.write("seconds,rss_kib\n")
        for t, r in samples:
            f.write(f"{t:.2f},{r}\n")
    return samples

def slope(samples):
    # KiB per loop (one loop a second) after the warm-up, least squares.
    points = [(t, r) for t, r in samples if t >= warmup]
    n = len(points)
    if n < 2:
        return float("nan")
    mt = sum(t for t, _ in points) / n
    mr = sum(r for _, r in points) / n
    num = sum((t - mt) * (r - mr) for t, r in points)
    den = sum((t - mt) ** 2 for t, _ in points)
    return num / den if den else float("nan")

uri = pathlib.Path(clip).as_uri()
item = {"lumaveilId": "BENCH-SOAK", "title": "soak", "url": uri, "thumbnailUrl": uri, "type": "video", "appVersion": "1.0"}
values = {"playerConfiguration": {
    "version": 8, "playbackState": "playing", "mode": "mirrored", "scalingMode": "fill", "isLooping": True,
    "mirrored": {"items": [item], "index": 0, "playbackMode": {"type": "loops", "value": 1}, "isDisabled": False, "isShuffled": False},
    "individual": {}}, "enableAerialCreation": False}
os.makedirs(os.path.dirname(suite), exist_ok=True)
with open(suite, "wb") as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)

log = open(os.path.join(work, "agent.log"), "ab")
agent = subprocess.Popen([agent_path], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
remember(agent.pid)
agent_samples = sample([agent], "agent")
agent.terminate()
try:
    agent.wait(10)
except subprocess.TimeoutExpired:
    agent.kill()

players = []
for d in range(displays):
    p = subprocess.Popen(["mpv", "--no-config", "--really-quiet", "--no-audio", "--loop-file=inf", "--vo=gpu,x11", "--hwdec=no",
                          "--no-border", f"--geometry=1920x1080+{1920 * d}+0", clip],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    remember(p.pid)
    players.append(p)
mpv_samples = sample(players, "mpv")
for p in players:
    p.terminate()

def kib(samples, at):
    return next((r for t, r in samples if t >= at), samples[-1][1])

a, m = slope(agent_samples), slope(mpv_samples)
print(f"Soak: a 1 s 1920x1080 clip looped {loops} times on {displays} display(s) ({'Xorg dummy' if displays == 2 else 'Xvfb'}), RSS each second:")
print(f"  agent:          {a:8.2f} KiB per loop after {warmup:.0f} s   (RSS {kib(agent_samples, 0) / 1024:.1f} MB at start, "
      f"{kib(agent_samples, warmup) / 1024:.1f} MB at {warmup:.0f} s, {agent_samples[-1][1] / 1024:.1f} MB at the end)")
print(f"  mpv windows ({displays}): {m:8.2f} KiB per loop after {warmup:.0f} s   (RSS {kib(mpv_samples, 0) / 1024:.1f} MB at start, "
      f"{kib(mpv_samples, warmup) / 1024:.1f} MB at {warmup:.0f} s, {mpv_samples[-1][1] / 1024:.1f} MB at the end)")
if m and m == m and a == a:
    print(f"  agent/mpv growth per loop: {a / m:.2f}x" if abs(m) > 0.01 else "  mpv grew by less than 0.01 KiB per loop")
PY

echo "agent-soak: display :$n with $displays display(s) (server pid $server_pid), files under $work"
timeout $(( LOOPS * 2 + 300 )) python3 "$work/driver.py" "$agent" "$suite" "$media/clip.mp4" "$work" "$LOOPS" "$WARMUP_SECONDS" "$displays"
