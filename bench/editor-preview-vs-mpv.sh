#!/usr/bin/env bash
# The editor's preview (asset pane in a 1280×800 window, mpv inside Qt Quick, software decoding) against the
# mpv command line in a window of the same size (--hwdec=no, --vo=gpu over X11 EGL, looping), same file, same X server,
# one after the other: CPU seconds over SECONDS from the first shown frame, and peak RSS, in ROUNDS rounds (3 by
# default), each figure the median of its rounds. Prints both and their ratios.
# Usage: bench/editor-preview-vs-mpv.sh BUILD_DIR [FILE] [SECONDS]
# Without FILE a 4K30 HEVC Main10 clip of 5 s is made with ffmpeg. Needs Debian's mpv package and python3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/video-vs-mpv.sh"
build="${1:?build dir}"
file="${2:-}"
seconds="${3:-20}"
vvm_begin
if [ -z "$file" ]; then
  file="$work/clip-4k30-main10.mov"
  vvm_clip "$file" 3840x2160 30 5 -preset ultrafast
fi
vvm_display "$0" "$build" "$file" "$seconds"
ours="$build/bench/EditorPreviewBench"
vvm_need_mpv

vvm_python "$ours" "$file" "$seconds" "$work" "${ROUNDS:-3}" <<'PY'
import os, statistics, sys
from video_vs_mpv import mpv_from_first_frame, print_table, run_key_values
ours, path, seconds, work, rounds = sys.argv[1:]
seconds, rounds = float(seconds), int(rounds)

keys = ("cpu_s", "rss_mb", "frames")
runs = {"editor": [], "mpv": []}
for round_index in range(rounds):
    values, _ = run_key_values([ours, path, str(seconds)], seconds + 90)
    runs["editor"].append({key: float(values[key]) for key in keys})
    runs["mpv"].append(mpv_from_first_frame(path, seconds, work, ["--geometry=1280x800", "--vo=gpu", "--gpu-context=x11egl",
                                                                  "--hwdec=no", "--keepaspect=yes"]))
    for run in runs.values():
        run[-1]["ms_per_frame"] = run[-1]["cpu_s"] * 1000 / max(run[-1]["frames"], 1)
    print(f"round {round_index + 1}: " + "  ".join(f"{name} cpu_s={run[-1]['cpu_s']:.2f} rss_mb={run[-1]['rss_mb']:.0f} "
                                                   f"frames={run[-1]['frames']:.0f}" for name, run in runs.items()), flush=True)
median = {name: {key: statistics.median(run[key] for run in results) for key in keys + ("ms_per_frame",)}
          for name, results in runs.items()}
print_table(f"file: {os.path.basename(path)}  window: 1280x800  software decoding  run: {seconds:.0f} s each, median of {rounds}", "editor",
            median, [("cpu_s", "CPU seconds"), ("rss_mb", "peak RSS (MiB)"), ("frames", "frames shown"),
                      ("ms_per_frame", "CPU ms per shown frame")])
PY
