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
# Just under the size limit (16 MB) and at the node limit (150,000).
write("comment15mb.xml", "<a><!--" + "x" * 15_000_000 + "--></a>")
write("tags15mb.xml", "<a>" + "<a/>" * 3_700_000 + "</a>")
conceptos = "".join(f'<cfdi:Concepto cantidad="1" descripcion="L{i}" valorUnitario="1" importe="1"/>' for i in range(149_000))
write("conceptos149k.xml", '<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" version="3.2" total="1"><cfdi:Conceptos>' + conceptos + '</cfdi:Conceptos><cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" version="1.0" UUID="U"/></cfdi:Complemento></cfdi:Comprobante>')
PY
for t in zwsp100k zwsp300k zwsp1m emoji10mb; do invoice32 "$work/$t.xml" < "$work/$t.txt"; done
if [ -x "$root/build/bench/make_cfdi40_sample" ]; then
  "$root/build/bench/make_cfdi40_sample" 20000 "$work/cfdi40-20k.xml"
  "$root/build/bench/make_cfdi40_sample" 2900 "$work/cfdi40-3k.xml"
  # The same 4.0 with its concepts replaced: as many one-line concepts as fit in 16 MB (the
  # most rows a file within the limits can ask for), or an addenda of elements of a thousand
  # attributes each.
  python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
d = open(f"{w}/cfdi40-20k.xml", encoding="utf-8").read()
a = d.index("<cfdi:Conceptos>") + len("<cfdi:Conceptos>")
b = d.index("</cfdi:Conceptos>")
one = '<cfdi:Concepto ClaveProdServ="01010101" Cantidad="1" ClaveUnidad="H87" Descripcion="x%d" ValorUnitario="1" Importe="1" ObjetoImp="01"/>'
parts, size, i = [], len(d) - (b - a), 0
while size + len(one % i) < 16_700_000:
    parts.append(one % i); size += len(one % i); i += 1
open(f"{w}/cfdi40-16mb.xml", "w", encoding="utf-8").write(d[:a] + "".join(parts) + d[b:])
e = d[:a] + one % 0 + d[b:]
end = e.rindex("</cfdi:Comprobante>")
el = "<x " + " ".join(f'a{k}="{k}"' for k in range(1000)) + "/>"
n = (16_500_000 - len(e)) // len(el)
open(f"{w}/cfdi40-addenda.xml", "w", encoding="utf-8").write(e[:end] + "<cfdi:Addenda>" + el * n + "</cfdi:Addenda>" + e[end:])
PY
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
run "comment 15 MB --json" --json "$work/o.json" "$work/comment15mb.xml"
run "15 MB of <a/> --json" --json "$work/o.json" "$work/tags15mb.xml"
run "149k concepts 3.2 --pdf" --pdf "$work/o.pdf" "$work/conceptos149k.xml"
run "149k concepts 3.2 --json" --json "$work/o.json" "$work/conceptos149k.xml"
if [ -f "$work/cfdi40-20k.xml" ]; then
  run "4.0 20k concepts --pdf" --pdf "$work/o.pdf" "$work/cfdi40-20k.xml"
  run "4.0 20k concepts --json" --json "$work/o.json" "$work/cfdi40-20k.xml"
  run "4.0 16 MB of rows --pdf" --pdf "$work/o.pdf" "$work/cfdi40-16mb.xml"
  run "4.0 16 MB of rows --json" --json "$work/o.json" "$work/cfdi40-16mb.xml"
  run "4.0 16 MB addenda --pdf" --pdf "$work/o.pdf" "$work/cfdi40-addenda.xml"
  run "4.0 16 MB addenda --json" --json "$work/o.json" "$work/cfdi40-addenda.xml"
  mkdir -p "$work/png"
  run "4.0 2900 concepts --png" --png "$work/png/p.png" "$work/cfdi40-3k.xml"
  rm -rf "$work/png"
  run "4.0 20k --png (refused)" --png "$work/o.png" "$work/cfdi40-20k.xml"
fi
run "sample --png --dpi 800" --png "$work/o.png" --dpi 800 "$root/assets/ejemplo-factura.xml"

# What the XML itself can ask of the readers, each at two sizes to show the growth: entities
# that expand (refused past twice the file), many references to one entity (read by the
# invoice reader, then by the seal's XSLT reader), an element of many prefixed attributes, and
# one of many namespace declarations.
if [ -f "$work/cfdi40-3k.xml" ]; then
  python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
d = open(f"{w}/cfdi40-3k.xml", encoding="utf-8").read()
a = d.index("<cfdi:Conceptos>") + len("<cfdi:Conceptos>")
b = d.index("</cfdi:Conceptos>")
c = d.index("<cfdi:Concepto ", a)
one = d[c:d.index("</cfdi:Concepto>", c) + len("</cfdi:Concepto>")]
base = d[:a] + one + d[b:]
# The one-concept invoice the cases below start from.
open(f"{w}/one-concept.xml", "w", encoding="utf-8").write(base)
decl_end = base.index("?>") + 2
end = base.rindex("</cfdi:Comprobante>")
def addenda(name, dtd, body):
    open(f"{w}/{name}.xml", "w", encoding="utf-8").write(
        base[:decl_end] + dtd + base[decl_end:end] + "<cfdi:Addenda>" + body + "</cfdi:Addenda>" + base[end:])
dtd = '<!DOCTYPE cfdi:Comprobante [<!ENTITY e "%s">]>'
for label, n in (("1mb", 330_000), ("15mb", 5_000_000)):
    addenda(f"expand-{label}", dtd % ("x" * 1000), "<t>" + "&e;" * n + "</t>")
for label, n in (("1m", 1_000_000), ("5m", 5_000_000)):
    addenda(f"refs-{label}", dtd % "x", "<t>" + "&e;" * n + "</t>")
for label, n in (("50k", 50_000), ("200k", 200_000)):
    addenda(f"attrs-{label}", "", '<p:x xmlns:p="urn:p" ' + " ".join(f'p:a{k}="{k}"' for k in range(n)) + "/>")
for label, n in (("100k", 100_000), ("300k", 300_000)):
    addenda(f"nsdecl-{label}", "", "<x " + " ".join(f'xmlns:n{k}="urn:n{k}"' for k in range(n)) + "/>")
PY
  for t in expand-1mb expand-15mb; do run "entities $t --pdf" --pdf "$work/o.pdf" "$work/$t.xml"; done
  for t in refs-1m refs-5m; do
    run "entity $t --verify" --verify "$work/$t.xml"
    run "entity $t --json" --json "$work/o.json" "$work/$t.xml"
  done
  for t in attrs-50k attrs-200k nsdecl-100k nsdecl-300k; do
    run "$t --json" --json "$work/o.json" "$work/$t.xml"
  done
fi

# Long text on the page, each at two sizes: an addenda of short lines, text nested 60 deep (the
# listing keeps its column), line feeds written as references in one description, a UUID and
# an issuer RFC of megabytes; and a certificate whose serial number is a megabyte long.
if [ -f "$work/cfdi40-3k.xml" ]; then
  python3 - "$work" <<'PY'
import base64, sys
w = sys.argv[1]
base = open(f"{w}/one-concept.xml", encoding="utf-8").read()
end = base.rindex("</cfdi:Comprobante>")
def write(name, text):
    open(f"{w}/{name}.xml", "w", encoding="utf-8").write(text)
def addenda(name, body):
    write(name, base[:end] + "<cfdi:Addenda>" + body + "</cfdi:Addenda>" + base[end:])
for label, n in (("1mb", 500_000), ("15mb", 7_500_000)):
    addenda(f"lines-{label}", "<t>" + "a\n" * n + "</t>")
opening = "".join(f"<n{i}>" for i in range(60))
closing = "".join(f"</n{i}>" for i in reversed(range(60)))
for label, n in (("1mb", 1_000_000), ("15mb", 15_000_000)):
    addenda(f"nested-{label}", opening + "b" * n + closing)
desc = base.index('Descripcion="', base.index("<cfdi:Concepto ")) + len('Descripcion="')
for label, n in (("260k", 260_000), ("2600k", 2_600_000)):
    write(f"feeds-{label}", base[:desc] + "&#10;" * n + base[base.index('"', desc):])
for label, n in (("500k", 500_000), ("5mb", 5_000_000)):
    t = base.replace('UUID="6F35D3B5-3651-5370-BC2C-14CDBE384CD7"', 'UUID="' + "U" * n + '"')
    write(f"codes-{label}", t.replace('Rfc="EKU9003173C9"', 'Rfc="' + "R" * n + '"', 1))
# DER: SEQUENCE { SEQUENCE { [0] { INTEGER 2 }, INTEGER of a megabyte } }
def der(tag, body):
    n = len(body)
    if n < 128:
        return bytes([tag, n]) + body
    size = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + body
serial = der(0x02, b"\x01" * 1_000_000)
cert = der(0x30, der(0x30, der(0xA0, der(0x02, b"\x02")) + serial))
certificado = base64.b64encode(cert).decode()
i = base.index(' Certificado="') + len(' Certificado="')
write("serial-1mb", base[:i] + certificado + base[base.index('"', i):])
PY
  for t in lines-1mb lines-15mb nested-1mb nested-15mb feeds-260k feeds-2600k codes-500k codes-5mb; do
    run "$t --pdf" --pdf "$work/o.pdf" "$work/$t.xml"
  done
  run "serial-1mb --verify" --verify "$work/serial-1mb.xml"
fi

# Batch inputs a hostile archive, list or folder can give: each refused input is told as a
# failure (exit 1), and memory does not grow with what an input declares.
invoice32 "$work/inv.xml" <<< "Emisor"
python3 - "$work" <<'PY'
import os, struct, sys, zipfile, zlib
w = sys.argv[1]
inv = open(f"{w}/inv.xml", "rb").read()
# 2,000 central records that all point at one local entry of 16 MB (a 133 KB archive that
# declares 33.5 GB).
big = inv + b" " * (16 * 1024 * 1024 - len(inv))
data = zlib.compressobj(9, zlib.DEFLATED, -15)
comp = data.compress(big) + data.flush()
crc = zlib.crc32(big)
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(comp), len(big), 5, 0) + b"0.xml" + comp
cd = b""
for i in range(2000):
    name = f"{i}.xml".encode()
    cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(comp), len(big), len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2000, 2000, len(cd), len(local), 0)
open(f"{w}/shared.zip", "wb").write(local + cd + end)
# Paths out of the output folder, and one entry whose CRC and one whose size lie.
with zipfile.ZipFile(f"{w}/unsafe.zip", "w") as z:
    for name in ("../../x.xml", "/abs/x.xml", "a/../../x.xml", "C:\\x.xml", "..\\..\\x.xml", "./ok.xml", "ok.xml"):
        z.writestr(name, inv)
    z.writestr("crc.xml", inv)
    z.writestr("size.xml", inv + b" " * 5000)
d = bytearray(open(f"{w}/unsafe.zip", "rb").read())
at = d.index(b"PK\x01\x02")
while at >= 0:
    n = struct.unpack_from("<H", d, at + 28)[0]
    if d[at + 46:at + 46 + n] == b"crc.xml":
        struct.pack_into("<I", d, at + 16, struct.unpack_from("<I", d, at + 16)[0] ^ 1)
    if d[at + 46:at + 46 + n] == b"size.xml":
        struct.pack_into("<I", d, at + 24, 16 * 1024 * 1024)
    at = d.find(b"PK\x01\x02", at + 4)
open(f"{w}/unsafe.zip", "wb").write(d)
# A list whose second line is 100 MB long.
with open(f"{w}/list.txt", "wb") as f:
    f.write(f"{w}/inv.xml\n".encode() + b"x" * 100_000_000 + f"\n{w}/inv.xml\n".encode())
# A folder with two invoices within the path limit and two in folders past it.
os.makedirs(f"{w}/deep")
for name in ("a.xml", "b.xml"):
    open(f"{w}/deep/{name}", "wb").write(inv)
fd = os.open(f"{w}/deep", os.O_RDONLY)
for _ in range(20):
    os.mkdir("d" * 250, dir_fd=fd)
    inner = os.open("d" * 250, os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = inner
for name in ("c.xml", "e.xml"):
    out = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(out, inv)
    os.close(out)
os.close(fd)
PY
run "zip 2000 shared entries" --json-dir "$work/jd" --force "$work/shared.zip"
run "zip unsafe, CRC, size" --json-dir "$work/jd/z" --force "$work/unsafe.zip"
run "list line of 100 MB" --json-dir "$work/jd" --force - < "$work/list.txt"
run "folder past PATH_MAX" --json-dir "$work/jd" --force --recursive "$work/deep"
# A file that tells no size and never ends.
run "--json of /proc/self/pagemap" --json - /proc/self/pagemap
