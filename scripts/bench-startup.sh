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
#   scripts/bench-startup.sh [--timeline] [build-dir] [runs]     (default: build, 5 runs)
#
# --timeline also shows where the time goes: each run is watched by a preloaded library
# (tests/bench/startup_timeline) that notes when the toolkit is ready, the window and the
# browser view are created, the engine's processes are launched, the set-up hook starts and
# pauses, the first page is committed and drawn; the table gives each step's median over the
# runs in ms since the process was started, beside the bare program's.
set -euo pipefail

timeline=0
if [ "${1:-}" = "--timeline" ]; then
  timeline=1
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
program="$build/src/solvaren"
bare="$build/tests/bench/bare_webview/bare_webview"
probe="$build/tests/bench/startup_probe/startup_probe"
watcher="$build/tests/bench/startup_timeline/libstartup_timeline.so"
page="$root/config/pages/index.html"

needed=("$program" "$bare" "$probe")
((timeline)) && needed+=("$watcher")
for file in "${needed[@]}"; do
  [ -f "$file" ] || {
    echo "missing $file (build the targets solvaren, bare_webview, startup_probe and" \
      "startup_timeline)" >&2
    exit 1
  }
done

# One X server for every run; the 1280x800 window is centred on a 1920x1080 screen.
if [ -z "${BENCH_STARTUP_IN_X:-}" ]; then
  export BENCH_STARTUP_IN_X=1
  options=()
  ((timeline)) && options+=(--timeline)
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "${options[@]}" "$build" "$runs"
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

# Starts a program in its own temporary folder; prints "<ms to the start page> <KiB>". With
# --timeline, the steps of the run go to the file named by $1 ("<ms> <step>" lines).
measure() {
  local steps="$1" tmp pid ms kib
  shift
  tmp="$(mktemp -d)"
  local watch=()
  ((timeline)) && watch=(LD_PRELOAD="$watcher" STARTUP_TIMELINE_OUT="$steps")
  read -r pid ms < <(env TMPDIR="$tmp" SOLVAREN_REPORT_LOAD=1 "${watch[@]}" \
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
  ((timeline)) && echo "$ms first paint on the screen" >>"$steps"
  sleep 1  # the screen goes back to black before the next run
  echo "$ms $kib"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/app" "$work/steps"
cp "$program" "$work/app/solvaren"
cp -r "$(dirname "$program")/oriel-extensions" "$work/app/"

program_ms=() program_kib=() bare_ms=() bare_kib=()
for ((i = 1; i <= runs; i++)); do
  read -r ms kib < <(measure "$work/steps/bare.$i" "$bare" "$page")
  bare_ms+=("$ms") bare_kib+=("$kib")
  echo "run $i: bare      ${ms} ms  $((kib / 1024)) MiB"
  read -r ms kib < <(measure "$work/steps/solvaren.$i" "$work/app/solvaren")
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
# The program's set-up hook pauses its main thread for 500 ms before the server starts.
awk -v p="$p_ms" -v b="$b_ms" -v pk="$p_kib" -v bk="$b_kib" 'BEGIN {
  printf "solvaren / bare         %7.1f %%           %7.1f %%\n", 100 * p / b, 100 * pk / bk
  printf "solvaren / (bare + 500 ms pause) %5.1f %%\n", 100 * p / (b + 500) }'

((timeline)) || exit 0

# Each step's median over the runs that reached it. A step's name ends before " (" (the
# committed address). The main loop's stalls (over 60 ms without turning) are summed up as
# the longest one of each run and their total.
summarise() {
  awk '
    / main loop blocked / {
      duration = $5; from = $8; sub(/\)$/, "", from)
      if (duration > longest[FILENAME]) { longest[FILENAME] = duration; since[FILENAME] = from }
      stalled[FILENAME] += duration
      next
    }
    {
      step = $0; sub(/^[0-9]+ /, "", step); sub(/ \(.*$/, "", step)
      if (!((FILENAME, step) in seen)) { seen[FILENAME, step] = 1; print step "\t" $1 }
    }
    END {
      for (run in longest) {
        print "longest main-loop stall: starts\t" since[run]
        print "longest main-loop stall: lasts (ms)\t" longest[run]
        print "main-loop stalls in all (ms)\t" stalled[run]
      }
    }' "$@" |
    sort -t $'\t' -k1,1 -k2,2n |
    awk -F '\t' '
      function flush() { if (step != "") print step "\t" v[int((n + 1) / 2)] "\t" n }
      $1 != step { flush(); step = $1; n = 0 }
      { v[++n] = $2 }
      END { flush() }'
}

summarise "$work"/steps/bare.* >"$work/bare.tsv"
summarise "$work"/steps/solvaren.* >"$work/solvaren.tsv"
echo
echo "start-up timeline: median ms since the process was started (runs that reached the step)"
printf '%-46s %12s %12s\n' "" "bare" "solvaren"
LC_ALL=C join -t $'\t' -a 1 -a 2 -e - -o 0,1.2,1.3,2.2,2.3 \
  <(LC_ALL=C sort -t $'\t' -k1,1 "$work/bare.tsv") <(LC_ALL=C sort -t $'\t' -k1,1 "$work/solvaren.tsv") |
  awk -F '\t' -v runs="$runs" '
    function cell(ms, n) { return ms == "-" ? "-" : (n == runs ? ms : ms " (" n ")") }
    { key = $4 == "-" ? $2 : $4; if ($1 ~ /main-loop stall/) key = 1e9 + NR
      printf "%s\t%-46s %12s %12s\n", key, $1, cell($2, $3), cell($4, $5) }' |
  sort -t $'\t' -k1,1n | cut -f 2-
