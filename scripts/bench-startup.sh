#!/usr/bin/env bash
# Start-up time and memory of the program beside a bare GTK + WebKitGTK program that shows the
# same start page from a file, measured the same way in one X session:
#   time:   from starting the process until the start page's dark background (#0f172a) is on
#           the screen (tests/bench/startup_probe polls one pixel of the window);
#   memory: resident set of the process and all its descendants (the WebKit processes) two
#           seconds later.
# The program runs from a copy without the server folder beside it, so it stays on the start
# page. It frees port 127.0.0.1:3456 at start: do not run this beside a server you need.
#
#   scripts/bench-startup.sh [build-dir] [runs]     (default: build, 5 runs)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
program="$build/src/solvaren"
bare="$build/tests/bench/bare_webview/bare_webview"
probe="$build/tests/bench/startup_probe/startup_probe"
page="$root/config/pages/index.html"

for file in "$program" "$bare" "$probe"; do
  [ -x "$file" ] || {
    echo "missing $file (build the targets solvaren, bare_webview and startup_probe)" >&2
    exit 1
  }
done

# One X server for every run; the 1280x800 window is centred on a 1920x1080 screen.
if [ -z "${BENCH_STARTUP_IN_X:-}" ]; then
  export BENCH_STARTUP_IN_X=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$runs"
fi

# A pixel of the window's upper part, away from the spinner and the text.
probe_x=960
probe_y=300

descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null || true); do
    echo "$child"
    descendants "$child"
  done
}

# Resident memory in KiB of a process and its descendants.
tree_rss_kib() {
  local total=0 rss pid
  for pid in "$1" $(descendants "$1"); do
    rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)"
    total=$((total + ${rss:-0}))
  done
  echo "$total"
}

stop_tree() {
  local pids
  pids="$1 $(descendants "$1")"
  kill $pids 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL $pids 2>/dev/null || true
}

# Starts a program in its own temporary folder; prints "<ms to the start page> <KiB>".
measure() {
  local tmp pid ms kib
  tmp="$(mktemp -d)"
  read -r pid ms < <(TMPDIR="$tmp" SOLVAREN_REPORT_LOAD=1 \
    "$probe" "$probe_x" "$probe_y" 0f172a 30000 -- "$@" 2>"$tmp/stderr")
  if ! [[ "$ms" =~ ^[0-9]+$ ]]; then
    echo "$1: no start page ($ms):" >&2
    cat "$tmp/stderr" >&2
    stop_tree "$pid"
    exit 1
  fi
  sleep 2
  kib="$(tree_rss_kib "$pid")"
  stop_tree "$pid"
  rm -rf "$tmp"
  sleep 1  # the screen goes back to black before the next run
  echo "$ms $kib"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

app_dir="$(mktemp -d)"
trap 'rm -rf "$app_dir"' EXIT
cp "$program" "$app_dir/solvaren"

program_ms=() program_kib=() bare_ms=() bare_kib=()
for ((i = 1; i <= runs; i++)); do
  read -r ms kib < <(measure "$bare" "$page")
  bare_ms+=("$ms") bare_kib+=("$kib")
  echo "run $i: bare      ${ms} ms  $((kib / 1024)) MiB"
  read -r ms kib < <(measure "$app_dir/solvaren")
  program_ms+=("$ms") program_kib+=("$kib")
  echo "run $i: solvaren  ${ms} ms  $((kib / 1024)) MiB"
done

p_ms="$(printf '%s\n' "${program_ms[@]}" | median)"
b_ms="$(printf '%s\n' "${bare_ms[@]}" | median)"
p_kib="$(printf '%s\n' "${program_kib[@]}" | median)"
b_kib="$(printf '%s\n' "${bare_kib[@]}" | median)"
echo
echo "median of $runs runs        time to start page   memory (RSS incl. WebKit processes)"
printf 'bare GTK + WebKitGTK    %7d ms           %7d MiB\n' "$b_ms" "$((b_kib / 1024))"
printf 'solvaren                %7d ms           %7d MiB\n' "$p_ms" "$((p_kib / 1024))"
awk -v p="$p_ms" -v b="$b_ms" -v pk="$p_kib" -v bk="$b_kib" 'BEGIN {
  printf "solvaren / bare         %7.1f %%           %7.1f %%\n", 100 * p / b, 100 * pk / bk }'
