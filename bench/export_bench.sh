#!/usr/bin/env bash
# Times `velkaro-xml --pdf` of an invoice (the bundled sample unless INPUT is given) as a
# whole process, cold each run, paired with a yardstick in the same run: the least a Qt Core
# program that writes a file does (bench/yardstick_core.cpp). Each run starts the two one after
# the other, so a noisy machine moves both; the result is the medians of RUNS runs (default
# 15), the program's peak memory, and the program's time as a multiple of the yardstick's.
# Usage: bench/export_bench.sh [build/bin/velkaro-xml] [RUNS] [INPUT.xml]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-15}"
input="${3:-$root/assets/ejemplo-factura.xml}"
yardstick="$(dirname "$program")/../bench/yardstick_core"
[ -x "$yardstick" ] || yardstick="$root/build/bench/yardstick_core"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Wall time to the microsecond around each run (time(1) gives hundredths of a second only),
# peak memory from time(1).
micros() { echo $(( $(date +%s%N) / 1000 )); }
for _ in $(seq "$runs"); do
  start=$(micros)
  "$yardstick" "$work/vara.pdf"
  middle=$(micros)
  /usr/bin/time -f "%M" -o "$work/memory" \
    "$program" --pdf "$work/factura.pdf" "$input" 2>/dev/null
  end=$(micros)
  echo "$(( end - middle )) $(cat "$work/memory") $(( middle - start ))" >> "$work/times"
done
median() { sort -n | awk -v n="$runs" '{ v[NR] = $1 } END { print v[int((n + 1) / 2)] }'; }
program_us=$(cut -d' ' -f1 "$work/times" | median)
yardstick_us=$(cut -d' ' -f3 "$work/times" | median)
peak_kib=$(cut -d' ' -f2 "$work/times" | sort -n | tail -1)
awk -v p="$program_us" -v y="$yardstick_us" -v m="$peak_kib" -v n="$runs" 'BEGIN {
  printf "velkaro-xml --pdf: median %.1f ms over %d runs, peak memory %.1f MiB\n", p / 1000, n, m / 1024
  printf "Qt Core yardstick (start, write a file): median %.1f ms; velkaro-xml is %.1f times it\n",
         y / 1000, p / y }'
