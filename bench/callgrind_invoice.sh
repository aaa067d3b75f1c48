#!/usr/bin/env bash
# Instructions per invoice of bench/invoicepdf_bench, counted by callgrind: what the calls of
# invoiceToPdf inside the measured loops cost (the warm-up before each loop, and anything the
# loop does between invoices, are left out). One line per benchmark.
# Usage: bench/callgrind_invoice.sh [build/bench/invoicepdf_bench] [FILTER] [MIN_TIME]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bench/invoicepdf_bench}"
filter="${2:-.}"
min_time="${3:-0.5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

names="$("$program" --benchmark_list_tests=true --benchmark_filter="$filter" 2>/dev/null)"
for name in $names; do
  QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    --toggle-collect='*measuredInvoices*' "$program" --benchmark_filter="^$name\$" \
    --benchmark_min_time="$min_time" >/dev/null 2>"$work/log"
  # The calls of invoiceToPdf made inside the measured loops and their inclusive cost (the
  # line after a call's "calls=" line).
  awk -v name="$name" '
    cost { total += $2; cost = 0; next }
    /^(c?fn)=\([0-9]+\) / {
      id = $1; sub(/^c?fn=/, "", id); fn = $0; sub(/^c?fn=\([0-9]+\) /, "", fn); names[id] = fn
    }
    /^cfn=/ { id = $1; sub(/^cfn=/, "", id); target = names[id] ~ /invoiceToPdf/ }
    /^calls=/ { if (target) { split($1, c, "="); calls += c[2]; cost = 1 }; target = 0 }
    END {
      if (calls == 0) { printf "%s: no invoice measured\n", name; exit 1 }
      printf "%s: %.2f M instructions per invoice (%d invoices)\n", name, total / calls / 1e6, calls
    }' "$work/out"
done
