#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs them.
#   scripts/fuzz.sh                  every target for 60 seconds
#   scripts/fuzz.sh stl 600          one target for ten minutes
#   scripts/fuzz.sh stl,obj 600      the targets named, comma-separated
#   scripts/fuzz.sh all 20           every target for 20 seconds (what CI runs)
# Environment:
#   FUZZ_JOBS=n      targets run at the same time (default 1)
#   FUZZ_BUILD_JOBS=n  parallel compile jobs (default: Ninja's choice)
#   FUZZ_ARGS="..."  more libFuzzer options for every target (e.g. -fork=2)
# Each target starts from its corpus in build-fuzz/corpus/<target>/ (new entries
# are kept there, never committed) and the seeds in fuzz/seeds/<source>/ (read
# only), with fuzz/<source>.dict when there is one. Its output goes to
# build-fuzz/logs/<target>.log and its findings to build-fuzz/findings/<target>/;
# any finding makes the script fail. To replay or shrink a finding:
#   build-fuzz/fuzz/fuzz_<target> <file>
#   build-fuzz/fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 <file>
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

which=${1:-all}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-1}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets ${FUZZ_BUILD_JOBS:+-j "$FUZZ_BUILD_JOBS"}

targets=()
while read -r name source; do
  [ -n "$name" ] || continue
  if [ "$which" = all ] || [[ ",$which," == *",$name,"* ]]; then targets+=("$name $source"); fi
done <"$build/fuzz_targets.txt"
if ((${#targets[@]} == 0)); then
  echo "fuzz: no target '$which'; there are: $(cut -d' ' -f1 "$build/fuzz_targets.txt" | tr '\n' ' ')" >&2
  exit 2
fi

# The targets write their files into private folders below this one (memory
# when /dev/shm is there: file churn on a disk is slow).
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=$PWD/$build
tmp=$(mktemp -d "$base/tw-fuzz.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$build/logs"
touch "$tmp/start"

root=$PWD
run_one() {
  local name=$1 source=$2
  local corpus=$root/$build/corpus/$name findings=$root/$build/findings/$name
  mkdir -p "$corpus" "$findings"
  # An input that runs 25 s is a hang (generous: the machine may be shared).
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$findings/")
  [ -f "fuzz/$source.dict" ] && args+=(-dict="$root/fuzz/$source.dict")
  local dirs=("$corpus")
  [ -d "fuzz/seeds/$source" ] && dirs+=("$root/fuzz/seeds/$source")
  # Started in an empty folder: relative names in an input find nothing of ours.
  # The home, XDG and TARNWELL_* folders lie below it too, as the tests' do,
  # so what a target writes never reaches the user's real folders.
  local area=$tmp/$name
  mkdir -p "$area/home" "$area/run" "$area/docs"
  # shellcheck disable=SC2086  # FUZZ_ARGS holds several options
  (cd "$area" && HOME=$area/home XDG_CONFIG_HOME=$area/home/.config XDG_DATA_HOME=$area/home/.local/share \
    XDG_CACHE_HOME=$area/home/.cache XDG_STATE_HOME=$area/home/.local/state XDG_RUNTIME_DIR=$area/run \
    TARNWELL_COMMON_DOCUMENTS=$area/docs TARNWELL_REGISTRY_FILE=$area/registry.reg \
    TARNWELL_OPENER=$area/no-opener TMPDIR=$tmp \
    "$root/$build/fuzz/fuzz_$name" "${args[@]}" ${FUZZ_ARGS:-} "${dirs[@]}" \
    >"$root/$build/logs/$name.log" 2>&1) || true
}

for t in "${targets[@]}"; do
  # shellcheck disable=SC2086  # "<name> <source>"
  run_one $t &
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
done
wait

failed=0
printf '%-18s %12s %9s %9s %10s  %s\n' target executions exec/s coverage features findings
for t in "${targets[@]}"; do
  name=${t%% *}
  log=$build/logs/$name.log
  # The last status line: "#<runs> ... cov: <edges> ft: <features> ... exec/s: <n>".
  line=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$line")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$line")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$line")
  rate=$(sed -nE 's/.*exec\/s:? ([0-9]+).*/\1/p' <<<"$line")
  found=$(find "$build/findings/$name" -type f -newer "$tmp/start" | sort)
  report=none
  if [ -n "$found" ]; then
    report="FOUND (see $log): $(tr '\n' ' ' <<<"$found")"
  elif ! grep -qE '^Done [0-9]+ runs|^INFO: fuzzed for' "$log"; then
    report="did not finish (see $log)"
  fi
  if [ "$report" != none ]; then
    failed=1
    grep -m1 -E 'ERROR|broken promise|runtime error|No such file' "$log" | sed 's/^/    /' >&2 || true
  fi
  printf '%-18s %12s %9s %9s %10s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$report"
done
echo "fuzz: ${#targets[@]} targets, ${SECONDS} s with the build"
exit $failed
