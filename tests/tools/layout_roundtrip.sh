#!/usr/bin/env bash
# The layout tool reads back what it wrote: encode, decode, encode gives the same bytes.
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf 'Velkaro\nfrmFactura\nPrnBackImage = fondo.png\n\nAñoSize=8.25\nFacNumX=1440\n' > "$work/claro.txt"
"$tool" encode "$work/claro.txt" "$work/uno.vkp"
"$tool" decode "$work/uno.vkp" > "$work/claro2.txt"
cmp "$work/claro.txt" "$work/claro2.txt"
"$tool" encode "$work/claro2.txt" "$work/dos.vkp"
cmp "$work/uno.vkp" "$work/dos.vkp"

# Every stored line is twice its plain line, hexadecimal and spaces, ended by CR LF.
[ "$(head -c 14 "$work/uno.vkp")" = "2710 91F1B13 3" ] || { echo "unexpected first line"; exit 1; }
[ "$(wc -l < "$work/uno.vkp")" = 6 ]
if LC_ALL=C grep -q -v $'^[0-9A-F ]*\r$' "$work/uno.vkp"; then echo "not hexadecimal"; exit 1; fi

# A character outside Windows-1252 is refused, and nothing is written.
printf 'Velkaro\nfrmFactura\nFacNumX=✓\n' > "$work/malo.txt"
if "$tool" encode "$work/malo.txt" "$work/malo.vkp" 2> "$work/err.txt"; then exit 1; fi
grep -q "línea 3" "$work/err.txt"
[ ! -e "$work/malo.vkp" ]

"$tool" --help | grep -q "velkaro-layout decode"
echo "layout round trip: ok"
