# The shared steps of the *-vs-mpv.sh benchmarks, which play one file in our program and then in the mpv
# command line on the same X server and compare CPU, memory and frames. Sourced by those scripts; the
# measuring itself is done in Python with video_vs_mpv.py beside this file (vvm_python makes it importable).

vvm_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# A temporary folder in $work, removed at exit.
vvm_begin() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
}

# vvm_clip OUT SIZE RATE SECONDS [ENCODER OPTION ...]: an HEVC Main10 test pattern made with ffmpeg.
vvm_clip() {
  local out="$1" size="$2" rate="$3" duration="$4"
  shift 4
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=$rate:duration=$duration" \
    -c:v libx265 "$@" -pix_fmt yuv420p10le -tag:v hvc1 -x265-params log-level=error "$out"
}

# vvm_display SCRIPT ARG ...: runs the script again under a virtual display when there is none.
vvm_display() {
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}

vvm_need_mpv() {
  command -v mpv >/dev/null || { echo "mpv is not installed (scripts/install-deps installs it)" >&2; exit 1; }
}

# vvm_python ARG ...: python3 running the script on standard input, with video_vs_mpv importable.
vvm_python() {
  PYTHONPATH="$vvm_lib${PYTHONPATH:+:$PYTHONPATH}" python3 - "$@"
}
