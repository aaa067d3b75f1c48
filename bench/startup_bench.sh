#!/usr/bin/env bash
# Times Velkaro XML from process start to the first drawn preview of the sample, as a whole
# process under a virtual display and a session bus, paired with a yardstick in the same run:
# the least a Qt Widgets program that shows one page does (bench/yardstick_widgets.cpp), each
# run starting the two one after the other. Both report when their page was first drawn (see
# VELKARO_QUIT_AFTER_FIRST_PAINT) and then end. Prints the medians of RUNS runs (default 15) to
# the first drawn page and to the process's end, the program's peak memory, and the program's
# times as multiples of the yardstick's.
# Usage: bench/startup_bench.sh [build/bin/velkaro-xml] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-15}"
yardstick="$(dirname "$program")/../bench/yardstick_widgets"
[ -x "$yardstick" ] || yardstick="$root/build/bench/yardstick_widgets"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per run: the program's time to its page and to its end, its peak memory, and the
# yardstick's time to its page and to its end (microseconds, KiB). Both start through
# /usr/bin/time, which measures the program's memory, so that both pay for it alike, and each
# after a pause, on a quiet machine: the display server and the kernel still clearing up after
# the process before would slow whichever starts next.
cat > "$work/measure.sh" <<INNER
#!/usr/bin/env bash
export XDG_CONFIG_HOME="$work/config" VELKARO_QUIT_AFTER_FIRST_PAINT=1
micros() { echo \$(( \$(date +%s%N) / 1000 )); }
painted() { sed -n 's/^primera-pagina //p' "\$1" | head -1; }
for _ in \$(seq "$runs"); do
  sleep 0.2
  start=\$(micros)
  /usr/bin/time -f "%M" -o "$work/yardstick.memory" "$yardstick" 2> "$work/yardstick.err"
  ended=\$(micros)
  sleep 0.2
  middle=\$(micros)
  /usr/bin/time -f "%M" -o "$work/memory" "$program" "$root/assets/ejemplo-factura.xml" \
    2> "$work/program.err"
  end=\$(micros)
  echo "\$(( \$(painted "$work/program.err") - middle )) \$(( end - middle ))" \
       "\$(cat "$work/memory") \$(( \$(painted "$work/yardstick.err") - start ))" \
       "\$(( ended - start ))" >> "$work/times"
done
INNER
# As on a desktop, the two run with a session bus: without one, Qt's accessibility bridge, which
# the first toolbar wakes, has the D-Bus library try to start a bus.
if command -v dbus-run-session > /dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$work/measure.sh" \
    2> >(grep -v 'Failed to set fd limit' >&2)
else
  echo "(no dbus-run-session: timed without a session bus)" >&2
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh"
fi
median() { sort -n | awk -v n="$runs" '{ v[NR] = $1 } END { print v[int((n + 1) / 2)] }'; }
program_paint=$(cut -d' ' -f1 "$work/times" | median)
program_end=$(cut -d' ' -f2 "$work/times" | median)
peak_kib=$(cut -d' ' -f3 "$work/times" | sort -n | tail -1)
yardstick_paint=$(cut -d' ' -f4 "$work/times" | median)
yardstick_end=$(cut -d' ' -f5 "$work/times" | median)
awk -v pp="$program_paint" -v pe="$program_end" -v yp="$yardstick_paint" \
    -v ye="$yardstick_end" -v m="$peak_kib" -v n="$runs" 'BEGIN {
  printf "velkaro-xml start to first drawn page: median %.0f ms over %d runs (to its end %.0f ms), peak memory %.1f MiB\n",
         pp / 1000, n, pe / 1000, m / 1024
  printf "Qt Widgets yardstick (one picture shown): median %.0f ms to its page (to its end %.0f ms)\n",
         yp / 1000, ye / 1000
  printf "velkaro-xml is %.1f times the yardstick to the first drawn page (%.1f times to the end)\n",
         pp / yp, pe / ye }'
