#!/usr/bin/env bash
# Library page benchmark over 5,000 stored lumaveils (one run):
#  - one insert until the page's items are republished, against the same query run directly on the
#    store's connection (target <= 1.2x);
#  - the page's grid scrolled end to end under Xvfb, against a plain GridView over the same model whose
#    delegates draw each item's thumbnail (asynchronous, cached, at the tile's size) and title; three
#    rounds in turn, the medians reported: peak live tiles (target <= 1.2x), p95 frame time (target
#    <= 1.15x), resident memory after the page (target <= 400 MB).
#   bench/library-5000.sh [build dir]     (default: build/release; ROWS and ROUNDS override; VIDEOS=1 gives
#   every row its video file, so no tile shows the download badge)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
bench="$build/bench/LibraryBench"
if [ ! -x "$bench" ]; then
  cmake --build "$build" -j3 --target LibraryBench >/dev/null
fi
args=(--rows "${ROWS:-5000}" --rounds "${ROUNDS:-3}")
if [ -n "${VIDEOS:-}" ]; then
  args+=(--videos)
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "${args[@]}"
fi
exec "$bench" "${args[@]}"
