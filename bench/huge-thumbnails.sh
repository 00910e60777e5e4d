#!/usr/bin/env bash
# The application's peak memory on Discover and then Browse with the demo catalog's ordinary thumbnails,
# against the same catalog whose every thumbnail is a 16000 × 16000 HEIC of a few kilobytes (a grid of
# one repeated tile, so decoding it whole would take gigabytes), one after the other on the same X server.
# Prints both peaks and their ratio (target: at most 1.2).
# Usage: bench/huge-thumbnails.sh BUILD_DIR [SECONDS]   (SECONDS on each page, 20 by default)
# Needs ffmpeg (the demo media), dbus-run-session and python3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/video-vs-mpv.sh"
build="$(cd "${1:?build dir}" && pwd)"
seconds="${2:-20}"
vvm_display "$0" "$build" "$seconds"
ours="$build/libexec/lumaveil/DiscoverBench"
writer="$build/bench/GridHeicWriter"
for program in "$ours" "$writer"; do
  [ -x "$program" ] || { echo "$program has not been built (cmake --build $build --target DiscoverBench GridHeicWriter)" >&2; exit 1; }
done
vvm_begin
"$writer" 16000 16000 "$work/huge.heic"

# A user of its own per run: settings, store, caches and runtime folder under $work/<run>.
run() {
  local name="$1" thumbnail="$2"
  export HOME="$work/$name/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/$name/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  LUMAVEIL_DEMO_THUMBNAIL="$thumbnail" "$(dirname "${BASH_SOURCE[0]}")/../scripts/seed-demo-catalog" "$build" >/dev/null
  vvm_python "$ours" "$seconds" "$name" <<'PY'
import os, sys
from video_vs_mpv import run_key_values, stop_processes_with_home
ours, seconds, name = sys.argv[1:]
try:
    values, _ = run_key_values(["dbus-run-session", "--", ours, "--seed-user", "images", seconds], float(seconds) * 2 + 180,
                               prefix="result: ")
finally:
    stop_processes_with_home(os.environ["HOME"])
print(f"{name} {values['discover_rss_mb']} {values['rss_mb']}")
PY
}

ordinary="$(run ordinary "")"
huge="$(run huge "$work/huge.heic")"
python3 - "$ordinary" "$huge" "$seconds" <<'PY'
import sys
rows = [line.split() for line in sys.argv[1:3]]
seconds = sys.argv[3]
print(f"peak RSS of the application (MiB), {seconds} s on Discover, then {seconds} s on Browse")
print(f"{'thumbnails':<28}{'after Discover':>16}{'after Browse':>14}")
for name, discover, browse in rows:
    label = "ordinary (demo catalog)" if name == "ordinary" else "16000 x 16000 HEIC"
    print(f"{label:<28}{float(discover):>16.1f}{float(browse):>14.1f}")
(_, d0, b0), (_, d1, b1) = rows
print(f"ratio huge / ordinary: Discover {float(d1) / float(d0):.2f}, Browse {float(b1) / float(b0):.2f} (target at most 1.2)")
PY
