#!/usr/bin/env bash
# Our VideoView in a native window against the mpv command line (--loop-file=inf), same file, same window
# size, same X server, one after the other. Prints both figures and their ratios.
# Usage: bench/video-view-vs-mpv.sh BUILD_DIR [FILE] [SECONDS] [VO]
# VO "render-item" compares the in-app path instead: our VideoRenderItem at 1099×470 in a 1280×800 Qt Quick
# window (Discover's hero) against mpv's --vo=gpu over X11 EGL in a window of the item's size, both decoding
# in software, on a 480×270 24 fps H.264 clip (Discover's previews) unless FILE is given. VO "software-item"
# does the same with the trial software path (Qt Quick's software scene graph, mpv's software render API).
# MPV_CLI_OPTIONS adds options to the mpv command line only (to try its knobs against ours).
# Needs Debian's mpv package (bench only) and python3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/video-vs-mpv.sh"
build="${1:?build dir}"
file="${2:-}"
seconds="${3:-12}"
vo="${4:-x11}"
width=640
height=360
in_app=0
[ "$vo" = render-item ] || [ "$vo" = software-item ] && in_app=1
[ "$in_app" = 1 ] && width=1099 height=470
vvm_begin
if [ -z "$file" ] && [ "$in_app" = 1 ]; then
  file="$work/clip.mp4"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=480x270:rate=24:duration=2" -c:v libx264 -preset veryfast \
    -crf 32 -pix_fmt yuv420p "$file"
elif [ -z "$file" ]; then
  file="$work/clip.mov"
  vvm_clip "$file" 1280x720 30 2
fi
vvm_display "$0" "$build" "$file" "$seconds" "$vo"
ours="$build/bench/VideoViewBench"
vvm_need_mpv

vvm_python "$ours" "$file" "$width" "$height" "$seconds" "$vo" "$work" <<'PY'
import os, sys
from video_vs_mpv import ipc_run, print_table
ours, path, width, height, seconds, vo, work = sys.argv[1:]
seconds = float(seconds)

results = {}
results["VideoView"] = ipc_run("ours", [ours, path, width, height, str(seconds), f"{work}/ours.sock", vo], f"{work}/ours.sock", seconds)
output = ["--vo=gpu", "--gpu-context=x11egl", "--hwdec=no", "--panscan=1.0"] if vo in ("render-item", "software-item") else [f"--vo={vo}", "--hwdec=auto-safe"]
results["mpv"] = ipc_run("mpv", ["mpv", "--no-config", "--loop-file=inf", f"--geometry={width}x{height}"] + output
                         + ["--no-audio", "--stop-screensaver=no", "--really-quiet",
                                 f"--input-ipc-server={work}/mpv.sock"] + os.environ.get("MPV_CLI_OPTIONS", "").split()
                         + [path], f"{work}/mpv.sock", seconds)
print_table(f"file: {os.path.basename(path)}  window: {width}x{height}  vo: {vo}  run: {seconds:.0f} s each", "VideoView", results,
            [("cpu_per_1000", "CPU s / 1000 frames"), ("rss_mb", "peak RSS (MiB)"), ("seam_gap_ms", "largest seam gap (ms)"),
             ("first_frame_ms", "load to 1st frame (ms)"), ("frames", "frames shown")])
PY
