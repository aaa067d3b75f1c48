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

for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -a -o "$work/times" \
    "$program" --pdf "$work/factura.pdf" "$input" 2>/dev/null
done
sort -n "$work/times" | awk -v n="$runs" '
  { t[NR] = $1; if ($2 > peak) peak = $2 }
  END { printf "velkaro-xml --pdf: median %.0f ms over %d runs, peak memory %.1f MiB\n",
               t[int((n + 1) / 2)] * 1000, n, peak / 1024 }'
