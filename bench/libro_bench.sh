#!/usr/bin/env bash
# The accountant's spreadsheet from the command line: for each N given (default 1000), writes N
# one-page invoices (half CFDI 3.2, half 4.0, 10 concepts each: bench/make_batch_inputs.sh),
# runs `velkaro-xml --xlsx` over them with -j JOBS (default 2), every seal checked, and prints
# invoices per second and the run's peak memory. The first run warms the disk cache and is not
# counted; the figure is the median of RUNS runs (default 3). The cost of the seal checks alone
# is measured by build/bench/libro_bench (with and without them, in one process).
# Usage: bench/libro_bench.sh [N...]        environment: JOBS, RUNS, PROGRAM, BUILD
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
program="${PROGRAM:-$build/bin/velkaro-xml}"
jobs="${JOBS:-2}"
runs="${RUNS:-3}"
[ $# -gt 0 ] || set -- 1000
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for n in "$@"; do
  rm -rf "$work/in"
  bash "$root/bench/make_batch_inputs.sh" "$n" "$work/in" "$build"
  : > "$work/times"
  for run in $(seq 0 "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" \
      "$program" --xlsx "$work/r.xlsx" --force -j "$jobs" "$work/in" 2>"$work/log" ||
      { cat "$work/log" >&2; exit 1; }
    grep -q "^Resumen: $n documentos · 0 errores" "$work/log" ||
      { cat "$work/log" >&2; exit 1; }
    [ "$run" -eq 0 ] || cat "$work/time" >> "$work/times"
  done
  sort -n "$work/times" | awk -v n="$n" -v jobs="$jobs" -v runs="$runs" '
    { t[NR] = $1; if ($2 > peak) peak = $2 }
    END {
      s = t[int((runs + 1) / 2)]
      printf "%6d facturas a --xlsx, -j %d: %.2f s, %.0f facturas/s, memoria máxima %.1f MiB\n", \
             n, jobs, s, n / s, peak / 1024
    }'
done
