#!/usr/bin/env bash
# Times `velkaro-xml --pdf` of one CFDI 3.3/4.0 as a whole process against the best open
# converter of the same kind (@nodecfdi/cfdi-to-pdf on Node.js), each run starting the two one
# after the other, so a noisy machine moves both. Prints the medians of RUNS runs (default 11)
# and how many times faster Velkaro XML is. The converter is installed with npm the first time
# into PEER_DIR (default ~/.cache/velkaro-bench/peer); it draws with the Liberation fonts.
# Usage: bench/peer_bench.sh [build/bin/velkaro-xml] [RUNS] [INPUT.xml]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/bin/velkaro-xml}"
runs="${2:-11}"
input="${3:-$root/../shared/corpus/cfdi40-real-cfdiutils.xml}"
peer="${PEER_DIR:-$HOME/.cache/velkaro-bench/peer}"
[ -f "$input" ] || { echo "no such invoice: $input" >&2; exit 2; }
command -v node >/dev/null || { echo "Node.js is needed for the peer" >&2; exit 2; }

if [ ! -f "$peer/peer.mjs" ]; then
  mkdir -p "$peer"
  (cd "$peer" && npm init -y >/dev/null &&
     npm install --silent @nodecfdi/cfdi-to-pdf@1.6.0 pdfmake@0.2 @xmldom/xmldom >/dev/null)
  cat > "$peer/peer.mjs" <<'JS'
import { installPdfMake, GenericCfdiTranslator, PdfMakerBuilder, CfdiData } from '@nodecfdi/cfdi-to-pdf';
import { XmlNodeUtils, install } from '@nodecfdi/cfdiutils-common';
import { DOMImplementation, XMLSerializer, DOMParser } from '@xmldom/xmldom';
import PdfPrinter from 'pdfmake';
import { readFileSync } from 'fs';
const fonts = '/usr/share/fonts/truetype/liberation/LiberationSans-';
install(new DOMParser(), new XMLSerializer(), new DOMImplementation());
installPdfMake(new PdfPrinter({ Roboto: { normal: fonts + 'Regular.ttf', bold: fonts + 'Bold.ttf',
  italics: fonts + 'Italic.ttf', bolditalics: fonts + 'BoldItalic.ttf' } }));
const xml = readFileSync(process.argv[2]).toString().replace(/^\uFEFF/, '');
const data = new CfdiData(XmlNodeUtils.nodeFromXmlString(xml), null, null);
await new PdfMakerBuilder(new GenericCfdiTranslator()).build(data, process.argv[3]);
JS
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
micros() { echo $(( $(date +%s%N) / 1000 )); }
for _ in $(seq "$runs"); do
  start=$(micros)
  node "$peer/peer.mjs" "$input" "$work/peer.pdf"
  middle=$(micros)
  "$program" --pdf "$work/velkaro.pdf" "$input" 2>/dev/null
  end=$(micros)
  echo "$(( end - middle )) $(( middle - start ))" >> "$work/times"
done
[ -s "$work/peer.pdf" ] && [ -s "$work/velkaro.pdf" ] || { echo "a PDF was not written" >&2; exit 1; }
median() { sort -n | awk -v n="$runs" '{ v[NR] = $1 } END { print v[int((n + 1) / 2)] }'; }
ours=$(cut -d' ' -f1 "$work/times" | median)
theirs=$(cut -d' ' -f2 "$work/times" | median)
awk -v o="$ours" -v t="$theirs" -v n="$runs" -v f="$(basename "$input")" 'BEGIN {
  printf "%s, median of %d paired runs: velkaro-xml --pdf %.1f ms, @nodecfdi/cfdi-to-pdf %.1f ms\n", f, n, o / 1000, t / 1000
  printf "velkaro-xml is %.1f times faster\n", t / o }'
