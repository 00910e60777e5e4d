#!/bin/sh
# The atmospheric hero page scrolled for 5 s against the same page with the flat atmosphere
# (LUMAVEIL_DISCOVER_PERF_MODE=flatAtmosphere), in three rounds of alternating order with the frame
# times pooled: p50/p95 frame times, the p95 ratio (target ≤ 1.25) and the blur jobs started while
# scrolling (target 0).
#   bench/hero-scroll.sh [build dir] [--rounds R] [--seconds N]   (default build/release)
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
cmake --build "$build" --target UIScrollBench >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/UIScrollBench" hero --seconds 5 "$@"
