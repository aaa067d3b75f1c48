#pragma once

#include "cfdi/complementos/timbrefiscal.h"
#include "cfdi/model.h"
#include "document/jsonwriter.h"

#include <QIODevice>
#include <optional>
#include <variant>
#include <vector>

namespace velkaro {
struct XmlNode;
}

// The CFDI de Retenciones e información de pagos, versions 1.0 and 2.0: the constancias that
// banks, brokers, platforms and employers issue for what they withheld. One model serves both
// versions; members are named as 2.0 writes them, and each struct has the field tables of both
// (Fields for 2.0, Fields10 for 1.0, whose names differ: RFCEmisor, montoTotOperacion, Ejerc…).
// The JSON writes the names of the file's own version.
namespace velkaro::cfdi {

class ModelJson;

struct RetencionRelacionado { // 2.0: CfdiRetenRelacionados
    QString TipoRelacion;
    QString UUID;
    static const std::vector<Field<RetencionRelacionado>> Fields;
};

struct RetencionEmisor {
    QString RfcE;
    QString NomDenRazSocE;
    QString CurpE;          // 1.0 only (CURPE)
    QString RegimenFiscalE; // 2.0 only
    static const std::vector<Field<RetencionEmisor>> Fields;
    static const std::vector<Field<RetencionEmisor>> Fields10;
};

struct RetencionNacional {
    QString RfcR;
    QString NomDenRazSocR;
    QString CurpR;
    QString DomicilioFiscalR; // 2.0 only
    static const std::vector<Field<RetencionNacional>> Fields;
    static const std::vector<Field<RetencionNacional>> Fields10;
};

struct RetencionExtranjero {
    QString NumRegIdTribR;
    QString NomDenRazSocR;
    static const std::vector<Field<RetencionExtranjero>> Fields;
    static const std::vector<Field<RetencionExtranjero>> Fields10;
};

struct RetencionReceptor {
    QString NacionalidadR; // "Nacional" or "Extranjero"
    std::optional<RetencionNacional> Nacional;
    std::optional<RetencionExtranjero> Extranjero;
    static const std::vector<Field<RetencionReceptor>> Fields;
    static const std::vector<Field<RetencionReceptor>> Fields10;
};

struct RetencionPeriodo {
    QString MesIni;
    QString MesFin;
    QString Ejercicio;
    static const std::vector<Field<RetencionPeriodo>> Fields;
    static const std::vector<Field<RetencionPeriodo>> Fields10;
};

struct ImpRetenido {
    Amount BaseRet;
    QString ImpuestoRet; // 2.0 "001" ISR, "002" IVA, "003" IEPS; 1.0 "01", "02", "03"
    Amount MontoRet;
    QString TipoPagoRet; // 2.0 a code ("01"…"04"); 1.0 "Pago definitivo" or "Pago provisional"
    static const std::vector<Field<ImpRetenido>> Fields;
    static const std::vector<Field<ImpRetenido>> Fields10;
};

struct RetencionTotales {
    Amount MontoTotOperacion;
    Amount MontoTotGrav;
    Amount MontoTotExent;
    Amount MontoTotRet;
    Amount UtilidadBimestral;  // 2.0 only
    Amount ISRCorrespondiente; // 2.0 only
    std::vector<ImpRetenido> ImpRetenidos;
    static const std::vector<Field<RetencionTotales>> Fields;
    static const std::vector<Field<RetencionTotales>> Fields10;
};

// One complement of the constancia: the stamp read into its model, every other one (Dividendos,
// Intereses, Pagos a extranjeros…) kept as written and drawn from what it holds.
using ComplementoRetencion = std::variant<TimbreFiscalDigital, Nodo>;

struct Retenciones {
    QString Version;       // "1.0" or "2.0"
    QString NoCertificado; // 1.0 NumCert
    QString Certificado;   // 1.0 Cert
    QString Sello;
    QString FolioInt;
    QString FechaExp;
    QString LugarExpRetenc; // 2.0 only
    QString CveRetenc;
    QString DescRetenc;
    std::vector<RetencionRelacionado> CfdiRetenRelacionados;
    RetencionEmisor Emisor;
    RetencionReceptor Receptor;
    RetencionPeriodo Periodo;
    RetencionTotales Totales;
    std::vector<ComplementoRetencion> Complementos;
    std::vector<Nodo> Addenda;
    std::vector<ImporteIlegible> ImportesIlegibles;
    static const std::vector<Field<Retenciones>> Fields;
    static const std::vector<Field<Retenciones>> Fields10;

    bool v10() const { return Version == u"1.0"; }
    // The stamp among the complements, or null.
    const TimbreFiscalDigital* timbre() const;
    // The receptor's RFC, or its foreign tax id when it is foreign.
    QString receptorId() const;
    QString receptorNombre() const;
};

// Reads a retenciones:Retenciones element of either version.
Retenciones ReadRetenciones(const XmlNode& element);

// The text of the constancia's two-dimensional code. 2.0:
// "https://prodretencionverificacion.clouda.sat.gob.mx/?id=UUID&re=RFC&rr=RFC&tt=TOTAL&fe=LAST8"
// with tt written as a 3.3/4.0 total and fe the last eight characters of the seal; 1.0:
// "?re=RFC&rr=RFC&tt=0000000001.000000&id=UUID", tt with ten integer digits and six decimals.
// A foreign receptor gives nr=, its tax id padded on the left with zeros to 20 characters, in
// place of rr=. An "&" in an RFC is written "&amp;". Empty without a stamp.
QString CodigoQrRetenciones(const Retenciones& r);

// The constancia as JSON, with the same conventions as a comprobante's (names as the file's
// version writes them, catalogue descriptions, the stamp's chain and the code's text at the
// end), written to out as it is made; false when a write failed.
bool RetencionesToJson(const Retenciones& r, QIODevice& out, const JsonMembers& extra = {});

// The built-in tables the constancia's codes are described with.
namespace tablas {
inline constexpr char ClavesRetencion[] = "ret20_claves_retencion.tsv";
inline constexpr char TiposPagoRetencion[] = "ret20_tipos_pago_retencion.tsv";
inline constexpr char TiposImpuesto[] = "ret20_tipos_impuestos.tsv"; // 1.0: 01 ISR, 02 IVA…
inline constexpr char Periodos[] = "ret20_periodos.tsv";             // 01 Enero…
inline constexpr char Paises[] = "ret20_paises.tsv";
inline constexpr char EntidadesFederativas[] = "ret20_entidades_federativas.tsv";
inline constexpr char TiposContribuyente[] = "ret20_tipos_contribuyentes.tsv";
inline constexpr char TiposDividendo[] = "ret20_tipos_dividendos_utilidades.tsv";
inline constexpr char Periodicidades[] = "ret20_periodicidades.tsv";
} // namespace tablas

} // namespace velkaro::cfdi
