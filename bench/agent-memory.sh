#!/usr/bin/env bash
# Wallpaper agent memory benchmark: resident memory after item changes, next to mpv windows.
#   bench/agent-memory.sh [build dir]     (default: build/release)
#
# Under its own Xvfb with XDG_CONFIG_HOME, XDG_DATA_HOME and LUMAVEIL_SYSTEM_ROOT in a temporary folder.
# Xvfb gives Qt one screen per display connection (neither RandR monitors nor Xinerama screens become
# Qt screens there), so the run has DISPLAYS (1) displays side by side as one WIDTHx1080 screen for the
# agent, against that many 1920x1080 mpv windows; on a desktop with two monitors run DISPLAYS=2.
#   1. the real LumaveilWallpaper plays a mirrored queue of one 1080p clip on every display; the driver
#      switches the item CHANGES (20) times between two 1080p clips by rewriting playerConfiguration
#      (atomic replace of the suite, as scripts/run-agent-demo does), SWITCH_SECONDS (2) apart, then
#      waits SETTLE_SECONDS (4) and reads the agent's VmRSS and Pss (/proc/<pid>/smaps_rollup);
#   2. mpv windows (--vo=gpu,x11, one per display, --loop-file=inf) play the same clip and get the
#      same CHANGES item switches through their IPC sockets (loadfile ... replace); then the sum of their
#      VmRSS and Pss is read the same way.
# Prints both and the agent/mpv ratios. KEEP=1 keeps the temporary folder. Every wait is bounded; Xvfb,
# the agent and the mpv processes are ended by pid.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
agent="$build/libexec/lumaveil/LumaveilWallpaper"
[ -x "$agent" ] || { echo "agent-memory: $agent has not been built" >&2; exit 1; }
for tool in Xvfb ffmpeg mpv python3; do
  command -v "$tool" >/dev/null || { echo "agent-memory: $tool is needed" >&2; exit 1; }
done

CHANGES="${CHANGES:-20}"
DISPLAYS="${DISPLAYS:-1}"
SWITCH_SECONDS="${SWITCH_SECONDS:-2}"
SETTLE_SECONDS="${SETTLE_SECONDS:-4}"

work="$(mktemp -d /tmp/lumaveil-agent-memory.XXXXXX)"
xvfb_pid=""
cleanup() {
  if [ -f "$work/pids" ]; then
    while read -r pid; do
      [ -n "$pid" ] || continue
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    done <"$work/pids"
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "${KEEP:-}" ]; then echo "agent-memory: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "$((1920 * DISPLAYS))x1080x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || { echo "agent-memory: Xvfb :$n did not start" >&2; exit 1; }
export DISPLAY=":$n"

# The agent plays only files inside the library's folder in the data folder.
media="$work/data/Lumaveil/Library/Assets"
mkdir -p "$media" "$work/config/lumaveil" "$work/data" "$work/system"
for name in a b; do
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=4" \
    -vf "hue=h=$([ "$name" = a ] && echo 0 || echo 180)" -c:v libx264 -pix_fmt yuv420p -preset veryfast "$media/$name.mp4"
done
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
# Its own runtime folder: the agent's single-instance lock lives there, so an agent of the desktop
# session does not stop this one.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export LUMAVEIL_SYSTEM_ROOT="$work/system"
suite="$XDG_CONFIG_HOME/lumaveil/Z8M4Q2XK7T.group.com.tovrani.Lumaveil.plist"
: >"$work/pids"

cat >"$work/driver.py" <<'PY'
import json, os, pathlib, plistlib, socket, subprocess, sys, tempfile, time

agent_path, suite, media, pids, changes, switch_s, settle_s, displays = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7]), int(sys.argv[8])
clips = [os.path.join(media, "a.mp4"), os.path.join(media, "b.mp4")]

def remember(pid):
    with open(pids, "a") as f:
        f.write(f"{pid}\n")

def memory(pid):
    rss = pss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss

def write_configuration(index):
    values = {}
    if os.path.exists(suite):
        try:
            with open(suite, "rb") as f:
                values = plistlib.load(f)
        except Exception:
            values = {}
    uri = pathlib.Path(clips[index % 2]).as_uri()
    item = {"lumaveilId": f"BENCH-MEM-{index}", "title": f"clip {index}", "url": uri, "thumbnailUrl": uri, "type": "video", "appVersion": "1.0"}
    values["playerConfiguration"] = {
        "version": 8, "playbackState": "playing", "mode": "mirrored", "scalingMode": "fill", "isLooping": True,
        "mirrored": {"items": [item], "index": 0, "playbackMode": {"type": "loops", "value": 1}, "isDisabled": False, "isShuffled": False},
        "individual": {}}
    values["enableAerialCreation"] = False
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(suite))
    with os.fdopen(fd, "wb") as f:
        plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
    os.replace(tmp, suite)

def mb(kib):
    return kib / 1024.0

# 1. The agent.
write_configuration(0)
log = open(os.path.join(os.path.dirname(suite), "..", "..", "agent.log"), "ab")
agent = subprocess.Popen([agent_path], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
remember(agent.pid)
time.sleep(settle_s)
if agent.poll() is not None:
    sys.exit(f"agent-memory: the agent exited at start (status {agent.returncode})")
first = memory(agent.pid)
for i in range(1, changes + 1):
    write_configuration(i)
    time.sleep(switch_s)
    if agent.poll() is not None:
        sys.exit(f"agent-memory: the agent exited after change {i} (status {agent.returncode})")
time.sleep(settle_s)
agent_rss, agent_pss = memory(agent.pid)
agent.terminate()
try:
    agent.wait(10)
except subprocess.TimeoutExpired:
    agent.kill()

# 2. mpv windows, one per display, with the same item changes.
players = []
for k, geometry in enumerate([f"1920x1080+{1920 * d}+0" for d in range(displays)]):
    sock = os.path.join(media, f"mpv-{k}.sock")
    p = subprocess.Popen(["mpv", "--no-config", "--really-quiet", "--no-audio", "--loop-file=inf", "--vo=gpu,x11", "--hwdec=no",
                          "--no-border", f"--geometry={geometry}", f"--input-ipc-server={sock}", clips[0]],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    remember(p.pid)
    players.append((p, sock))
time.sleep(settle_s)

def send(sock_path, command):
    for _ in range(50):
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(sock_path)
            s.sendall((json.dumps({"command": command}) + "\n").encode())
            s.close()
            return
        except OSError:
            time.sleep(0.1)

for i in range(1, changes + 1):
    for p, sock in players:
        send(sock, ["loadfile", clips[i % 2], "replace"])
    time.sleep(switch_s)
time.sleep(settle_s)
mpv_rss = mpv_pss = 0
for p, sock in players:
    if p.poll() is not None:
        sys.exit(f"agent-memory: an mpv window exited (status {p.returncode})")
    rss, pss = memory(p.pid)
    mpv_rss += rss
    mpv_pss += pss
    p.terminate()

print(f"Resident memory after {changes} item changes, {displays} x 1920x1080, the same two 1080p clips:")
print(f"  agent:           RSS {mb(agent_rss):7.1f} MB   PSS {mb(agent_pss):7.1f} MB   (RSS {mb(first[0]):.1f} MB before the first change)")
print(f"  mpv windows ({displays}): RSS {mb(mpv_rss):7.1f} MB   PSS {mb(mpv_pss):7.1f} MB   (sum of the processes)")
print(f"  agent/mpv:       RSS {agent_rss / mpv_rss:.2f}x   PSS {agent_pss / mpv_pss:.2f}x")
PY

echo "agent-memory: Xvfb :$n (pid $xvfb_pid), settings under $work"
timeout 600 python3 "$work/driver.py" "$agent" "$suite" "$media" "$work/pids" "$CHANGES" "$SWITCH_SECONDS" "$SETTLE_SECONDS" "$DISPLAYS"
