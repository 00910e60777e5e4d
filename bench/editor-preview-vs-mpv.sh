#!/usr/bin/env bash
# The editor's preview (asset pane in a 1280×800 window, mpv inside Qt Quick, software decoding) against the
# mpv command line in a window of the same size (--hwdec=no, --vo=gpu over X11 EGL, looping), same file, same X server,
# one after the other: CPU seconds over SECONDS from the first shown frame, and peak RSS. Prints both and
# their ratios. Usage: bench/editor-preview-vs-mpv.sh BUILD_DIR [FILE] [SECONDS]
# Without FILE a 4K30 HEVC Main10 clip of 5 s is made with ffmpeg. Needs Debian's mpv package and python3.
set -euo pipefail
build="${1:?build dir}"
file="${2:-}"
seconds="${3:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$file" ]; then
  file="$work/clip-4k30-main10.mov"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=5" \
    -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -tag:v hvc1 -x265-params log-level=error "$file"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$file" "$seconds"
fi
ours="$build/bench/EditorPreviewBench"
command -v mpv >/dev/null || { echo "mpv is not installed (scripts/install-deps installs it)" >&2; exit 1; }

python3 - "$ours" "$file" "$seconds" "$work" <<'PY'
import json, os, socket, subprocess, sys, time
ours, path, seconds, work = sys.argv[1:]
seconds = float(seconds)
tick = os.sysconf("SC_CLK_TCK")

def cpu_and_hwm(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / tick
    hwm = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                hwm = int(line.split()[1])
    return cpu, hwm

def run_ours():
    out = subprocess.run([ours, path, str(seconds)], capture_output=True, text=True, timeout=seconds + 90)
    values = dict(item.split("=") for item in out.stdout.split())
    return {"cpu_s": float(values["cpu_s"]), "rss_mb": float(values["rss_mb"]), "frames": float(values["frames"])}

def run_mpv():
    sock = f"{work}/mpv.sock"
    proc = subprocess.Popen(["mpv", "--no-config", "--loop-file=inf", "--geometry=1280x800", "--vo=gpu", "--gpu-context=x11egl", "--hwdec=no",
                             "--no-audio", "--stop-screensaver=no", "--really-quiet", "--keepaspect=yes",
                             f"--input-ipc-server={sock}", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    client = None
    while client is None and time.monotonic() - start < 20:
        try:
            client = socket.socket(socket.AF_UNIX); client.connect(sock)
        except OSError:
            client = None; time.sleep(0.01)
    client.sendall(b'{"command":["observe_property",1,"time-pos"]}\n')
    client.settimeout(0.2)
    buf, frames, t0, cpu0 = b"", 0, None, 0.0
    while proc.poll() is None:
        try:
            chunk = client.recv(65536)
        except socket.timeout:
            chunk = b""
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if msg.get("event") == "property-change" and msg.get("name") == "time-pos" and msg.get("data") is not None:
                if t0 is None:
                    t0 = time.monotonic(); cpu0, _ = cpu_and_hwm(proc.pid)
                else:
                    frames += 1
        if t0 is not None and time.monotonic() - t0 >= seconds:
            cpu1, hwm = cpu_and_hwm(proc.pid)
            proc.terminate(); proc.wait()
            return {"cpu_s": cpu1 - cpu0, "rss_mb": hwm / 1024, "frames": float(frames)}
        if time.monotonic() - start > seconds + 60:
            break
    proc.kill()
    raise SystemExit("mpv showed no frame")

results = {"editor": run_ours(), "mpv": run_mpv()}
print(f"file: {os.path.basename(path)}  window: 1280x800  software decoding  run: {seconds:.0f} s each")
print(f"{'':24}{'editor':>12}{'mpv':>12}{'ratio':>10}")
for key, label in [("cpu_s", "CPU seconds"), ("rss_mb", "peak RSS (MiB)"), ("frames", "frames shown")]:
    a, b = results["editor"][key], results["mpv"][key]
    print(f"{label:24}{a:12.2f}{b:12.2f}{(a / b if b else float('nan')):10.3f}")
PY
