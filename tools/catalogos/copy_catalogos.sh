#!/usr/bin/env bash
# Copies the SAT catalogues Velkaro XML describes codes with into assets/catalogos/, where they
# are built into the program as Qt resources.
#
# Usage: tools/catalogos/copy_catalogos.sh [SOURCE_DIR [DEST_DIR]]
#   SOURCE_DIR  the catalogues as TSV, one file per table (default: ../shared/catalogos beside
#               the project); "id" (or "estado") is the code, "texto" the description,
#               "vigencia_hasta" the end of the validity period (empty = in force). A table of
#               municipalities or localities numbers them within their state: its code is
#               "ESTADO|number" ("AGU|001").
#   DEST_DIR    default: assets/catalogos of the project.
#
# The copies keep the code and the description only: a header line "id<TAB>texto", then one
# line per code, UTF-8, LF line ends. The CFDI 3.3 and 4.0 tables stay apart (cfdi33_*.tsv and
# cfdi40_*.tsv); the Nómina 1.2 and Pagos ones serve both versions. The complements' tables carry
# a prefix per complement version (cce11_*.tsv for Comercio Exterior 1.0 and 1.1, cce20_*.tsv for
# 2.0). When a code appears more than once (several validity periods) the row still in force
# wins, else the last one.
#
# A table whose code is not its "id" (or "estado") column names its code after the copy's name:
# "source:copy:fraccion". A code made of several columns joins them with "/" in the order named:
# "source:copy:estado+municipio" gives "AGU/001" (a municipality is known by its state and its
# number).
#
# The catalogues are public-domain facts published by the SAT, taken from the repository
# phpcfdi/resources-sat-catalogs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/../.." && pwd)
src=${1:-$project/../shared/catalogos}
dest=${2:-$project/assets/catalogos}

# source file -> copy[:code columns]
tables=(
    cfdi_formas_pago.tsv:cfdi33_formas_pago.tsv
    cfdi_metodos_pago.tsv:cfdi33_metodos_pago.tsv
    cfdi_usos_cfdi.tsv:cfdi33_usos_cfdi.tsv
    cfdi_regimenes_fiscales.tsv:cfdi33_regimenes_fiscales.tsv
    cfdi_tipos_comprobantes.tsv:cfdi33_tipos_comprobantes.tsv
    cfdi_impuestos.tsv:cfdi33_impuestos.tsv
    cfdi_tipos_relaciones.tsv:cfdi33_tipos_relaciones.tsv
    cfdi_monedas.tsv:cfdi33_monedas.tsv
    cfdi_claves_unidades.tsv:cfdi33_claves_unidades.tsv
    cfdi_40_formas_pago.tsv:cfdi40_formas_pago.tsv
    cfdi_40_metodos_pago.tsv:cfdi40_metodos_pago.tsv
    cfdi_40_usos_cfdi.tsv:cfdi40_usos_cfdi.tsv
    cfdi_40_regimenes_fiscales.tsv:cfdi40_regimenes_fiscales.tsv
    cfdi_40_tipos_comprobantes.tsv:cfdi40_tipos_comprobantes.tsv
    cfdi_40_exportaciones.tsv:cfdi40_exportaciones.tsv
    cfdi_40_objetos_impuestos.tsv:cfdi40_objetos_impuestos.tsv
    cfdi_40_impuestos.tsv:cfdi40_impuestos.tsv
    cfdi_40_tipos_relaciones.tsv:cfdi40_tipos_relaciones.tsv
    cfdi_40_periodicidades.tsv:cfdi40_periodicidades.tsv
    cfdi_40_meses.tsv:cfdi40_meses.tsv
    cfdi_40_monedas.tsv:cfdi40_monedas.tsv
    cfdi_40_claves_unidades.tsv:cfdi40_claves_unidades.tsv
    nomina_tipos_nominas.tsv:nomina_tipos_nominas.tsv
    nomina_tipos_contratos.tsv:nomina_tipos_contratos.tsv
    nomina_tipos_jornadas.tsv:nomina_tipos_jornadas.tsv
    nomina_tipos_regimenes.tsv:nomina_tipos_regimenes.tsv
    nomina_riesgos_puestos.tsv:nomina_riesgos_puestos.tsv
    nomina_periodicidades_pagos.tsv:nomina_periodicidades_pagos.tsv
    nomina_bancos.tsv:nomina_bancos.tsv
    nomina_estados.tsv:nomina_estados.tsv
    nomina_tipos_percepciones.tsv:nomina_tipos_percepciones.tsv
    nomina_tipos_deducciones.tsv:nomina_tipos_deducciones.tsv
    nomina_tipos_otros_pagos.tsv:nomina_tipos_otros_pagos.tsv
    nomina_tipos_horas.tsv:nomina_tipos_horas.tsv
    nomina_tipos_incapacidades.tsv:nomina_tipos_incapacidades.tsv
    nomina_origenes_recursos.tsv:nomina_origenes_recursos.tsv
    pagos_tipos_cadena_pago.tsv:pagos_tipos_cadena_pago.tsv
    ret_20_claves_retencion.tsv:ret20_claves_retencion.tsv
    ret_20_tipos_pago_retencion.tsv:ret20_tipos_pago_retencion.tsv
    ret_20_tipos_impuestos.tsv:ret20_tipos_impuestos.tsv
    ret_20_periodos.tsv:ret20_periodos.tsv
    ret_20_paises.tsv:ret20_paises.tsv
    ret_20_entidades_federativas.tsv:ret20_entidades_federativas.tsv
    ret_20_tipos_contribuyentes.tsv:ret20_tipos_contribuyentes.tsv
    ret_20_tipos_dividendos_utilidades.tsv:ret20_tipos_dividendos_utilidades.tsv
    ret_20_periodicidades.tsv:ret20_periodicidades.tsv
    cce_motivos_traslado.tsv:cce11_motivos_traslado.tsv
    cce_claves_pedimentos.tsv:cce11_claves_pedimentos.tsv
    cce_incoterms.tsv:cce11_incoterms.tsv
    cce_unidades_medida.tsv:cce11_unidades_medida.tsv
    cce_estados.tsv:cce11_estados.tsv
    cce_municipios.tsv:cce11_municipios.tsv:estado+municipio
    cce_localidades.tsv:cce11_localidades.tsv:estado+localidad
    cce_fracciones_arancelarias.tsv:cce11_fracciones_arancelarias.tsv:fraccion
    cce_20_motivos_traslado.tsv:cce20_motivos_traslado.tsv
    cce_20_claves_pedimentos.tsv:cce20_claves_pedimentos.tsv
    cce_20_incoterms.tsv:cce20_incoterms.tsv
    cce_20_unidades_medida.tsv:cce20_unidades_medida.tsv
    cce_20_estados.tsv:cce20_estados.tsv
    cce_20_municipios.tsv:cce20_municipios.tsv:estado+municipio
    cce_20_localidades.tsv:cce20_localidades.tsv:estado+localidad
    cce_20_fracciones_arancelarias.tsv:cce20_fracciones_arancelarias.tsv:fraccion
    ccp_20_figuras_transporte.tsv:ccp20_figuras_transporte.tsv
    ccp_20_partes_transporte.tsv:ccp20_partes_transporte.tsv
    ccp_20_tipos_permiso.tsv:ccp20_tipos_permiso.tsv
    ccp_20_configuraciones_autotransporte.tsv:ccp20_configuraciones_autotransporte.tsv
    ccp_20_tipos_remolque.tsv:ccp20_tipos_remolque.tsv
    ccp_20_materiales_peligrosos.tsv:ccp20_materiales_peligrosos.tsv
    ccp_20_tipos_embalaje.tsv:ccp20_tipos_embalaje.tsv
    ccp_20_claves_unidades.tsv:ccp20_claves_unidades.tsv
    ccp_20_transportes.tsv:ccp20_transportes.tsv
    ccp_20_tipos_estacion.tsv:ccp20_tipos_estacion.tsv
    ccp_20_municipios.tsv:ccp20_municipios.tsv:estado+municipio
    ccp_20_localidades.tsv:ccp20_localidades.tsv:estado+localidad
    ccp_20_configuraciones_maritimas.tsv:ccp20_configuraciones_maritimas.tsv
    ccp_20_tipos_carga.tsv:ccp20_tipos_carga.tsv
    ccp_20_contenedores_maritimos.tsv:ccp20_contenedores_maritimos.tsv
    ccp_20_contenedores.tsv:ccp20_contenedores.tsv
    ccp_20_tipos_carro.tsv:ccp20_tipos_carro.tsv
    ccp_20_tipos_servicio.tsv:ccp20_tipos_servicio.tsv
    ccp_20_tipos_trafico.tsv:ccp20_tipos_trafico.tsv
    ccp_20_derechos_de_paso.tsv:ccp20_derechos_de_paso.tsv
    ccp_20_codigos_transporte_aereo.tsv:ccp20_codigos_transporte_aereo.tsv
    ccp_30_figuras_transporte.tsv:ccp30_figuras_transporte.tsv
    ccp_30_partes_transporte.tsv:ccp30_partes_transporte.tsv
    ccp_30_tipos_permiso.tsv:ccp30_tipos_permiso.tsv
    ccp_30_configuraciones_autotransporte.tsv:ccp30_configuraciones_autotransporte.tsv
    ccp_30_tipos_remolque.tsv:ccp30_tipos_remolque.tsv
    ccp_30_materiales_peligrosos.tsv:ccp30_materiales_peligrosos.tsv
    ccp_30_tipos_embalaje.tsv:ccp30_tipos_embalaje.tsv
    ccp_30_claves_unidades.tsv:ccp30_claves_unidades.tsv
    ccp_30_transportes.tsv:ccp30_transportes.tsv
    ccp_30_tipos_estacion.tsv:ccp30_tipos_estacion.tsv
    ccp_30_municipios.tsv:ccp30_municipios.tsv:estado+municipio
    ccp_30_localidades.tsv:ccp30_localidades.tsv:estado+localidad
    ccp_30_configuraciones_maritimas.tsv:ccp30_configuraciones_maritimas.tsv
    ccp_30_tipos_carga.tsv:ccp30_tipos_carga.tsv
    ccp_30_contenedores_maritimos.tsv:ccp30_contenedores_maritimos.tsv
    ccp_30_contenedores.tsv:ccp30_contenedores.tsv
    ccp_30_tipos_carro.tsv:ccp30_tipos_carro.tsv
    ccp_30_tipos_servicio.tsv:ccp30_tipos_servicio.tsv
    ccp_30_tipos_trafico.tsv:ccp30_tipos_trafico.tsv
    ccp_30_derechos_de_paso.tsv:ccp30_derechos_de_paso.tsv
    ccp_30_codigos_transporte_aereo.tsv:ccp30_codigos_transporte_aereo.tsv
    ccp_30_regimenes_aduaneros.tsv:ccp30_regimenes_aduaneros.tsv
    ccp_30_documentos_aduaneros.tsv:ccp30_documentos_aduaneros.tsv
    ccp_30_sectores_cofepris.tsv:ccp30_sectores_cofepris.tsv
    ccp_30_formas_farmaceuticas.tsv:ccp30_formas_farmaceuticas.tsv
    ccp_30_condiciones_especiales.tsv:ccp30_condiciones_especiales.tsv
    ccp_30_tipos_materia.tsv:ccp30_tipos_materia.tsv
    ccp_30_registros_istmo.tsv:ccp30_registros_istmo.tsv
    ccp_31_figuras_transporte.tsv:ccp31_figuras_transporte.tsv
    ccp_31_partes_transporte.tsv:ccp31_partes_transporte.tsv
    ccp_31_tipos_permiso.tsv:ccp31_tipos_permiso.tsv
    ccp_31_configuraciones_autotransporte.tsv:ccp31_configuraciones_autotransporte.tsv
    ccp_31_tipos_remolque.tsv:ccp31_tipos_remolque.tsv
    ccp_31_materiales_peligrosos.tsv:ccp31_materiales_peligrosos.tsv
    ccp_31_tipos_embalaje.tsv:ccp31_tipos_embalaje.tsv
    ccp_31_claves_unidades.tsv:ccp31_claves_unidades.tsv
    ccp_31_transportes.tsv:ccp31_transportes.tsv
    ccp_31_tipos_estacion.tsv:ccp31_tipos_estacion.tsv
    ccp_31_municipios.tsv:ccp31_municipios.tsv:estado+municipio
    ccp_31_localidades.tsv:ccp31_localidades.tsv:estado+localidad
    ccp_31_configuraciones_maritimas.tsv:ccp31_configuraciones_maritimas.tsv
    ccp_31_tipos_carga.tsv:ccp31_tipos_carga.tsv
    ccp_31_contenedores_maritimos.tsv:ccp31_contenedores_maritimos.tsv
    ccp_31_contenedores.tsv:ccp31_contenedores.tsv
    ccp_31_tipos_carro.tsv:ccp31_tipos_carro.tsv
    ccp_31_tipos_servicio.tsv:ccp31_tipos_servicio.tsv
    ccp_31_tipos_trafico.tsv:ccp31_tipos_trafico.tsv
    ccp_31_derechos_de_paso.tsv:ccp31_derechos_de_paso.tsv
    ccp_31_codigos_transporte_aereo.tsv:ccp31_codigos_transporte_aereo.tsv
    ccp_31_regimenes_aduaneros.tsv:ccp31_regimenes_aduaneros.tsv
    ccp_31_documentos_aduaneros.tsv:ccp31_documentos_aduaneros.tsv
    ccp_31_sectores_cofepris.tsv:ccp31_sectores_cofepris.tsv
    ccp_31_formas_farmaceuticas.tsv:ccp31_formas_farmaceuticas.tsv
    ccp_31_condiciones_especiales.tsv:ccp31_condiciones_especiales.tsv
    ccp_31_tipos_materia.tsv:ccp31_tipos_materia.tsv
    ccp_31_registros_istmo.tsv:ccp31_registros_istmo.tsv
)

# Reads one table on stdin and writes its copy on stdout; fails on a table it cannot read.
# $2: the code's columns joined with "+" (default: "estado", else "id").
reduce() {
    LC_ALL=C awk -F'\t' -v table="$1" -v keys="$2" '
        function fail(msg) { print table ": " msg > "/dev/stderr"; failed = 1; exit 1 }
        { sub(/\r$/, "") }
        NR == 1 {
            sub(/^\xef\xbb\xbf/, "")
            for (i = 1; i <= NF; i++) column[$i] = i
            if (keys == "") keys = ("estado" in column) ? "estado" : "id"
            parts = split(keys, name, "+")
            for (i = 1; i <= parts; i++) {
                if (!(name[i] in column)) fail("no column " name[i])
                key[i] = column[name[i]]
            }
            text = column["texto"]
            until = ("vigencia_hasta" in column) ? column["vigencia_hasta"] : 0
            if (!text) fail("no description column")
            next
        }
        $0 == "" { next }
        {
            code = ""
            for (i = 1; i <= parts; i++) {
                if ($key[i] == "") fail("line " NR ": no " name[i])
                code = code (i > 1 ? "/" : "") $key[i]
            }
            inForce = !until || $until == ""
            if (!(code in description)) {
                order[++count] = code
            } else if (current[code] && !inForce) {
                next # the row in force stays
            }
            description[code] = $text
            current[code] = inForce
        }
        END {
            if (failed) exit 1
            if (!count) fail("no codes")
            print "id\ttexto"
            for (i = 1; i <= count; i++) print order[i] "\t" description[order[i]]
        }'
}

mkdir -p "$dest"
keep=()
for entry in "${tables[@]}"; do
    IFS=: read -r from to keys <<<"$entry"
    reduce "$from" "$keys" <"$src/$from" >"$dest/$to.tmp" || { rm -f "$dest/$to.tmp"; exit 1; }
    mv "$dest/$to.tmp" "$dest/$to"
    keep+=("$to")
    printf '%-36s %5d codes\n' "$to" $(($(wc -l <"$dest/$to") - 1))
done

# Copies of tables no longer listed would still be built in: drop them.
for old in "$dest"/*.tsv; do
    name=$(basename "$old")
    [[ " ${keep[*]} " == *" $name "* ]] || { echo "removing $name"; rm -f "$old"; }
done
