#!/usr/bin/env bash
# Runs many conversions of one generated binary STL sphere, several at a
# time, each under a time limit, and reports every run that did not end in
# time with what its threads were doing (state, kernel wait channel and stack
# of each, and a gdb backtrace of every thread when gdb is there), before the
# run is killed. The runs share one temp folder, one documents folder (the
# settings and the debug dump log) and one registry file, all below the
# stress folder, so they contend for the same dated work folder, template
# and log as conversions started side by side do, and never touch the
# user's own folders.
#
#   bench/stress/convert_stress.sh [--runs N] [--jobs J] [--limit SECONDS]
#                                  [--triangles T] [--big] [--cpu-load C]
#                                  [--disk-load D] [--build DIR] [--keep]
#
# --runs N        conversions in all (default 2000; with --big, 300 one at a
#                 time and then 300 side by side)
# --jobs J        conversions at a time (default 6)
# --limit S       seconds a conversion may take before it counts as stuck (default 60)
# --triangles T   triangles of the sphere (default 4000: enough blocks that the
#                 parallel stages start their helper threads)
# --big           the big case: a sphere of a million triangles, as binary STL
#                 and as ASCII PLY in turn, whose lists take, cut, move and
#                 give back big blocks; N runs one at a time, as a user
#                 converts model after model, then N runs J at a time
# --cpu-load C    C busy loops run beside the conversions (default 0)
# --disk-load D   D writers of 256 MiB files with fsync run beside them (default 0)
# --build DIR     the build folder whose meshpage runs (default build; configured
#                 as RelWithDebInfo and built when it has no meshpage)
# --keep          keeps the outputs (by default the work folder is emptied
#                 every few hundred runs, and with --big each run's output
#                 goes as soon as it is written, so a long run does not fill
#                 the disk)
#
# Prints a line per 200 runs (20 with --big) and a summary; exits 1 when a run
# was stuck or failed, or when a page was rescued: every run has a folder of
# its own, so a page that was there before its run's own (two runs in one
# folder) is a fault. The report of a stuck run is <build>/stress/stuck-<run>.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)

runs= jobs=6 limit=60 triangles=4000 big=0 cpu_load=0 disk_load=0 build=build keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --big) big=1 triangles=1000000 ;;
    --jobs) jobs=$2; shift ;;
    --limit) limit=$2; shift ;;
    --triangles) triangles=$2; shift ;;
    --cpu-load) cpu_load=$2; shift ;;
    --disk-load) disk_load=$2; shift ;;
    --build) build=$2; shift ;;
    --keep) keep=1 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$build" in /*) ;; *) build=$top/$build ;; esac
every=200
if [ "$big" = 1 ]; then
  runs=${runs:-300}
  every=20
fi
runs=${runs:-2000}

meshpage=$build/meshpage/app/meshpage
if [ ! -x "$meshpage" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target meshpage >/dev/null
fi

work=$build/stress
rm -rf "$work"
mkdir -p "$work/runs"
export TMPDIR=$work/tmp TARNWELL_COMMON_DOCUMENTS=$work/docs TARNWELL_REGISTRY_FILE=$work/registry.reg
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export TARNWELL_OPENER=true
mkdir -p "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS" "$HOME"
chmod 700 "$TMPDIR" "$TARNWELL_COMMON_DOCUMENTS"

# A closed UV sphere of about `triangles` facets as binary STL and, with
# --big, as ASCII PLY too (vertices shared by index): the big runs convert the
# two in turn.
stl=$work/sphere.stl ply=
[ "$big" = 1 ] && ply=$work/sphere.ply
perl -e '
  my ($want, $stl, $ply) = @ARGV; my $pi = atan2(1, 1) * 4;
  my $slices = int(sqrt($want / 2)) || 3; my $rings = int($want / (2 * $slices)) || 2;
  sub at { my ($r, $s) = @_; my $t = $pi * $r / $rings; my $p = 2 * $pi * $s / $slices;
           return (sin($t) * cos($p), sin($t) * sin($p), cos($t)); }
  open(my $out, ">", $stl) or die "$stl: $!";
  binmode $out;
  print $out "stress sphere" . (" " x 67), pack("V", 2 * $rings * $slices);
  for my $r (0 .. $rings - 1) { for my $s (0 .. $slices - 1) {
    print $out pack("f<3", 0, 0, 0), pack("f<9", at($r, $s), at($r + 1, $s), at($r + 1, $s + 1)), pack("v", 0);
    print $out pack("f<3", 0, 0, 0), pack("f<9", at($r, $s), at($r + 1, $s + 1), at($r, $s + 1)), pack("v", 0);
  } }
  close $out or die "$stl: $!";
  exit 0 unless $ply;
  open($out, ">", $ply) or die "$ply: $!";
  printf $out "ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\n" .
              "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n",
              ($rings + 1) * $slices, 2 * $rings * $slices;
  for my $r (0 .. $rings) { printf $out "%.6f %.6f %.6f\n", at($r, $_) for 0 .. $slices - 1; }
  for my $r (0 .. $rings - 1) { for my $s (0 .. $slices - 1) {
    my ($a, $b) = ($r * $slices + $s, ($r + 1) * $slices + $s);
    my ($c, $d) = (($r + 1) * $slices + ($s + 1) % $slices, $r * $slices + ($s + 1) % $slices);
    print $out "3 $a $b $c\n3 $a $c $d\n";
  } }
  close $out or die "$ply: $!";
' "$triangles" "$stl" "$ply"
printf '%s\n' "$stl" >"$work/answers.txt"
if [ "$big" = 1 ]; then
  printf '%s\n' "$ply" >"$work/answers-ply.txt"
  # A big run writes some 150 MB: the program it opens its output folder
  # with removes that folder at once, or the runs of a minute fill the disk.
  cat >"$work/remove_output.sh" <<'EOS'
#!/bin/sh
case "$1" in "$TMPDIR"/Tarnwell.tmp/*) [ -f "$1/sphere.html" ] && rm -rf -- "$1" ;; esac
exit 0
EOS
  chmod +x "$work/remove_output.sh"
  [ "$keep" = 1 ] || export TARNWELL_OPENER=$work/remove_output.sh
fi

# Background load, ended by its process ids when the script ends.
load_pids=()
stop_load() {
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -f "$work"/load.*
}
trap stop_load EXIT
for ((c = 0; c < cpu_load; ++c)); do
  (while :; do :; done) &
  load_pids+=($!)
done
for ((d = 0; d < disk_load; ++d)); do
  (while :; do dd if=/dev/zero of="$work/load.$d" bs=1M count=256 conv=fsync status=none; done) &
  load_pids+=($!)
done

# What a stuck process and its threads are doing.
report_stuck() {
  local pid=$1 run=$2 out=$work/stuck-$2.txt
  {
    echo "run $run, process $pid, still running after ${limit}s ($(date '+%F %T'))"
    ps -o pid,stat,wchan:32,time,etime,cmd -p "$pid" || true
    grep -E '^(State|Threads|voluntary|nonvoluntary)' "/proc/$pid/status" || true
    for task in /proc/"$pid"/task/*; do
      echo "--- thread ${task##*/} $(cat "$task/comm" 2>/dev/null)" \
        "state $(awk '{print $3}' "$task/stat" 2>/dev/null)" \
        "wchan $(cat "$task/wchan" 2>/dev/null)" \
        "utime+stime ticks $(awk '{print $14 "+" $15}' "$task/stat" 2>/dev/null)"
      echo "syscall: $(cat "$task/syscall" 2>/dev/null)"
      cat "$task/stack" 2>/dev/null || true
    done
    echo "--- open files"
    ls -l "/proc/$pid/fd" 2>/dev/null || true
    if command -v gdb >/dev/null; then
      echo "--- gdb"
      gdb -p "$pid" -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' 2>&1 || true
    elif command -v eu-stack >/dev/null; then
      echo "--- eu-stack"
      eu-stack -p "$pid" 2>&1 || true
    fi
    case "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" in
      Z | "") echo "--- (it ended by itself while it was looked at: slow, not stuck)" ;;
    esac
    echo "--- its error stream"
    tr '\r' '\n' <"$work/runs/$run.err" | tail -n 20
  } >"$out" 2>&1
}

# One conversion: 0 done, 1 failed, 2 stuck (reported, then killed).
convert_once() {
  local run=$1 pid timer finished status=0
  local answers=$work/answers.txt
  [ "$big" = 1 ] && ((run % 2)) && answers=$work/answers-ply.txt
  "$meshpage" <"$answers" >/dev/null 2>"$work/runs/$run.err" &
  pid=$!
  sleep "$limit" &
  timer=$!
  wait -n -p finished "$pid" "$timer" || status=$?
  if [ "$finished" = "$timer" ]; then
    report_stuck "$pid" "$run"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 2
  fi
  kill "$timer" 2>/dev/null || true
  wait "$timer" 2>/dev/null || true
  if [ "$status" != 0 ] || grep -aq 'not written\|not copied\|meshpage:' "$work/runs/$run.err"; then
    echo "$status" >"$work/runs/$run.failed"
    return 1
  fi
  rm -f "$work/runs/$run.err"
}

# Runs first..first+count-1, jobs at a time.
worker() {
  local w=$1 first=$2 count=$3 jobs=$4 run
  for ((run = first + w; run < first + count; run += jobs)); do
    convert_once "$run" || true
    : >"$work/runs/$run.done"
  done
}

# One phase: count runs from first, jobs at a time, with progress lines and
# the outputs emptied now and then (never the dated folder a run may be
# writing into: only folders of finished seconds).
run_phase() {
  local label=$1 first=$2 count=$3 jobs=$4 w p alive done_runs reported=0
  local worker_pids=()
  echo "$label: $count conversions, $jobs at a time"
  for ((w = 0; w < jobs; ++w)); do
    worker "$w" "$first" "$count" "$jobs" &
    worker_pids+=($!)
  done
  while :; do
    alive=0
    for p in "${worker_pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    done_runs=$(($(find "$work/runs" -name '*.done' | wc -l) - first))
    if [ "$done_runs" -ge $((reported + every)) ] || [ "$alive" = 0 ]; then
      reported=$done_runs
      echo "$(date '+%T') $done_runs/$count runs, $(find "$work" -maxdepth 1 -name 'stuck-*' | wc -l) stuck," \
        "$(find "$work/runs" -name '*.failed' | wc -l) failed, load $(cut -d' ' -f1 /proc/loadavg)"
      if [ "$keep" = 0 ]; then
        find "$TMPDIR/Tarnwell.tmp" -mindepth 3 -maxdepth 3 -type d -mmin +1 -exec rm -rf {} + 2>/dev/null || true
      fi
    fi
    [ "$alive" = 1 ] || break
    sleep 2
  done
  for p in "${worker_pids[@]}"; do wait "$p" || true; done
}

start=$(date +%s)
if [ "$big" = 1 ]; then
  run_phase "one at a time" 0 "$runs" 1
  run_phase "side by side" "$runs" "$runs" "$jobs"
  total=$((2 * runs)) how="$runs one at a time and $runs $jobs at a time"
else
  run_phase "side by side" 0 "$runs" "$jobs"
  total=$runs how="$jobs at a time"
fi

elapsed=$(($(date +%s) - start))
stuck=$(find "$work" -maxdepth 1 -name 'stuck-*' | wc -l)
failed=$(find "$work/runs" -name '*.failed' | wc -l)
rescued=0
[ -d "$TMPDIR/Rescue" ] && rescued=$(find "$TMPDIR/Rescue" -name '*.html' | wc -l)
echo "$total conversions of $triangles triangles$([ "$big" = 1 ] && echo ' (STL and PLY in turn)'), $how, $cpu_load busy loops, $disk_load disk writers," \
  "${elapsed}s: $stuck stuck (limit ${limit}s), $failed failed, $rescued pages rescued (runs that shared a folder)"
for f in "$work"/stuck-*; do [ -e "$f" ] && echo "stuck: $f"; done
for f in "$work"/runs/*.failed; do [ -e "$f" ] && echo "failed: ${f%.failed}.err (status $(cat "$f"))"; done
[ "$stuck" = 0 ] && [ "$failed" = 0 ] && [ "$rescued" = 0 ]
