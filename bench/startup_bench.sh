#!/usr/bin/env bash
# Times Velkaro XML from process start to the first drawn preview of the sample, as a whole
# process under a virtual display: median wall time and peak memory over RUNS runs.
# Usage: bench/startup_bench.sh [build/bin/velkaro-xml] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-15}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/measure.sh" <<INNER
#!/usr/bin/env bash
export XDG_CONFIG_HOME="$work/config" VELKARO_QUIT_AFTER_FIRST_PAINT=1
for _ in \$(seq "$runs"); do
  /usr/bin/time -f "%e %M" -a -o "$work/times" "$program" "$root/assets/ejemplo-factura.xml" 2>/dev/null
done
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh"
sort -n "$work/times" | awk -v n="$runs" '
  { t[NR] = $1; if ($2 > peak) peak = $2 }
  END { printf "velkaro-xml start to first preview: median %.0f ms over %d runs, peak memory %.1f MiB\n",
               t[int((n + 1) / 2)] * 1000, n, peak / 1024 }'
