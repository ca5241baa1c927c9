#!/usr/bin/env bash
# Start-up time as whole processes: from launch until the main window is visible on an X server
# (Xvfb, watched from outside with xdotool), for an empty folder, for a folder holding a
# 30000-entry schedule and a 100 KB memo, and for a minimal Qt Widgets program showing one empty
# window. Prints the median of each and the ratios.
# Usage: bench/startup_bench.sh [runs, default 15]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}

"$root/scripts/install-deps.sh" xvfb xdotool
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAVUDOR_BENCH=ON -DDAVUDOR_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j 2 --target davudor minimal_window >/dev/null

work=$(mktemp -d)
display=:$(( 90 + RANDOM % 9 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/empty" "$work/full"
# 30000 entries, three a day from 2001 on, with Japanese texts, and a memo of about 100 KB.
awk 'BEGIN {
  split("会議 第二会議室|歯医者 13時から|買い物: 牛乳、卵、パン|打ち合わせ(営業部と)|誕生日", t, "|");
  n = 0;
  for (y = 2001; n < 30000; y++) for (m = 1; m <= 12 && n < 30000; m++) for (d = 1; d <= 28 && n < 30000; d++)
    for (k = 0; k < 3 && n < 30000; k++) { printf "S %d,%d,%d,%d,%d,%d,%s\r\n", n % 2, y, m, d, 9 + 4 * k, (n * 7) % 60, t[n % 5 + 1]; n++ }
}' > "$work/full/schedule.txt"
# Whole lines only: a memo cut inside a character would not be valid text.
LC_ALL=C awk 'BEGIN { while (total < 102400) { line = sprintf("メモの%d行目: 覚えておくこと、やること。\r\n", i++); printf "%s", line; total += length(line) } }' > "$work/full/memo.txt"

# Milliseconds from launch until a visible window with the given name exists.
time_to_window() {
  local folder=$1 name=$2 program=$3
  local start end pid
  start=$(date +%s%N)
  (cd "$folder" && exec "$program") >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1; do :; done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -f "$folder/vazizov.ini" # the next run starts alike
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

measure() {
  local folder=$1 name=$2 program=$3
  time_to_window "$folder" "$name" "$program" >/dev/null # warm the caches
  for _ in $(seq "$runs"); do time_to_window "$folder" "$name" "$program"; done | median
}

program="$root/build-bench/libexec/davudor/Davudor"
minimal="$root/build-bench/bench/minimal_window"
# Killing the program skips its closing sequence, so the data files stay as they were.
m=$(measure "$work/empty" minimal "$minimal")
e=$(measure "$work/empty" Davudor "$program")
f=$(measure "$work/full" Davudor "$program")
echo "median of $runs runs, launch to visible window:"
echo "  minimal Qt Widgets window:          ${m} ms"
echo "  Davudor, empty folder:              ${e} ms"
echo "  Davudor, 30000 entries, 100 KB memo: ${f} ms"
awk -v m="$m" -v e="$e" -v f="$f" 'BEGIN {
  printf "  30000 entries / empty folder = %.2f\n", f / e;
  printf "  empty folder / minimal window = %.2f\n", e / m }'
