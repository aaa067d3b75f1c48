#!/usr/bin/env bash
# Times Velkaro XML from process start to the first drawn preview of the sample, as a whole
# process under a virtual display, paired with a yardstick in the same run: the least a Qt
# Widgets program that shows one page does (bench/yardstick_widgets.cpp), each run starting the
# two one after the other. Prints the medians of RUNS runs (default 15), the program's peak
# memory, and the program's time as a multiple of the yardstick's.
# Usage: bench/startup_bench.sh [build/bin/velkaro-xml] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-15}"
yardstick="$(dirname "$program")/../bench/yardstick_widgets"
[ -x "$yardstick" ] || yardstick="$root/build/bench/yardstick_widgets"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/measure.sh" <<INNER
#!/usr/bin/env bash
export XDG_CONFIG_HOME="$work/config" VELKARO_QUIT_AFTER_FIRST_PAINT=1
micros() { echo \$(( \$(date +%s%N) / 1000 )); }
for _ in \$(seq "$runs"); do
  start=\$(micros)
  "$yardstick" 2>/dev/null
  middle=\$(micros)
  /usr/bin/time -f "%M" -o "$work/memory" "$program" "$root/assets/ejemplo-factura.xml" 2>/dev/null
  end=\$(micros)
  echo "\$(( end - middle )) \$(cat "$work/memory") \$(( middle - start ))" >> "$work/times"
done
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh"
median() { sort -n | awk -v n="$runs" '{ v[NR] = $1 } END { print v[int((n + 1) / 2)] }'; }
program_us=$(cut -d' ' -f1 "$work/times" | median)
yardstick_us=$(cut -d' ' -f3 "$work/times" | median)
peak_kib=$(cut -d' ' -f2 "$work/times" | sort -n | tail -1)
awk -v p="$program_us" -v y="$yardstick_us" -v m="$peak_kib" -v n="$runs" 'BEGIN {
  printf "velkaro-xml start to first preview: median %.0f ms over %d runs, peak memory %.1f MiB\n",
         p / 1000, n, m / 1024
  printf "Qt Widgets yardstick (one picture shown): median %.0f ms; velkaro-xml is %.1f times it\n",
         y / 1000, p / y }'
