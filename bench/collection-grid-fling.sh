#!/bin/sh
# A CollectionGrid of 10,000 tiles flung for 5 s against a GridView of the same delegates: p50/p95 frame
# times, the p95 ratio (target ≤ 1.2) and the most live delegates against the visible tiles (target ≤ 3×).
#   bench/collection-grid-fling.sh [build dir]   (default build/release)
set -eu
build=${1:-build/release}
cmake --build "$build" --target UIScrollBench >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/UIScrollBench" grid --seconds 5
