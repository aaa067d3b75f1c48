#!/usr/bin/env bash
# Copies the SAT's stylesheets of the original chain ("cadena original") into
# assets/sat-xslt/, where they are built into the program as Qt resources.
#
# Usage: tools/sat-xslt/copy_sat_xslt.sh [SOURCE_DIR [DEST_DIR]]
#   SOURCE_DIR  the stylesheets as the SAT publishes them under sitio_internet/cfd/ (default:
#               ../shared/sat-xslt beside the project), holding a cfd/ folder, and those of
#               Retenciones under esquemas/retencionpago/ with the one file of
#               sitio_internet/ they include.
#   DEST_DIR    default: assets/sat-xslt of the project.
#
# The files are copied byte for byte with their folder structure, so that the relative
# xsl:include paths of each stylesheet resolve among the copies. Only .xslt files are taken.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/../.." && pwd)
src=${1:-$project/../shared/sat-xslt}
dest=${2:-$project/assets/sat-xslt}

# The Retenciones stylesheets sit where the SAT publishes them, under esquemas/retencionpago/,
# and include ../../../sitio_internet/cfd/2/cadenaoriginal_2_0/utilerias.xslt.
folders=(cfd esquemas/retencionpago sitio_internet)
[ -d "$src/cfd" ] || { echo "No hay carpeta cfd/ en $src" >&2; exit 1; }
mkdir -p "$dest"
for folder in "${folders[@]}"; do
    rm -rf "${dest:?}/$folder"
    [ -d "$src/$folder" ] || continue
    (cd "$src" && find "$folder" -type f -name '*.xslt' -print0) |
        while IFS= read -r -d '' file; do
            mkdir -p "$dest/$(dirname "$file")"
            cp "$src/$file" "$dest/$file"
        done
done
rmdir "$dest/esquemas" 2>/dev/null || true
echo "$(find "$dest" -name '*.xslt' | wc -l) hojas copiadas en $dest"
