#!/usr/bin/env bash
# The batch mode at work: for each N given (default 1000), writes N one-page invoices (half
# CFDI 3.2, half 4.0, 10 concepts each: bench/make_batch_inputs.sh), converts them to PDF in
# one run with -j JOBS (default 2) and prints invoices per second, milliseconds of work per
# invoice per worker, and the run's peak memory. The first run of each size warms the disk
# cache and is not counted; the figure is the median of RUNS runs (default 3). With ESTILO (an
# INI file with an [Estilo] group) the pages are drawn in that look (--estilo); the mean size of
# the 4.0 invoices' PDFs (the composed pages, which take the look) is printed too.
# Usage: bench/batch_bench.sh [N...]        environment: JOBS, RUNS, PROGRAM, BUILD, ESTILO
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
program="${PROGRAM:-$build/bin/velkaro-xml}"
jobs="${JOBS:-2}"
runs="${RUNS:-3}"
estilo=()
[ -z "${ESTILO:-}" ] || estilo=(--estilo "$ESTILO")
[ $# -gt 0 ] || set -- 1000
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for n in "$@"; do
  rm -rf "$work/in"
  bash "$root/bench/make_batch_inputs.sh" "$n" "$work/in" "$build"
  : > "$work/times"
  for run in $(seq 0 "$runs"); do
    rm -rf "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" \
      "$program" --pdf-dir "$work/out" -j "$jobs" "${estilo[@]}" "$work/in" 2>"$work/log" ||
      { cat "$work/log" >&2; exit 1; }
    written=$(find "$work/out" -name '*.pdf' | wc -l)
    [ "$written" -eq "$n" ] || { echo "sólo $written de $n PDF escritos" >&2; exit 1; }
    [ "$run" -eq 0 ] || cat "$work/time" >> "$work/times"
  done
  # The 4.0 invoices are the odd-numbered ones.
  bytes40=$(find "$work/out" -name 'factura-*[13579].pdf' -printf '%s\n' |
            awk '{ s += $1; c++ } END { printf "%.0f", c ? s / c : 0 }')
  sort -n "$work/times" | awk -v n="$n" -v jobs="$jobs" -v runs="$runs" -v b="$bytes40" '
    { t[NR] = $1; if ($2 > peak) peak = $2 }
    END {
      s = t[int((runs + 1) / 2)]
      printf "%6d facturas, -j %d: %.2f s, %.0f facturas/s, %.2f ms por factura y núcleo, " \
             "memoria máxima %.1f MiB, PDF de una 4.0: %d bytes\n", n, jobs, s, n / s,
             s * 1000 * jobs / n, peak / 1024, b
    }'
done
