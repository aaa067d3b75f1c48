#!/usr/bin/env bash
# Times `velkaro-xml --pdf` of an invoice (the bundled sample unless INPUT is given) as a
# whole process, cold each run: median wall time and peak memory over RUNS runs (default 15).
# Usage: bench/export_bench.sh [build/bin/velkaro-xml] [RUNS] [INPUT.xml]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-15}"
input="${3:-$root/assets/ejemplo-factura.xml}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Wall time to the microsecond around each run (time(1) gives hundredths of a second only),
# peak memory from time(1).
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/memory" \
    "$program" --pdf "$work/factura.pdf" "$input" 2>/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat "$work/memory")" >> "$work/times"
done
sort -n "$work/times" | awk -v n="$runs" '
  { t[NR] = $1; if ($2 > peak) peak = $2 }
  END { printf "velkaro-xml --pdf: median %.1f ms over %d runs, peak memory %.1f MiB\n",
               t[int((n + 1) / 2)] / 1000, n, peak / 1024 }'
