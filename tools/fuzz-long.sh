#!/usr/bin/env bash
# Long fuzz runs: each libFuzzer target (fuzz/) for RUNS executions in all,
# spread over JOBS processes, from its seed corpus and what earlier runs
# found. Prints the executions and the time each target took; a crash stops
# its process and leaves the input that caused it in build-fuzz/fuzz/.
# usage: [RUNS=10000000] [JOBS=1] [FUZZ_FLAGS=...] tools/fuzz-long.sh [TARGET...]
#   e.g. JOBS=2 FUZZ_FLAGS=-max_len=1024 tools/fuzz-long.sh fuzz_ircclient
# FUZZ_FLAGS go to libFuzzer as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-10000000}
jobs=${JOBS:-1}
read -r -a flags <<<"${FUZZ_FLAGS:-}"
# One process alone has no one else's finds to reload.
[ "$jobs" -gt 1 ] || flags+=(-reload=0)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_ircclient fuzz_words fuzz_numbertext fuzz_numberedit
  fuzz_settingsstore)
source tools/packages.sh
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_FUZZ=ON >/dev/null
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp
# Allocations keep only the frame that made them: Qt is built without frame
# pointers, so deeper stacks would be garbage, each one new to ASan's stack
# store, which then grows without end and slows every run down.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=1
status=0
for target in "${targets[@]}"; do
  corpus=${target#fuzz_}
  found=$root/build-fuzz/fuzz/found/$corpus
  logs=$root/build-fuzz/fuzz/logs/$target
  mkdir -p "$found" "$logs"
  rm -f "$logs"/fuzz-*.log
  start=$(date +%s)
  (cd "$logs" && "$root/build-fuzz/fuzz/$target" -runs=$((runs / jobs)) -jobs="$jobs" \
    -workers="$jobs" -timeout=10 -artifact_prefix="$root/build-fuzz/fuzz/" \
    -print_final_stats=1 "${flags[@]}" "$found" "$root/fuzz/corpus/$corpus" >/dev/null 2>&1) || true
  seconds=$(($(date +%s) - start))
  executed=$(cat "$logs"/fuzz-*.log | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  if grep -qE '^==[0-9]+==ERROR|deadly signal|^broken:|timeout after' "$logs"/fuzz-*.log; then
    echo "$target: FAULT after $executed executions in $seconds s; see $logs"
    status=1
  else
    echo "$target: $executed executions in $seconds s, clean"
  fi
done
exit $status
