#!/bin/sh
# The Browse page scrolled through 50 pages of 60 cards under Xvfb, against a plain GridView of the same
# cards over the same data source's pages: peak live cards (target <= 1.2x), p95 frame interval (target
# <= 1.5x), resident memory reported.
#   bench/browse-scroll.sh [build dir]   (default build/release)
set -eu
build=${1:-build/release}
cmake --build "$build" --target BrowseBench >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/BrowseBench" scroll
fi
exec "$build/bench/BrowseBench" scroll
