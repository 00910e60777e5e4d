#!/usr/bin/env bash
# Wallpaper diagnostics benchmark: collection plus zip of a report over two wallpaper roots (a ~5 MB
# aerial manifest and a ~1 MB store index each), against `zip -r` of the same system-root files, run
# in the same invocation.
#   bench/wallpaper-diagnostics.sh [build dir]     (default: build/release)
# Prints both times (best of 5) and their ratio (target <= 3), the bench's steps and CPU time, and
# for reference the time `zip -r` takes over our own report folder. Installs the Debian zip package when the
# zip command is missing. Works in a temporary folder removed afterwards (KEEP=1 keeps it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
bench="$build/bench/WallpaperDiagnosticsBench"
if [ ! -x "$bench" ]; then
  cmake --build "$build" -j4 --target WallpaperDiagnosticsBench >/dev/null
fi
if ! command -v zip >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq zip >/dev/null; else sudo apt-get install -y -qq zip >/dev/null; fi
fi
work="$(mktemp -d "$build/wallpaper-diagnostics.XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $work" || rm -rf "$work"; }
trap cleanup EXIT
runs=5
out="$("$bench" --work "$work" --runs "$runs")"
echo "$out" | grep -E "^((manifest|index|report|zip)_bytes|phase_|best_run|collect_zip_cpu)"
ours="$(echo "$out" | awk '/^collect_zip_ms/ {print $2}')"
root="$(echo "$out" | awk '/^system_root/ {print $2}')"
best=""
for _ in 1 2 3 4 5; do
  rm -f "$work/peer.zip"
  start=$(date +%s%N)
  (cd "$root" && zip -r -q "$work/peer.zip" .)
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
[ "$best" -lt 1 ] && best=1
# For comparison only: zip -r of our own report folder (41 MB: raw copies, XML forms and the JSON
# report, against the peer's 15 MB of store files).
same=""
for _ in 1 2 3; do
  rm -f "$work/same.zip"
  start=$(date +%s%N)
  (cd "$work/run-$((runs - 1))" && zip -r -q "$work/same.zip" wallpaper-diagnostics)
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$same" ] || [ "$ms" -lt "$same" ]; then same=$ms; fi
done
echo "collect+zip: ${ours} ms"
echo "zip -r (peer): ${best} ms"
echo "zip -r of our report folder (reference): ${same} ms"
awk -v a="$ours" -v b="$best" 'BEGIN { printf "ratio: %.2f (target <= 3.00)\n", a / b }'
