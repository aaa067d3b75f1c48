#!/usr/bin/env bash
# Writes N invoices for the batch benchmark into FOLDER: every other one a CFDI 3.2 (the
# bundled sample with 10 concepts) and a CFDI 4.0 of 10 concepts, each with its own folio,
# UUID, customer name and quantities. Names are made of first names, surnames and company
# forms (thousands of combinations, with and without accents, ñ, ü, k, w...), so that the
# characters of one invoice differ from the next as they do between real customers.
# Usage: bench/make_batch_inputs.sh N FOLDER [BUILD]   (BUILD: the build folder, default build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
n="${1:?Uso: make_batch_inputs.sh N CARPETA [BUILD]}"
out="${2:?Uso: make_batch_inputs.sh N CARPETA [BUILD]}"
build="${3:-$root/build}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_cfdi40_sample" 10 "$work/cfdi40.xml"

# One awk run writes every file: a process per file would take longer than the batch itself.
awk -v n="$n" -v out="$out" -v t32="$root/assets/ejemplo-factura.xml" -v t40="$work/cfdi40.xml" '
function slurp(path, concepts,    line, text, extra, c) {
    text = ""; extra = ""; c = 0
    while ((getline line < path) > 0) {
        # The 3.2 sample has 8 concepts: its first two again make 10.
        if (concepts && line ~ /<\/cfdi:Conceptos>/)
            text = text extra
        text = text line "\n"
        if (concepts && line ~ /<cfdi:Concepto / && c++ < 2)
            extra = extra line "\n"
    }
    close(path)
    return text
}
BEGIN {
    nf = split("José Ángel|María Fernanda|Ximena|Quetzalli|Wendy|Kevin|Úrsula|Íñigo|Zoé|" \
               "Guillermo|Yolanda|Héctor|Begoña|Joaquín|Óscar|Valeria|Ramón|Lupita|Eréndira|Fabián", first, "|")
    ns = split("Núñez|Peña|Zúñiga|Ibáñez|Güemes|Yáñez|Kuri|Wong|Xicoténcatl|Quiroz|Olvera|" \
               "Cárdenas|Díaz|Vázquez|Müller|Jiménez|Becerra|Fuentes|Tovar|Chávez", last, "|")
    nc = split("|, S.A. de C.V.|, S. de R.L.|, S.C.|, S.A.P.I. de C.V.", form, "|")
    t[0] = slurp(t32, 1)
    t[1] = slurp(t40, 0)
    for (i = 1; i <= n; i++) {
        k = i % 2
        text = t[k]
        uuid = sprintf("%08X-%04X-4%03X-A%03X-%012X", i * 2654435761 % 4294967296, i % 65536,
                       i % 4096, (i * 7) % 4096, i * 40503)
        gsub(/2865592D-4284-4295-9EB9-13F8DAC85B7C|6F35D3B5-3651-5370-BC2C-14CDBE384CD7/, uuid, text)
        gsub(/[Ff]olio="[0-9]+"/, "folio=\"" i "\"", text)
        if (k == 1) gsub(/folio="/, "Folio=\"", text)
        name = first[i % nf + 1] " " last[int(i / nf) % ns + 1] " " last[int(i / 7) % ns + 1] \
               form[int(i / 3) % nc + 1]
        # Quantities of their own: other digits on every page.
        gsub(/cantidad="2"/, "cantidad=\"" (i % 97 + 2) "\"", text)
        gsub(/Cantidad="1"/, "Cantidad=\"" (i % 89 + 1) "\"", text)
        if (k == 0) sub(/nombre="Ferretería La Esperanza de Metepec, S.A. de C.V."/, "nombre=\"" name "\"", text)
        else sub(/Nombre="MUNICIPIO"/, "Nombre=\"" name "\"", text)
        file = sprintf("%s/factura-%06d.xml", out, i)
        printf "%s", text > file
        close(file)
    }
}'
