/*
 * Declares the payment complement as one set of structs shared by versions 1.0 and 2.0, with the
 * members of both versions side by side. ReadPagos fills whichever members the file has, and
 * WriteJson writes them back out.
 */
#pragma once

#include "cfdi/model.h"

namespace velkaro {
// Forward-declared, since only references to it appear here.
struct XmlNode;
}

// The complement for receipts of payment (Pagos 1.0 and 2.0).
namespace velkaro::cfdi {

class ModelJson;

// Pagos 1.0 and 2.0.
struct DoctoRelacionado {
    QString IdDocumento;
    QString Serie;
    QString Folio;
    QString MonedaDR;
    Amount EquivalenciaDR;  // 2.0
    Amount TipoCambioDR;    // 1.0
    QString MetodoDePagoDR; // 1.0
    QString NumParcialidad;
    Amount ImpSaldoAnt;
    Amount ImpPagado;
    Amount ImpSaldoInsoluto;
    QString ObjetoImpDR; // 2.0
    // Lines from the document's ImpuestosDR child, read with the DR table.
    std::vector<LineaImpuesto> RetencionesDR;
    std::vector<LineaImpuesto> TrasladosDR;
    static const std::vector<Field<DoctoRelacionado>> Fields;
};

struct Pago {
    QString FechaPago;
    QString FormaDePagoP;
    QString MonedaP;
    Amount TipoCambioP;
    Amount Monto;
    QString NumOperacion;
    QString RfcEmisorCtaOrd;
    QString NomBancoOrdExt;
    QString CtaOrdenante;
    QString RfcEmisorCtaBen;
    QString CtaBeneficiario;
    QString TipoCadPago;
    QString CertPago;
    QString CadPago;
    QString SelloPago;
    std::vector<DoctoRelacionado> DoctosRelacionados;
    std::vector<LineaImpuesto> RetencionesP; // 2.0 ImpuestosP, or 1.0 Impuestos
    // Filled the same way as RetencionesP: from ImpuestosP lines in 2.0 and from Impuestos lines
    // in 1.0.
    std::vector<LineaImpuesto> TrasladosP;
    Amount TotalImpuestosRetenidos;   // 1.0 Impuestos
    Amount TotalImpuestosTrasladados; // 1.0 Impuestos
    static const std::vector<Field<Pago>> Fields;
};

struct PagosTotales {
    Amount TotalRetencionesIVA;
    Amount TotalRetencionesISR;
    Amount TotalRetencionesIEPS;
    Amount TotalTrasladosBaseIVA16;
    Amount TotalTrasladosImpuestoIVA16;
    Amount TotalTrasladosBaseIVA8;
    Amount TotalTrasladosImpuestoIVA8;
    Amount TotalTrasladosBaseIVA0;
    Amount TotalTrasladosImpuestoIVA0;
    Amount TotalTrasladosBaseIVAExento;
    Amount MontoTotalPagos;
    static const std::vector<Field<PagosTotales>> Fields;
};

struct Pagos {
    static constexpr char16_t Element[] = u"Pagos"; // its element, and its key in the JSON
    QString Version;
    std::optional<PagosTotales> Totales; // 2.0
    // The elaborated struct names the type, because this member's name hides it.
    std::vector<struct Pago> Pago;
    static const std::vector<Field<Pagos>> Fields;
};

// Reads a pago10:Pagos or pago20:Pagos.
Pagos ReadPagos(const XmlNode& element);
// Its JSON members.
void WriteJson(ModelJson& m, const Pagos& p);

} // namespace velkaro::cfdi
