#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a fixed number of executions, starting from the inputs in fuzz/corpus/.
# Usage: fuzz/run.sh [runs per target, default 1000000] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(schedule_line settings_file schedule_file memo_file schedule_loader)

"$root/scripts/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVUDOR_FUZZ=ON >/dev/null
cmake --build "$root/build-fuzz" -j 2

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  work="$root/fuzz-out/$t"
  mkdir -p "$work"
  cp -n "$root/fuzz/corpus/$t/"* "$work/" 2>/dev/null || true
  echo "== fuzz_$t: $runs runs"
  (cd "$work" && "$root/build-fuzz/fuzz/fuzz_$t" -runs="$runs" -max_len=4096 -print_final_stats=1 . > "$work.log" 2>&1) || status=$?
  # The coverage reached (edges "cov", features "ft") and the final statistics.
  grep -E "DONE|INITED" "$work.log" | tail -n 2
  grep -E "^stat::|ERROR|SUMMARY" "$work.log"
  [ "${status:-0}" -eq 0 ] || { echo "fuzz_$t failed: see $work.log"; exit 1; }
done
