#!/usr/bin/env bash
# The Discover page of the application (a fresh user past the first-run flow, the demo catalog) in a
# 1280×800 window with its hero preview looping, against the mpv command line looping the same preview file
# in a window of the hero's size (--vo=gpu over X11 EGL, --hwdec=no, cropped to fill as the hero is), same
# X server, one after the other, and between them a bare Qt Quick window of 1280×800 showing only a
# VideoRenderItem with the same file at the hero's size and place (VideoViewBench render-item): CPU seconds
# over SECONDS from the first shown frame, peak RSS and frames shown, in ROUNDS rounds (3 by default), each
# figure the median of its rounds (targets: Discover at most 1.3 × the bare item, the bare item at most
# 1.3 × mpv). Then the same page minimised (target: under 2 % of a core), and with
# LUMAVEIL_DISCOVER_PERF_MODE=stressDiscoverShelves: the largest main-thread lag and the stalls of its
# summary lines (target: no stall of 250 ms or more). PLAY_ONLY=1 leaves out the minimised and stress runs.
# Usage: bench/discover-vs-mpv.sh BUILD_DIR [SECONDS]   (BUILD_DIR a Release tree; SECONDS 60 by default)
# Needs Debian's mpv package, ffmpeg (the demo media), dbus-run-session and python3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/video-vs-mpv.sh"
build="$(cd "${1:?build dir}" && pwd)"
seconds="${2:-60}"
vvm_display "$0" "$build" "$seconds"
vvm_need_mpv
ours="$build/libexec/lumaveil/DiscoverBench"
bare="$build/bench/VideoViewBench"
[ -x "$ours" ] || { echo "$ours has not been built (cmake --build $build --target DiscoverBench)" >&2; exit 1; }
[ -x "$bare" ] || { echo "$bare has not been built (cmake --build $build --target VideoViewBench)" >&2; exit 1; }
vvm_begin

# A user of its own: settings, store, caches and runtime folder in $work.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$(dirname "${BASH_SOURCE[0]}")/../scripts/seed-demo-catalog" "$build" >/dev/null

vvm_python "$ours" "$bare" "$seconds" "$work" "${ROUNDS:-3}" "${PLAY_ONLY:-0}" <<'PY'
import os, re, statistics, sys
from video_vs_mpv import mpv_from_first_frame, print_table, run_key_values, stop_processes_with_home
ours, bare, seconds, work, rounds, play_only = sys.argv[1:]
seconds, rounds = float(seconds), int(rounds)
app = ["dbus-run-session", "--", ours, "--seed-user"]

def run_app(mode, env=None):
    # The wallpaper agent the application started stays behind it: it is ended before the next run.
    try:
        return run_key_values(app + [mode, str(seconds)], seconds + 180, prefix="result: ", env=env)
    finally:
        stop_processes_with_home(os.environ["HOME"])

keys = ("cpu_s", "rss_mb", "frames")
runs = {"Discover": [], "item": [], "mpv": []}
window_frames = []
for round_index in range(rounds):
    values, _ = run_app("play")
    path, width, height = values["file"], int(values["width"]), int(values["height"])
    runs["Discover"].append({key: float(values[key]) for key in keys})
    window_frames.append(int(values["window_frames"]))
    item, _ = run_key_values([bare, path, str(width), str(height), str(seconds), f"{work}/bare.sock", "render-item"], seconds + 90,
                             prefix="result: ", env=dict(os.environ, VIDEO_VIEW_BENCH_FROM_FIRST_FRAME="1"))
    runs["item"].append({key: float(item[key]) for key in keys})
    runs["mpv"].append(mpv_from_first_frame(path, seconds, work, [f"--geometry={width}x{height}", "--panscan=1.0", "--vo=gpu",
                                                                  "--gpu-context=x11egl", "--hwdec=no"]))
    print(f"round {round_index + 1}: " + "  ".join(f"{name} cpu_s={run[-1]['cpu_s']:.2f} rss_mb={run[-1]['rss_mb']:.0f} "
                                                   f"frames={run[-1]['frames']:.0f}" for name, run in runs.items()), flush=True)
median = {name: {key: statistics.median(run[key] for run in results) for key in keys} for name, results in runs.items()}
rows = [("cpu_s", "CPU seconds"), ("rss_mb", "peak RSS (MiB)"), ("frames", "frames shown")]
title = f"file: {os.path.basename(path)}  window: 1280x800, hero {width}x{height}  software decoding  run: {seconds:.0f} s each, median of {rounds}"
print_table(title, "Discover", median, rows)
print_table("the bare render item (1280x800 window, item at the hero's size) against mpv", "item", median, rows)
def ratio(a, b, key):
    return median[a][key] / median[b][key] if median[b][key] else float("nan")
print(f"Discover / bare item: CPU {ratio('Discover', 'item', 'cpu_s'):.2f}, peak RSS {ratio('Discover', 'item', 'rss_mb'):.2f} (target at most 1.3)")
print(f"bare item / mpv: CPU {ratio('item', 'mpv', 'cpu_s'):.2f} (target at most 1.3)")
print(f"Discover / mpv: CPU {ratio('Discover', 'mpv', 'cpu_s'):.2f}; the window drew {statistics.median(window_frames):.0f} frames")
if play_only == "1":
    raise SystemExit(0)

minimised, _ = run_app("minimized")
share = float(minimised["cpu_s"]) / seconds * 100
print(f"minimised: {float(minimised['cpu_s']):.2f} CPU seconds in {seconds:.0f} s = {share:.2f} % of a core, "
      f"{minimised['frames']} preview frames, {minimised['window_frames']} window frames (target under 2 %)")

env = dict(os.environ, LUMAVEIL_DISCOVER_PERF_MODE="stressDiscoverShelves")
_, out = run_app("run", env)
summaries = [line for line in out.splitlines() if "[DiscoverPerfDiagnostics] summary:" in line]
if not summaries:
    raise SystemExit("the stress run printed no summary line")
def field(line, name):
    return float(re.search(rf"\b{name}=([0-9.]+)", line).group(1))
lag = max(field(line, "mainMaxLagMS") for line in summaries)
over250 = sum(int(field(line, "stallsOver250MS")) for line in summaries)
over1000 = sum(int(field(line, "stallsOver1000MS")) for line in summaries)
commands = sum(int(field(line, "stressCommands")) for line in summaries)
print(f"stressDiscoverShelves: {len(summaries)} summaries, {commands} stress commands, mainMaxLagMS {lag:.1f}, "
      f"stallsOver250MS {over250}, stallsOver1000MS {over1000} (target no stall of 250 ms or more)")
PY
