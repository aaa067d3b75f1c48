#!/usr/bin/env bash
# The installed tree, without root: installs the build into a temporary prefix, moves the
# prefix elsewhere (the programs find their module and files relative to themselves), and runs
# the moved program from a folder outside the build tree: an export, the window, the layout
# tool. Then checks that the manual pages name every option the programs' --help shows.
# Usage: installed-tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FALLO: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/instalado" > /dev/null
mv "$tmp/instalado" "$tmp/movido"
prefix="$tmp/movido"
for f in bin/velkaro-xml bin/velkaro-layout share/velkaro-xml/VelkaroXML.vkp \
  share/velkaro-xml/fondo-factura.svg share/velkaro-xml/ayuda.html \
  share/applications/mx.velkaro.VelkaroXML.desktop \
  share/metainfo/mx.velkaro.VelkaroXML.metainfo.xml \
  share/icons/hicolor/scalable/apps/mx.velkaro.VelkaroXML.svg \
  share/man/man1/velkaro-xml.1.gz share/man/man1/velkaro-layout.1.gz; do
  [ -f "$prefix/$f" ] || fail "no se instaló $f"
done
[ "$(find "$prefix" -name velkaro-xml-window.so | wc -l)" -eq 1 ] || fail "falta el módulo"
[ "$(find "$prefix" -name velkaro-xml-estado.so | wc -l)" -eq 1 ] || fail "falta el módulo de la consulta al SAT"
[ "$(find "$prefix" -name velkaro-xml-sello.so | wc -l)" -eq 1 ] || fail "falta el módulo de la verificación del sello"
[ "$(find "$prefix" -name velkaro-xml-zip.so | wc -l)" -eq 1 ] || fail "falta el módulo de los archivos .zip"
[ "$(find "$prefix" -name velkaro-xml-impresion.so | wc -l)" -eq 1 ] || fail "falta el módulo de la impresión"

# Every picture of the icon has the size its folder says.
pngs=0
for png in "$prefix"/share/icons/hicolor/*x*/apps/mx.velkaro.VelkaroXML.png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  [ "$(((w1 << 24) + (w2 << 16) + (w3 << 8) + w4))x$(((h1 << 24) + (h2 << 16) + (h3 << 8) + h4))" = "$size" ] ||
    fail "$png no mide $size"
  pngs=$((pngs + 1))
done
[ "$pngs" -ge 4 ] || fail "sólo $pngs tamaños del icono"

mkdir "$tmp/trabajo"
cp "$source/assets/ejemplo-factura.xml" "$tmp/trabajo/"
cd "$tmp/trabajo"
"$prefix/bin/velkaro-xml" --pdf factura.pdf ejemplo-factura.xml || fail "--pdf terminó con $?"
if command -v pdftotext > /dev/null; then
  text="$(pdftotext factura.pdf -)"
  grep -q "EMISOR" <<< "$text" || fail "el PDF no tiene el fondo (share/velkaro-xml/fondo-factura.svg)"
  grep -q "2865592D-4284-4295-9EB9-13F8DAC85B7C" <<< "$text" || fail "el PDF no tiene el UUID"
fi
[ "$("$prefix/bin/velkaro-layout" decode "$prefix/share/velkaro-xml/VelkaroXML.vkp" | head -n 1)" = Velkaro ] ||
  fail "velkaro-layout no lee el formato instalado"
QT_QPA_PLATFORM=offscreen VELKARO_QUIT_AFTER_FIRST_PAINT=1 XDG_CONFIG_HOME="$tmp/config" \
  timeout 120 "$prefix/bin/velkaro-xml" ejemplo-factura.xml 2> ventana.err ||
  { cat ventana.err >&2; fail "la ventana no abrió la factura"; }

# The manual pages name every option and order of the programs' usage.
for program in velkaro-xml velkaro-layout; do
  page="$(zcat "$prefix/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')"
  names="$("$prefix/bin/$program" --help | grep -oE -- "(^|[ [])--?[a-z][a-z-]*" | tr -d ' [' || true)
$("$prefix/bin/$program" --help | grep -oE -- "^ +$program [a-z]+" | awk '{print $2}' || true)"
  [ -n "$(tr -d '[:space:]' <<< "$names")" ] || fail "no se encontraron opciones en $program --help"
  for name in $(sort -u <<< "$names"); do
    grep -qE -- "(^|[^a-z-])$name([^a-z-]|$)" <<< "$page" || fail "la página de manual de $program no nombra $name"
  done
done
echo "Árbol instalado y movido: correcto"
