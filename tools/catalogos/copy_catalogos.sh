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
# cfdi40_*.tsv); the Nómina 1.2 and Pagos ones serve both versions. When a code appears more
# than once (several validity periods) the row still in force wins, else the last one.
#
# The catalogues are public-domain facts published by the SAT, taken from the repository
# phpcfdi/resources-sat-catalogs.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(cd "$here/../.." && pwd)
src=${1:-$project/../shared/catalogos}
dest=${2:-$project/assets/catalogos}

# source file -> copy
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
    ccp_20_municipios.tsv:ccp20_municipios.tsv
    ccp_20_localidades.tsv:ccp20_localidades.tsv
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
    ccp_30_municipios.tsv:ccp30_municipios.tsv
    ccp_30_localidades.tsv:ccp30_localidades.tsv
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
    ccp_31_municipios.tsv:ccp31_municipios.tsv
    ccp_31_localidades.tsv:ccp31_localidades.tsv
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
reduce() {
    LC_ALL=C awk -F'\t' -v table="$1" '
        function fail(msg) { print table ": " msg > "/dev/stderr"; failed = 1; exit 1 }
        { sub(/\r$/, "") }
        NR == 1 {
            sub(/^\xef\xbb\xbf/, "")
            for (i = 1; i <= NF; i++) column[$i] = i
            key = ("estado" in column) ? column["estado"] : column["id"]
            within = ("municipio" in column) ? column["municipio"] : ("localidad" in column) ? column["localidad"] : 0
            text = column["texto"]
            until = ("vigencia_hasta" in column) ? column["vigencia_hasta"] : 0
            if (!key || !text) fail("no code or description column")
            next
        }
        $0 == "" { next }
        {
            code = within ? $key "|" $within : $key
            if (code == "") fail("line " NR ": no code")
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
    from=${entry%%:*}
    to=${entry##*:}
    reduce "$from" <"$src/$from" >"$dest/$to.tmp" || { rm -f "$dest/$to.tmp"; exit 1; }
    mv "$dest/$to.tmp" "$dest/$to"
    keep+=("$to")
    printf '%-36s %5d codes\n' "$to" $(($(wc -l <"$dest/$to") - 1))
done

# Copies of tables no longer listed would still be built in: drop them.
for old in "$dest"/*.tsv; do
    name=$(basename "$old")
    [[ " ${keep[*]} " == *" $name "* ]] || { echo "removing $name"; rm -f "$old"; }
done
