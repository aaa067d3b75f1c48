/*
 * Tests the code-to-description lookups for CFDI catalogues. CatalogoDescripcion and CatalogoTexto
 * answer for a catalogue, a version and a code, CatalogoCodigos counts a catalogue's codes, and
 * TablaCodigos and TablaDescripcion do the same for a table named by its file. Most expectations
 * are literals passed through ExpectDescriptions. The last two tests read each tab-separated file
 * under the assets directory at run time and require the built-in tables to match those files line
 * for line. The concurrent first-use test only proves something if no earlier lookup in the
 * process has already read the tables, so it must stay first.
 */
#include "cfdi/catalogos.h"
#include "common/qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using namespace velkaro::cfdi;

namespace {

// Short names for the two versions, used in every table of expectations below.
constexpr auto V33 = CatalogoVersion::V33;
constexpr auto V40 = CatalogoVersion::V40;

// One expected lookup result; an empty descripcion expects an empty result, which QString equality
// also accepts for a null string.
struct Lookup {
    Catalogo catalogo;
    CatalogoVersion version;
    const char* code;
    const char* descripcion; // "" when the catalogue of that version lacks the code
};

// Checks every lookup even after a failure, because EXPECT_EQ does not stop the loop; the
// catalogue is reported by its enumerator's integer value.
void ExpectDescriptions(const std::vector<Lookup>& lookups) {
    for (const Lookup& l : lookups) {
        // The trace lives only for one loop pass, so each failure names just the lookup that
        // produced it.
        SCOPED_TRACE(testing::Message()
                     << "catalogue " << static_cast<int>(l.catalogo) << ", version "
                     << (l.version == V33 ? "3.3" : "4.0") << ", code \"" << l.code << '"');
        EXPECT_EQ(CatalogoDescripcion(l.catalogo, l.version, QString::fromUtf8(l.code)),
                  QString::fromUtf8(l.descripcion));
    }
}

// Batch export looks codes up from several threads; the first use of a table may come from all
// of them at once. Kept first in this file so that, run whole, the tables are still unread.
TEST(Catalogos, FirstUseFromManyThreadsAtOnce) {
    // Eight threads, half per version, so both versions' tables see simultaneous first reads.
    constexpr int kThreads = 8;
    // Each thread waits on the latch until all eight have arrived, so their first lookups overlap
    // as closely as thread start-up allows.
    std::latch start(kThreads);
    // Two result slots per thread; thread i writes only slots i*2 and i*2+1 (thread 3 writes 6 and
    // 7), so the vector needs no lock.
    std::vector<QString> seen(kThreads * 2);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Even threads read the 3.3 tables and odd threads the 4.0 ones.
            const auto version = i % 2 ? V40 : V33;
            seen[i * 2] = CatalogoDescripcion(Catalogo::ClaveUnidad, version, "H87");
            seen[i * 2 + 1] = CatalogoDescripcion(Catalogo::TipoPercepcion, version, "019");
        });
    }
    // Joining before the checks makes every slot's write visible to this thread.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        // Both versions give the same words for these two codes, so one expectation covers every
        // thread.
        EXPECT_EQ(seen[i * 2], "Pieza") << "thread " << i;
        EXPECT_EQ(seen[i * 2 + 1], "Horas extra") << "thread " << i;
    }
}

// 3.3 and 4.0 keep tables of their own: codes added or dropped by 4.0, and codes whose wording
// 4.0 changed.
TEST(Catalogos, VersionsKeepTheirOwnTables) {
    // Codes are grouped in pairs, the same code under each version, so a version that answers from
    // the other's table fails on one half of the pair.
    ExpectDescriptions({
        {Catalogo::UsoCFDI, V33, "P01", "Por definir"},
        {Catalogo::UsoCFDI, V40, "P01", ""},
        {Catalogo::UsoCFDI, V40, "CN01", "Nómina"},
        {Catalogo::UsoCFDI, V33, "CN01", ""},
        {Catalogo::UsoCFDI, V40, "CP01", "Pagos"},
        {Catalogo::UsoCFDI, V33, "CP01", ""},
        {Catalogo::UsoCFDI, V40, "S01", "Sin efectos fiscales."},
        {Catalogo::UsoCFDI, V33, "S01", ""},
        {Catalogo::UsoCFDI, V33, "G03", "Gastos en general"},
        {Catalogo::UsoCFDI, V40, "G03", "Gastos en general."},
        {Catalogo::Exportacion, V40, "01", "No aplica"},
        {Catalogo::Exportacion, V33, "01", ""},
        {Catalogo::ObjetoImp, V40, "02", "Sí objeto de impuesto."},
        {Catalogo::ObjetoImp, V33, "02", ""},
        {Catalogo::Periodicidad, V40, "04", "Mensual"},
        {Catalogo::Periodicidad, V33, "04", ""},
        {Catalogo::Meses, V40, "13", "Enero-Febrero"},
        {Catalogo::Meses, V33, "13", ""},
        {Catalogo::TipoRelacion, V33, "08", "Factura generada por pagos en parcialidades"},
        {Catalogo::TipoRelacion, V40, "08", ""},
        {Catalogo::TipoRelacion, V33, "05", "Traslados de mercancias facturados previamente"},
        {Catalogo::TipoRelacion, V40, "05", "Traslados de mercancías facturados previamente"},
        {Catalogo::RegimenFiscal, V33, "601", "General de Ley Personas Morales"},
        {Catalogo::RegimenFiscal, V40, "601", "General de Ley Personas Morales"},
        {Catalogo::RegimenFiscal, V33, "626", "Régimen Simplificado de Confianza"},
        {Catalogo::RegimenFiscal, V40, "626", "Régimen Simplificado de Confianza"},
        // Out of force since 2019, still named by old 3.3 invoices.
        {Catalogo::RegimenFiscal, V33, "609", "Consolidación"},
        {Catalogo::RegimenFiscal, V40, "609", ""},
        {Catalogo::RegimenFiscal, V33, "628", "Hidrocarburos"},
        {Catalogo::RegimenFiscal, V40, "628", ""},
        {Catalogo::Moneda, V40, "VES", "Bolívar digital  (Venezuela)"},
        {Catalogo::Moneda, V33, "VES", ""},
    });
}

// Not const, because the shared catalogues' entries are appended below in both versions.
TEST(Catalogos, DescribesCodesOfEveryKind) {
    std::vector<Lookup> lookups = {
        {Catalogo::FormaPago, V33, "03", "Transferencia electrónica de fondos"},
        {Catalogo::FormaPago, V40, "99", "Por definir"},
        {Catalogo::MetodoPago, V40, "PUE", "Pago en una sola exhibición"},
        {Catalogo::MetodoPago, V33, "PPD", "Pago en parcialidades o diferido"},
        {Catalogo::TipoDeComprobante, V40, "I", "Ingreso"},
        {Catalogo::Impuesto, V33, "002", "IVA"},
        {Catalogo::Moneda, V40, "MXN", "Peso Mexicano"},
        {Catalogo::Moneda, V33, "USD", "Dólar americano"},
        // The first and the last entries of the largest table.
        {Catalogo::ClaveUnidad, V40, "05", "Ascensor"},
        {Catalogo::ClaveUnidad, V33, "ZZ", "Mutuamente definido"},
        {Catalogo::ClaveUnidad, V40, "H87", "Pieza"},
        {Catalogo::ClaveUnidad, V33, "E48", "Unidad de servicio"},
        {Catalogo::ClaveUnidad, V40, "XVO",
         "Contenedor para sólido de partículas grandes a granel (\"nódulos\")"},
    };
    // Nómina and Pagos: one catalogue for both versions.
    const std::vector<Lookup> shared = {
        {Catalogo::TipoNomina, V33, "O", "Nómina ordinaria"},
        {Catalogo::TipoContrato, V33, "01", "Contrato de trabajo por tiempo indeterminado"},
        {Catalogo::TipoJornada, V33, "02", "Nocturna"},
        {Catalogo::TipoRegimen, V33, "03", "Jubilados"},
        {Catalogo::RiesgoPuesto, V33, "1", "Clase I"},
        {Catalogo::PeriodicidadPago, V33, "99", "Otra Periodicidad"},
        {Catalogo::Banco, V33, "002", "BANAMEX"},
        {Catalogo::Estado, V33, "JAL", "Jalisco"},
        {Catalogo::Estado, V33, "CA", "California"},
        {Catalogo::Estado, V33, "AB", "Alberta"},
        {Catalogo::TipoPercepcion, V33, "001", "Sueldos, Salarios  Rayas y Jornales"},
        {Catalogo::TipoDeduccion, V33, "002", "ISR"},
        {Catalogo::TipoOtroPago, V33, "002",
         "Subsidio para el empleo (efectivamente entregado al trabajador)."},
        {Catalogo::TipoHoras, V33, "03", "Simples"},
        {Catalogo::TipoIncapacidad, V33, "02", "Enfermedad en general."},
        {Catalogo::OrigenRecurso, V33, "IP", "Ingresos propios."},
        {Catalogo::TipoCadenaPago, V33, "01", "SPEI"},
    };
    // Each shared entry is checked under 3.3 and again under 4.0 with the same text, e.g.
    // TipoNomina "O" yields two lookups, so a shared table that answers only for one version
    // fails.
    for (const Lookup& l : shared) {
        lookups.push_back(l);
        lookups.push_back({l.catalogo, V40, l.code, l.descripcion});
    }
    ExpectDescriptions(lookups);
}

// Codes are taken exactly as the invoice writes them.
TEST(Catalogos, UnknownCodesHaveNoDescription) {
    // Matching is exact: no trimming, no case folding and no zero padding ("3" does not find
    // "03").
    ExpectDescriptions({
        {Catalogo::ClaveUnidad, V40, "", ""},
        {Catalogo::ClaveUnidad, V40, "QQQ", ""},
        {Catalogo::ClaveUnidad, V40, "h87", ""},
        {Catalogo::ClaveUnidad, V40, " H87", ""},
        {Catalogo::ClaveUnidad, V40, "H87 ", ""},
        {Catalogo::FormaPago, V40, "3", ""},
        {Catalogo::Estado, V40, "jal", ""},
        // The header line of a table is no entry.
        {Catalogo::FormaPago, V40, "id", ""},
        // A code of another catalogue.
        {Catalogo::MetodoPago, V40, "03", ""},
        {Catalogo::FormaPago, V40, "PUE", ""},
    });
}

// CatalogoTexto gives "code - description" when the code is found, and otherwise the bare code
// unchanged, including spaces, lower case and the empty code.
TEST(Catalogos, TextJoinsCodeAndDescription) {
    struct Case {
        Catalogo catalogo;
        CatalogoVersion version;
        const char* code;
        const char* texto;
    };
    const Case cases[] = {
        {Catalogo::ClaveUnidad, V40, "H87", "H87 - Pieza"},
        {Catalogo::UsoCFDI, V33, "P01", "P01 - Por definir"},
        {Catalogo::Estado, V40, "JAL", "JAL - Jalisco"},
        {Catalogo::UsoCFDI, V40, "P01", "P01"},
        {Catalogo::Exportacion, V33, "01", "01"},
        {Catalogo::ClaveUnidad, V40, " h87", " h87"},
        {Catalogo::ClaveUnidad, V40, "", ""},
        {Catalogo::Meses, V33, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatalogoTexto(c.catalogo, c.version, QString::fromUtf8(c.code)),
                  QString::fromUtf8(c.texto))
            << "code \"" << c.code << '"';
    }
}

// Every table the program names is built in and holds every line of its file in
// assets/catalogos/, code for code: a resource that failed to load, or a line lost or misread,
// would otherwise only show as a code without description.
TEST(Catalogos, EveryTableIsBuiltInWhole) {
    // Names the asset file, without extension, behind each catalogue and version; shared
    // catalogues name the same file twice.
    struct Table {
        Catalogo catalogo;
        const char* v33; // nullptr: no such catalogue in 3.3
        const char* v40;
    };
    const Table tables[] = {
        {Catalogo::FormaPago, "cfdi33_formas_pago", "cfdi40_formas_pago"},
        {Catalogo::MetodoPago, "cfdi33_metodos_pago", "cfdi40_metodos_pago"},
        {Catalogo::UsoCFDI, "cfdi33_usos_cfdi", "cfdi40_usos_cfdi"},
        {Catalogo::RegimenFiscal, "cfdi33_regimenes_fiscales", "cfdi40_regimenes_fiscales"},
        {Catalogo::TipoDeComprobante, "cfdi33_tipos_comprobantes", "cfdi40_tipos_comprobantes"},
        {Catalogo::Exportacion, nullptr, "cfdi40_exportaciones"},
        {Catalogo::ObjetoImp, nullptr, "cfdi40_objetos_impuestos"},
        {Catalogo::Impuesto, "cfdi33_impuestos", "cfdi40_impuestos"},
        {Catalogo::TipoRelacion, "cfdi33_tipos_relaciones", "cfdi40_tipos_relaciones"},
        {Catalogo::Periodicidad, nullptr, "cfdi40_periodicidades"},
        {Catalogo::Meses, nullptr, "cfdi40_meses"},
        {Catalogo::Moneda, "cfdi33_monedas", "cfdi40_monedas"},
        {Catalogo::ClaveUnidad, "cfdi33_claves_unidades", "cfdi40_claves_unidades"},
        {Catalogo::TipoNomina, "nomina_tipos_nominas", "nomina_tipos_nominas"},
        {Catalogo::TipoContrato, "nomina_tipos_contratos", "nomina_tipos_contratos"},
        {Catalogo::TipoJornada, "nomina_tipos_jornadas", "nomina_tipos_jornadas"},
        {Catalogo::TipoRegimen, "nomina_tipos_regimenes", "nomina_tipos_regimenes"},
        {Catalogo::RiesgoPuesto, "nomina_riesgos_puestos", "nomina_riesgos_puestos"},
        {Catalogo::PeriodicidadPago, "nomina_periodicidades_pagos", "nomina_periodicidades_pagos"},
        {Catalogo::Banco, "nomina_bancos", "nomina_bancos"},
        {Catalogo::Estado, "nomina_estados", "nomina_estados"},
        {Catalogo::TipoPercepcion, "nomina_tipos_percepciones", "nomina_tipos_percepciones"},
        {Catalogo::TipoDeduccion, "nomina_tipos_deducciones", "nomina_tipos_deducciones"},
        {Catalogo::TipoOtroPago, "nomina_tipos_otros_pagos", "nomina_tipos_otros_pagos"},
        {Catalogo::TipoHoras, "nomina_tipos_horas", "nomina_tipos_horas"},
        {Catalogo::TipoIncapacidad, "nomina_tipos_incapacidades", "nomina_tipos_incapacidades"},
        {Catalogo::OrigenRecurso, "nomina_origenes_recursos", "nomina_origenes_recursos"},
        {Catalogo::TipoCadenaPago, "pagos_tipos_cadena_pago", "pagos_tipos_cadena_pago"},
    };
    // Indexed by each enumerator's integer value, so this relies on every Catalogo value being
    // below kCatalogos; the check at the end reports any catalogue without a row here.
    std::array<bool, kCatalogos> covered{};
    for (const Table& t : tables) {
        covered[static_cast<int>(t.catalogo)] = true;
        for (const auto version : {V33, V40}) {
            const char* name = version == V33 ? t.v33 : t.v40;
            SCOPED_TRACE(testing::Message()
                         << "catalogue " << static_cast<int>(t.catalogo) << ", version "
                         << (version == V33 ? "3.3" : "4.0") << ", " << (name ? name : "none"));
            // A catalogue absent from a version must report no codes at all.
            if (!name) {
                EXPECT_EQ(CatalogoCodigos(t.catalogo, version), 0);
                continue;
            }
            // VELKARO_ASSETS_DIR is joined with the literal at compile time, so the files are read
            // from the asset directory the build names.
            QFile file(QStringLiteral(VELKARO_ASSETS_DIR "/catalogos/%1.tsv").arg(name));
            // A fatal assertion here ends the whole test, so tables after an unreadable file go
            // unchecked.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // SkipEmptyParts drops blank lines, including the empty piece after a final newline,
            // so they never count as codes.
            QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            ASSERT_FALSE(lines.isEmpty());
            // The header line is removed before counting, so the count below covers only codes.
            EXPECT_EQ(lines.takeFirst(), "id\ttexto");
            ASSERT_FALSE(lines.isEmpty()) << "no codes";
            // Equal counts catch extra built-in codes that per-code lookups alone would miss.
            EXPECT_EQ(CatalogoCodigos(t.catalogo, version), lines.size());
            for (const QString& line : lines) {
                // section('\t', 0, 0) is the text before the first tab; section('\t', 1) is
                // everything after it, so a description holding a further tab is compared whole.
                const QString code = line.section('\t', 0, 0);
                EXPECT_EQ(CatalogoDescripcion(t.catalogo, version, code), line.section('\t', 1))
                    << "code \"" << code.toStdString() << '"';
            }
        }
    }
    // Fails for any catalogue that the enumeration has but the table above lacks.
    for (int i = 0; i < kCatalogos; ++i)
        EXPECT_TRUE(covered[i]) << "catalogue " << i << " has no table here";
}

// Every table of assets/catalogos/ is built in whole, the complements' ones too (looked up by
// their file's name): a table copied but left out of the build would show codes without words.
TEST(Catalogos, EveryCopiedTableIsBuiltInWhole) {
    // Every file found by the directory scan is checked, including complement tables that have no
    // Catalogo enumerator.
    const QDir dir(QStringLiteral(VELKARO_ASSETS_DIR "/catalogos"));
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files);
    // These two files must be present, so a wrong directory or an empty listing cannot pass with
    // nothing checked.
    EXPECT_TRUE(files.contains(u"cce11_fracciones_arancelarias.tsv"));
    EXPECT_TRUE(files.contains(u"cce20_municipios.tsv"));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // At least the header and one code.
        ASSERT_GT(lines.size(), 1);
        EXPECT_EQ(lines.takeFirst(), "id\ttexto");
        // The view points into latin, so the byte array must stay alive for as long as tabla is
        // used; the lookup key is the file name with its extension.
        const QByteArray latin = name.toLatin1();
        const QLatin1StringView tabla(latin);
        EXPECT_EQ(TablaCodigos(tabla), lines.size());
        for (const QString& line : lines) {
            const QString code = line.section('\t', 0, 0);
            // ADD_FAILURE followed by break reports one mismatch per file instead of one per line
            // of a large table.
            if (TablaDescripcion(tabla, code) != line.section('\t', 1)) {
                ADD_FAILURE() << "code \"" << code.toStdString() << '"';
                break; // one is enough to tell the table is misread
            }
        }
    }
}

} // namespace
