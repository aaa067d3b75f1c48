#!/usr/bin/env bash
# Time and peak memory of velkaro-xml on hostile inputs, each generated here (nothing is
# stored): one line per case with its exit status, wall time and peak resident memory.
# Usage: bench/hostile_bench.sh [build/bin/velkaro-xml]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

stamp='<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" version="1.0" UUID="U"/></cfdi:Complemento>'
head32='<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" version="3.2" total="1">'

# invoice32 FILE NAME: a stamped 3.2 invoice whose issuer is named NAME (read from stdin).
invoice32() {
  { printf '%s<cfdi:Emisor rfc="E" nombre="' "$head32"; cat; printf '"/>%s</cfdi:Comprobante>' "$stamp"; } > "$1"
}

python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
def write(name, text):
    with open(f"{w}/{name}", "w", encoding="utf-8") as f:
        f.write(text)
write("zwsp100k.txt", "W" * 200 + "\u200b" * 100_000)
write("zwsp300k.txt", "W" * 200 + "\u200b" * 300_000)
write("zwsp1m.txt", "W" * 200 + "\u200b" * 1_000_000)
write("emoji10mb.txt", "\U0001F600" * 2_500_000)
write("comment30mb.xml", "<a><!--" + "x" * 30_000_000 + "--></a>")
write("tags25mb.xml", "<a>" + "<a/>" * 6_000_000 + "</a>")
conceptos = "".join(f'<cfdi:Concepto cantidad="1" descripcion="L{i}" valorUnitario="1" importe="1"/>' for i in range(200_000))
write("conceptos200k.xml", '<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" version="3.2" total="1"><cfdi:Conceptos>' + conceptos + '</cfdi:Conceptos><cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" version="1.0" UUID="U"/></cfdi:Complemento></cfdi:Comprobante>')
PY
for t in zwsp100k zwsp300k zwsp1m emoji10mb; do invoice32 "$work/$t.xml" < "$work/$t.txt"; done
if [ -x "$root/build/bench/make_cfdi40_sample" ]; then
  "$root/build/bench/make_cfdi40_sample" 20000 "$work/cfdi40-20k.xml"
fi

run() { # NAME ARGS...
  local name="$1"; shift
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$program" "$@" >/dev/null 2>"$work/err" || status=$?
  read -r secs kb < <(tail -1 "$work/time")
  awk -v n="$name" -v st="$status" -v s="$secs" -v k="$kb" \
    'BEGIN { printf "%-28s exit %-3s %7.2f s %8.1f MiB\n", n, st, s, k / 1024 }'
}

run "zwsp 100k --pdf" --pdf "$work/o.pdf" "$work/zwsp100k.xml"
run "zwsp 300k --pdf" --pdf "$work/o.pdf" "$work/zwsp300k.xml"
run "zwsp 1M --pdf" --pdf "$work/o.pdf" "$work/zwsp1m.xml"
run "emoji 10 MB --pdf" --pdf "$work/o.pdf" "$work/emoji10mb.xml"
run "comment 30 MB --json" --json "$work/o.json" "$work/comment30mb.xml"
run "25 MB of <a/> --json" --json "$work/o.json" "$work/tags25mb.xml"
run "200k concepts 3.2 --pdf" --pdf "$work/o.pdf" "$work/conceptos200k.xml"
run "200k concepts 3.2 --json" --json "$work/o.json" "$work/conceptos200k.xml"
[ -f "$work/cfdi40-20k.xml" ] && run "4.0 20k concepts --pdf" --pdf "$work/o.pdf" "$work/cfdi40-20k.xml"
run "sample --png --dpi 800" --png "$work/o.png" --dpi 800 "$root/assets/ejemplo-factura.xml"
