#!/usr/bin/env bash
# Our VideoView in a native window against the mpv command line (--loop-file=inf), same file, same window
# size, same X server, one after the other. Prints both figures and their ratios.
# Usage: bench/video-view-vs-mpv.sh BUILD_DIR [FILE] [SECONDS] [VO]
# MPV_CLI_OPTIONS adds options to the mpv command line only (to try its knobs against ours).
# Needs Debian's mpv package (bench only) and python3.
set -euo pipefail
build="${1:?build dir}"
file="${2:-}"
seconds="${3:-12}"
vo="${4:-x11}"
width=640
height=360
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$file" ]; then
  file="$work/clip.mov"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=2" \
    -c:v libx265 -pix_fmt yuv420p10le -tag:v hvc1 -x265-params log-level=error "$file"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$file" "$seconds" "$vo"
fi
ours="$build/bench/VideoViewBench"
command -v mpv >/dev/null || { echo "mpv is not installed (scripts/install-deps installs it)" >&2; exit 1; }

python3 - "$ours" "$file" "$width" "$height" "$seconds" "$vo" "$work" <<'PY'
import json, os, socket, subprocess, sys, time
ours, path, width, height, seconds, vo, work = sys.argv[1:]
seconds = float(seconds)
tick = os.sysconf("SC_CLK_TCK")

def run(name, argv, sock):
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = None
    while client is None and time.monotonic() - start < 10:
        try:
            client = socket.socket(socket.AF_UNIX); client.connect(sock)
        except OSError:
            client = None; time.sleep(0.005)
    client.sendall(b'{"command":["observe_property",2,"time-pos"]}\n')
    client.settimeout(0.2)
    frames, stamps, buf, first, last_pos, seam_gaps = 0, [], b"", None, None, []
    last_stamp, cpu, hwm = None, 0.0, 0
    while proc.poll() is None and time.monotonic() - start < seconds + 5:
        try:
            chunk = client.recv(65536)
        except socket.timeout:
            chunk = b""
        except OSError:
            break
        now = time.monotonic()
        try:
            with open(f"/proc/{proc.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
                cpu = (int(fields[11]) + int(fields[12])) / tick
            with open(f"/proc/{proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        hwm = int(line.split()[1])
        except OSError:
            pass
        if not chunk:
            if name == "mpv" and now - start > seconds:
                proc.terminate()
            continue
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if msg.get("event") != "property-change" or msg.get("data") is None:
                continue
            if msg.get("name") == "time-pos":
                # mpv reports the playback position once per shown frame.
                frames += 1
                if first is None:
                    first = now - start
                if last_stamp is not None:
                    stamps.append(now - last_stamp)
                last_stamp = now
                pos = msg["data"]
                if last_pos is not None and pos + 0.5 < last_pos and stamps:
                    seam_gaps.append(len(stamps))
                last_pos = pos
        if name == "mpv" and now - start > seconds:
            proc.terminate()
    proc.wait()
    seam = 0.0
    for index in seam_gaps:
        window = stamps[max(0, index - 3): index + 3]
        if window:
            seam = max(seam, max(window))
    return {"cpu_per_1000": cpu / max(frames, 1) * 1000, "frames": frames, "rss_mb": hwm / 1024,
            "seam_gap_ms": seam * 1000, "first_frame_ms": (first or 0) * 1000}

results = {}
results["VideoView"] = run("ours", [ours, path, width, height, str(seconds), f"{work}/ours.sock", vo], f"{work}/ours.sock")
results["mpv"] = run("mpv", ["mpv", "--no-config", "--loop-file=inf", f"--geometry={width}x{height}", f"--vo={vo}",
                             "--hwdec=auto-safe", "--no-audio", "--stop-screensaver=no", "--really-quiet",
                             f"--input-ipc-server={work}/mpv.sock"] + os.environ.get("MPV_CLI_OPTIONS", "").split()
                            + [path], f"{work}/mpv.sock")
print(f"file: {os.path.basename(path)}  window: {width}x{height}  vo: {vo}  run: {seconds:.0f} s each")
print(f"{'':24}{'VideoView':>12}{'mpv':>12}{'ratio':>10}")
for key, label in [("cpu_per_1000", "CPU s / 1000 frames"), ("rss_mb", "peak RSS (MiB)"),
                   ("seam_gap_ms", "largest seam gap (ms)"), ("first_frame_ms", "load to 1st frame (ms)"),
                   ("frames", "frames shown")]:
    a, b = results["VideoView"][key], results["mpv"][key]
    ratio = a / b if b else float("nan")
    print(f"{label:24}{a:12.2f}{b:12.2f}{ratio:10.3f}")
PY
