/*
 * Turns SAT catalogue codes into their descriptions, using tab-separated tables built into the
 * program's resources. readTable parses one resource into a hash from code to description. tableOf
 * picks the file by Catalogo and CatalogoVersion and reads each table once with std::call_once.
 * tableNamed does the same for complement tables named by file, under a mutex. The public
 * functions add the empty-code rule and the "code - description" form on top of these lookups.
 */
#include "cfdi/catalogos.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QtDebug>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace velkaro::cfdi {

namespace {

// The built-in tables (tools/catalogos/copy_catalogos.sh writes them into assets/catalogos/):
// a header line "id<TAB>texto", then one line per code with its description, UTF-8.
struct Files {
    const char* v33; // nullptr: the catalogue does not exist in CFDI 3.3
    const char* v40;
};

// In the order of Catalogo.
constexpr std::array<Files, kCatalogos> kFiles{{
    {"cfdi33_formas_pago.tsv", "cfdi40_formas_pago.tsv"},
    {"cfdi33_metodos_pago.tsv", "cfdi40_metodos_pago.tsv"},
    {"cfdi33_usos_cfdi.tsv", "cfdi40_usos_cfdi.tsv"},
    {"cfdi33_regimenes_fiscales.tsv", "cfdi40_regimenes_fiscales.tsv"},
    {"cfdi33_tipos_comprobantes.tsv", "cfdi40_tipos_comprobantes.tsv"},
    {nullptr, "cfdi40_exportaciones.tsv"},
    {nullptr, "cfdi40_objetos_impuestos.tsv"},
    {"cfdi33_impuestos.tsv", "cfdi40_impuestos.tsv"},
    {"cfdi33_tipos_relaciones.tsv", "cfdi40_tipos_relaciones.tsv"},
    {nullptr, "cfdi40_periodicidades.tsv"},
    {nullptr, "cfdi40_meses.tsv"},
    {"cfdi33_monedas.tsv", "cfdi40_monedas.tsv"},
    {"cfdi33_claves_unidades.tsv", "cfdi40_claves_unidades.tsv"},
    {"nomina_tipos_nominas.tsv", "nomina_tipos_nominas.tsv"},
    {"nomina_tipos_contratos.tsv", "nomina_tipos_contratos.tsv"},
    {"nomina_tipos_jornadas.tsv", "nomina_tipos_jornadas.tsv"},
    {"nomina_tipos_regimenes.tsv", "nomina_tipos_regimenes.tsv"},
    {"nomina_riesgos_puestos.tsv", "nomina_riesgos_puestos.tsv"},
    {"nomina_periodicidades_pagos.tsv", "nomina_periodicidades_pagos.tsv"},
    {"nomina_bancos.tsv", "nomina_bancos.tsv"},
    {"nomina_estados.tsv", "nomina_estados.tsv"},
    {"nomina_tipos_percepciones.tsv", "nomina_tipos_percepciones.tsv"},
    {"nomina_tipos_deducciones.tsv", "nomina_tipos_deducciones.tsv"},
    {"nomina_tipos_otros_pagos.tsv", "nomina_tipos_otros_pagos.tsv"},
    {"nomina_tipos_horas.tsv", "nomina_tipos_horas.tsv"},
    {"nomina_tipos_incapacidades.tsv", "nomina_tipos_incapacidades.tsv"},
    {"nomina_origenes_recursos.tsv", "nomina_origenes_recursos.tsv"},
    {"pagos_tipos_cadena_pago.tsv", "pagos_tipos_cadena_pago.tsv"},
}};

using Table = QHash<QString, QString>;

// Returns an empty table when the resource is missing, and the caller keeps that empty table:
// neither caller ever tries to read it again.
Table readTable(const char* name) {
    QFile file(QStringLiteral(":/catalogos/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("SAT catalogue %s is not among the built-in resources", name);
        return {};
    }
    const QByteArray data = file.readAll();
    Table table;
    // The newline count is one more than the number of codes, since the header line is counted
    // too; it is only a capacity hint.
    table.reserve(data.count('\n'));
    bool header = true;
    for (qsizetype start = 0; start < data.size();) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArrayView line(data.constData() + start, end - start);
        // On the last line without a newline, end equals size, so start goes past size and the
        // loop stops.
        start = end + 1;
        if (line.endsWith('\r')) // a checkout that turned the line ends into CR LF
            line.chop(1);
        if (header) {
            header = false;
            continue;
        }
        const qsizetype tab = line.indexOf('\t');
        // Skips lines with no tab and lines whose code is empty (tab at position 0).
        if (tab <= 0)
            continue;
        // The description is everything after the first tab, further tabs included; a repeated
        // code keeps the description from its last line.
        table.insert(QString::fromUtf8(line.first(tab)), QString::fromUtf8(line.sliced(tab + 1)));
    }
    if (table.isEmpty())
        qWarning("SAT catalogue %s holds no codes", name);
    return table;
}

// Returns a shared empty table for an index past kFiles or for a catalogue with no file in that
// version, so lookups just find nothing.
const Table& tableOf(Catalogo catalogo, CatalogoVersion version) {
    static const Table none;
    const auto index = static_cast<std::size_t>(catalogo);
    if (index >= kFiles.size())
        return none;
    const Files& files = kFiles[index];
    const char* file = version == CatalogoVersion::V33 ? files.v33 : files.v40;
    if (!file)
        return none;

    // Each table is read once, on its first use, whichever thread comes first; afterwards it is
    // only read. The Nómina and Pagos tables are one copy for both versions.
    struct Loaded {
        std::once_flag once;
        Table table;
    };
    static std::array<std::array<Loaded, 2>, kCatalogos> loaded;
    // Nómina and Pagos rows name the same file for both versions; sharing slot 0 makes V33 and V40
    // read it once (TipoNomina with V40 uses loaded[index][0]). A V40-only catalogue has no v33
    // name, so it uses slot 1.
    const bool shared = files.v33 && std::string_view(files.v33) == std::string_view(files.v40);
    Loaded& slot = loaded[index][version == CatalogoVersion::V40 && !shared ? 1 : 0];
    std::call_once(slot.once, [&] { slot.table = readTable(file); });
    return slot.table;
}

// A complement's table by its file name: read once, on its first use, whichever thread comes
// first; kept for the life of the process (a table, once in the map, never moves).
const Table& tableNamed(QLatin1StringView name) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<const Table>> tables;
    const std::lock_guard lock(mutex);
    // operator[] inserts a null entry on the first request for a name; it is filled below while
    // the lock is still held, so other threads wait instead of reading a half-built table.
    std::unique_ptr<const Table>& table = tables[QString(name)];
    if (!table)
        table = std::make_unique<const Table>(
            readTable(QByteArray(name.data(), name.size()).constData()));
    return *table;
}

} // namespace

QString TablaDescripcion(QLatin1StringView tabla, const QString& code) {
    if (code.isEmpty())
        return {};
    return tableNamed(tabla).value(code);
}

// An empty code gives an empty description, so it comes back as "" unchanged; a code the table
// does not hold comes back alone.
QString TablaTexto(QLatin1StringView tabla, const QString& code) {
    const QString descripcion = TablaDescripcion(tabla, code);
    if (descripcion.isEmpty())
        return code;
    return code + QStringLiteral(" - ") + descripcion;
}

qsizetype TablaCodigos(QLatin1StringView tabla) {
    return tableNamed(tabla).size();
}

QString CatalogoDescripcion(Catalogo catalogo, CatalogoVersion version, const QString& code) {
    if (code.isEmpty())
        return {};
    return tableOf(catalogo, version).value(code);
}

// Same rule as TablaTexto: with code "X" and description "Y" the result is "X - Y".
QString CatalogoTexto(Catalogo catalogo, CatalogoVersion version, const QString& code) {
    const QString descripcion = CatalogoDescripcion(catalogo, version, code);
    if (descripcion.isEmpty())
        return code;
    return code + QStringLiteral(" - ") + descripcion;
}

qsizetype CatalogoCodigos(Catalogo catalogo, CatalogoVersion version) {
    return tableOf(catalogo, version).size();
}

} // namespace velkaro::cfdi
