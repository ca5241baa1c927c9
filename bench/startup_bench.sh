#!/usr/bin/env bash
# Start-up to the first drawing, as whole processes on a private Xvfb, for four configurations run
# interleaved in every round (their order turns each round):
#   minimal  a Qt window with one label in the program's font (the floor of any such program)
#   empty    the program on an empty folder
#   month    the program on a folder holding only the shown month's 300 entries
#   full     the same 300 entries among 30000, with a 100 KB memo
# Each start is timed by bench/first_frame (an X client started before the launch: map, first
# drawing by X Damage, CPU time of all its threads, resident memory) and ended with SIGKILL, so no
# save runs.
# Prints each round's ratios, then the median and range of each figure and ratio.
# Usage: bench/startup_bench.sh [rounds, default 21]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-21}

"$root/scripts/install-deps.sh" xvfb libxcb-damage0-dev
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAVUDOR_BENCH=ON -DDAVUDOR_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j 2 --target davudor minimal_window first_frame >/dev/null

work=$(mktemp -d)
# A display no other server holds: the first free one from :90, whose lock file names our Xvfb.
display=
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "no free display between :90 and :140" >&2; exit 1; }
# -noreset: the server stays up when its last client goes, so starts never meet a resetting server.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
frame="$root/build-bench/bench/first_frame"
for i in $(seq 50); do "$frame" --probe 2>/dev/null && break; sleep 0.1; [ "$i" -lt 50 ] || { echo "Xvfb did not start" >&2; exit 1; }; done
# The server that answered is ours: its lock file holds our Xvfb's process number, and it runs.
kill -0 "$xvfb" 2>/dev/null && [ "$(tr -d ' ' < "/tmp/.X${display#:}-lock")" = "$xvfb" ] \
  || { echo "the display $display is not this run's Xvfb" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
mkdir -p "$work/empty" "$work/month" "$work/full"
year=$(date +%Y) month=$(date +%-m)
# The shown month (the current one): ten entries a day for 30 days, in both folders.
awk -v y="$year" -v m="$month" 'BEGIN {
  split("会議 第二会議室|歯医者 13時から|買い物: 牛乳、卵、パン|打ち合わせ(営業部と)|誕生日", t, "|");
  for (i = 0; i < 300; i++) printf "S %d,%d,%d,%d,%d,%d,%s\r\n", i % 2, y, m, 1 + int(i / 10), 8 + i % 10, (i * 7) % 60, t[i % 5 + 1]
}' > "$work/month/schedule.txt"
# 29700 more, three a day from 2001 on, never in the shown month; in time order with the month's.
awk -v y="$year" -v m="$month" 'BEGIN {
  split("会議 第二会議室|歯医者 13時から|買い物: 牛乳、卵、パン|打ち合わせ(営業部と)|誕生日", t, "|");
  n = 0;
  for (yy = 2001; n < 29700; yy++) for (mm = 1; mm <= 12 && n < 29700; mm++) {
    if (yy == y && mm == m) { while ((getline line < ARGV[1]) > 0) print line; continue }
    for (d = 1; d <= 28 && n < 29700; d++) for (k = 0; k < 3 && n < 29700; k++) {
      printf "S %d,%d,%d,%d,%d,%d,%s\r\n", n % 2, yy, mm, d, 9 + 4 * k, (n * 7) % 60, t[n % 5 + 1]; n++ }
  }
}' "$work/month/schedule.txt" > "$work/full/schedule.txt"
LC_ALL=C awk 'BEGIN { while (total < 102400) { line = sprintf("メモの%d行目: 覚えておくこと、やること。\r\n", i++); printf "%s", line; total += length(line) } }' > "$work/full/memo.txt"
grep -c '^S' "$work/full/schedule.txt" | grep -qx 30000 || { echo "the full folder does not hold 30000 entries" >&2; exit 1; }

program="$root/build-bench/libexec/davudor/Davudor"
minimal="$root/build-bench/bench/minimal_window"
configs=(minimal empty month full)
start() { # config -> "map_ms draw_ms cpu_ms rss_kb"
  # A fresh runtime folder for every start: no lock, socket or cache left by the one before.
  local runtime
  runtime=$(mktemp -d "$work/runtime.XXXXXX")
  chmod 700 "$runtime"
  case $1 in
    minimal) (cd "$work/empty" && XDG_RUNTIME_DIR=$runtime "$frame" 20 "$minimal") ;;
    *) (cd "$work/$1" && XDG_RUNTIME_DIR=$runtime "$frame" 20 "$program"); rm -f "$work/$1/vazizov.ini" ;;
  esac
  rm -rf "$runtime"
}
for c in "${configs[@]}"; do start "$c" >/dev/null; done # warm the caches once

results="$work/results"
: > "$results"
echo "round  full/month  full/empty  empty/minimal   (first drawing, ms: minimal empty month full)"
for r in $(seq "$rounds"); do
  declare -A draw=()
  for k in 0 1 2 3; do
    c=${configs[$(( (k + r) % 4 ))]}
    read -r map d cpu rss < <(start "$c")
    draw[$c]=$d
    echo "$r $c $map $d $cpu $rss" >> "$results"
  done
  awk -v r="$r" -v mi="${draw[minimal]}" -v e="${draw[empty]}" -v mo="${draw[month]}" -v f="${draw[full]}" \
    'BEGIN { printf "%5d  %10.3f  %10.3f  %13.3f   %.1f %.1f %.1f %.1f\n", r, f / mo, f / e, e / mi, mi, e, mo, f }'
done

echo
awk '
  function stats(name, values, n,   i, j, t, lo, hi, med) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
    med = n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    printf "  %-34s median %9.3f   range %9.3f .. %9.3f\n", name, med, values[1], values[n]
  }
  { map[$2, $1] = $3; draw[$2, $1] = $4; cpu[$2, $1] = $5; rss[$2, $1] = $6; if ($1 > rounds) rounds = $1 }
  END {
    split("minimal empty month full", cs, " ")
    print "per configuration:"
    for (k = 1; k <= 4; k++) {
      c = cs[k]
      for (r = 1; r <= rounds; r++) v[r] = draw[c, r]; stats(c " first drawing (ms)", v, rounds)
      for (r = 1; r <= rounds; r++) v[r] = draw[c, r] - map[c, r]; stats(c " map to first drawing (ms)", v, rounds)
      for (r = 1; r <= rounds; r++) v[r] = cpu[c, r]; stats(c " CPU (ms)", v, rounds)
      for (r = 1; r <= rounds; r++) v[r] = rss[c, r] / 1024; stats(c " RSS (MB)", v, rounds)
    }
    print "ratios of the first drawing, per round:"
    for (r = 1; r <= rounds; r++) v[r] = draw["full", r] / draw["month", r]; stats("full / month", v, rounds)
    for (r = 1; r <= rounds; r++) v[r] = draw["full", r] / draw["empty", r]; stats("full / empty", v, rounds)
    for (r = 1; r <= rounds; r++) v[r] = draw["empty", r] / draw["minimal", r]; stats("empty / minimal", v, rounds)
    print "resident memory at the first drawing, per round:"
    for (r = 1; r <= rounds; r++) v[r] = (rss["full", r] - rss["empty", r]) / 1024; stats("full - empty (MiB)", v, rounds)
  }' "$results"
