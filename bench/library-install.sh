#!/usr/bin/env bash
# Library install benchmark: a large video downloaded from the embedded record store and installed by
# CatalogManager::startDownload, against `cp` of the same file into Library/Assets.
#   bench/library-install.sh [build dir]     (default: build/release; SIZE_MB=500 changes the video size)
# Prints the bytes each wrote (kernel write accounting), their ratio (target <= 1.05) and the longest gap
# of a 1 ms main-thread timer during the download (target < 16 ms). Works in a temporary folder on the
# build tree's file system, removed afterwards (KEEP=1 keeps it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
bench="$build/bench/LibraryInstallBench"
if [ ! -x "$bench" ]; then
  cmake --build "$build" -j4 --target LibraryInstallBench >/dev/null
fi
work="$(mktemp -d "$build/library-install.XXXXXX")"
cleanup() { [ "${KEEP:-0}" = 1 ] && echo "kept $work" || rm -rf "$work"; }
trap cleanup EXIT
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  "$bench" --work "$work" --size-mb "${SIZE_MB:-500}"
