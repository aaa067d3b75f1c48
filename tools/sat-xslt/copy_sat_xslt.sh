#!/usr/bin/env bash
# Copies the SAT's stylesheets of the original chain ("cadena original") into
# assets/sat-xslt/, where they are built into the program as Qt resources.
#
# Usage: tools/sat-xslt/copy_sat_xslt.sh [SOURCE_DIR [DEST_DIR]]
#   SOURCE_DIR  the stylesheets as the SAT publishes them under sitio_internet/cfd/ (default:
#               ../shared/sat-xslt beside the project), holding a cfd/ folder.
#   DEST_DIR    default: assets/sat-xslt of the project.
#
# The files are copied byte for byte with their folder structure, so that the relative
# xsl:include paths of each stylesheet resolve among the copies. Only .xslt files are taken.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/../.." && pwd)
src=${1:-$project/../shared/sat-xslt}
dest=${2:-$project/assets/sat-xslt}

[ -d "$src/cfd" ] || { echo "No hay carpeta cfd/ en $src" >&2; exit 1; }
rm -rf "$dest/cfd"
mkdir -p "$dest"
(cd "$src" && find cfd -type f -name '*.xslt' -print0) |
    while IFS= read -r -d '' file; do
        mkdir -p "$dest/$(dirname "$file")"
        cp "$src/$file" "$dest/$file"
    done
echo "$(find "$dest/cfd" -name '*.xslt' | wc -l) hojas copiadas en $dest"
