#!/usr/bin/env bash
# The Bandeja over N one-page invoices (default 10000; half CFDI 3.2, half 4.0:
# bench/make_batch_inputs.sh): the list read whole with every seal checked, its first rows,
# sorting and searching (bench/bandeja_bench.cpp), and the run's peak memory.
# Usage: bench/bandeja_bench.sh [N]        environment: BUILD
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
n="${1:-10000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$root/bench/make_batch_inputs.sh" "$n" "$work/in" "$build"
cat "$work"/in/* > /dev/null # the disk cache warm, as a folder just downloaded is
VELKARO_BANDEJA_CARPETA="$work/in" /usr/bin/time -f "memoria máxima %M KiB" \
  "$build/bench/bandeja_bench" --benchmark_min_time=0.2
