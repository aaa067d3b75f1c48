#pragma once

#include <QString>

namespace velkaro::cfdi {

// The version of the CFDI whose catalogues apply: 3.3 and 4.0 keep tables of their own
// (UsoCFDI P01 exists only in 3.3; CN01, CP01 and S01 only in 4.0).
enum class CatalogoVersion { V33, V40 };

// The SAT catalogues the program describes codes with. The Nómina 1.2 and Pagos ones are
// the same for both versions.
enum class Catalogo {
    FormaPago,
    MetodoPago,
    UsoCFDI,
    RegimenFiscal,
    TipoDeComprobante,
    Exportacion, // 4.0 only
    ObjetoImp,   // 4.0 only
    Impuesto,
    TipoRelacion,
    Periodicidad, // 4.0 only (InformacionGlobal)
    Meses,        // 4.0 only (InformacionGlobal)
    Moneda,
    ClaveUnidad,
    TipoNomina,
    TipoContrato,
    TipoJornada,
    TipoRegimen,
    RiesgoPuesto,
    PeriodicidadPago,
    Banco,
    Estado, // ClaveEntFed: the state code of Mexico, USA or Canada
    TipoPercepcion,
    TipoDeduccion,
    TipoOtroPago,
    TipoHoras,
    TipoIncapacidad,
    OrigenRecurso,
    TipoCadenaPago,
};

// How many catalogues there are (Catalogo runs from 0 to kCatalogos - 1).
inline constexpr int kCatalogos = static_cast<int>(Catalogo::TipoCadenaPago) + 1;

// The description of code in a catalogue of the given version, or an empty text when the
// catalogue does not hold that code (or does not exist for that version).
QString CatalogoDescripcion(Catalogo catalogo, CatalogoVersion version, const QString& code);

// "code - description" when the code is known, the code alone otherwise ("" stays "").
QString CatalogoTexto(Catalogo catalogo, CatalogoVersion version, const QString& code);

// How many codes the catalogue of the given version holds: 0 when it does not exist for that
// version, or when its built-in table could not be read.
qsizetype CatalogoCodigos(Catalogo catalogo, CatalogoVersion version);

// The catalogues of the complements, each named by its built-in table's file
// ("ccp31_tipos_permiso.tsv", "cce20_incoterms.tsv", "ret20_claves_retencion.tsv"): the
// description of code there, or an empty text when the table does not hold that code or is not
// built in. Each table is read once, on its first use.
QString TablaDescripcion(QLatin1StringView tabla, const QString& code);
// "code - description" when the code is known, the code alone otherwise ("" stays "").
QString TablaTexto(QLatin1StringView tabla, const QString& code);
// How many codes the table holds (0 when it is not built in).
qsizetype TablaCodigos(QLatin1StringView tabla);

} // namespace velkaro::cfdi
