#pragma once

#include "cfdi/complementos.h"
#include "cfdi/model.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The CFDI 3.3 and 4.0 invoice as a plain value: every attribute of the comprobante, its
// parties, concepts with their taxes, tax totals, related CFDI and complements. Texts are
// kept exactly as written; amounts as the exact decimal written (absent, or not a number,
// is empty). Names follow the XML. Nothing here knows of pages.
namespace velkaro::cfdi {

struct InformacionGlobal {
    QString Periodicidad;
    QString Meses;
    QString Anio; // "Año" in the file
    static const std::vector<Field<InformacionGlobal>> Fields;
};

struct CfdiRelacionados {
    QString TipoRelacion;
    QStringList UUIDs; // the UUID of each cfdi:CfdiRelacionado
    static const std::vector<Field<CfdiRelacionados>> Fields;
};

struct Emisor {
    QString Rfc;
    QString Nombre;
    QString RegimenFiscal;
    QString FacAtrAdquirente;
    static const std::vector<Field<Emisor>> Fields;
};

struct Receptor {
    QString Rfc;
    QString Nombre;
    QString DomicilioFiscalReceptor;
    QString ResidenciaFiscal;
    QString NumRegIdTrib;
    QString RegimenFiscalReceptor;
    QString UsoCFDI;
    static const std::vector<Field<Receptor>> Fields;
};

struct ACuentaTerceros {
    QString RfcACuentaTerceros;
    QString NombreACuentaTerceros;
    QString RegimenFiscalACuentaTerceros;
    QString DomicilioFiscalACuentaTerceros;
    static const std::vector<Field<ACuentaTerceros>> Fields;
};

struct Parte {
    QString ClaveProdServ;
    QString NoIdentificacion;
    Amount Cantidad;
    QString Unidad;
    QString Descripcion;
    Amount ValorUnitario;
    Amount Importe;
    QStringList InformacionAduanera; // NumeroPedimento of each
    static const std::vector<Field<Parte>> Fields;
};

struct Concepto {
    QString ClaveProdServ;
    QString NoIdentificacion;
    Amount Cantidad;
    QString ClaveUnidad;
    QString Unidad;
    QString Descripcion;
    Amount ValorUnitario;
    Amount Importe;
    Amount Descuento;
    QString ObjetoImp;
    std::vector<LineaImpuesto> Traslados;
    std::vector<LineaImpuesto> Retenciones;
    std::optional<ACuentaTerceros> aCuentaTerceros;
    QStringList InformacionAduanera; // NumeroPedimento of each
    QStringList CuentaPredial;       // Numero of each (3.3 has one, 4.0 several)
    std::vector<Nodo> ComplementoConcepto;
    std::vector<Parte> Partes;
    static const std::vector<Field<Concepto>> Fields;
};

// The comprobante's tax totals: one line per tax (and, for transfers, per factor and rate).
struct Impuestos {
    Amount TotalImpuestosRetenidos;
    Amount TotalImpuestosTrasladados;
    std::vector<LineaImpuesto> Retenciones;
    std::vector<LineaImpuesto> Traslados;
    static const std::vector<Field<Impuestos>> Fields;
};

// A CFDI 3.3 or 4.0.

struct Comprobante {
    QString Version;
    QString Serie;
    QString Folio;
    QString Fecha;
    QString Sello;
    QString FormaPago;
    QString NoCertificado;
    QString Certificado;
    QString CondicionesDePago;
    Amount SubTotal;
    Amount Descuento;
    QString Moneda;
    Amount TipoCambio;
    Amount Total;
    QString TipoDeComprobante;
    QString Exportacion;
    QString MetodoPago;
    QString LugarExpedicion;
    QString Confirmacion;
    std::optional<struct InformacionGlobal> InformacionGlobal;
    std::vector<struct CfdiRelacionados> CfdiRelacionados;
    struct Emisor Emisor;
    struct Receptor Receptor;
    std::vector<struct Concepto> Conceptos;
    std::optional<struct Impuestos> Impuestos;
    std::vector<Complemento> Complementos;
    std::vector<Nodo> Addenda;
    // Amounts that are not numbers of the model (more than 19 integer digits, say), in the
    // order of the file: shown as they are written wherever the amount would be.
    std::vector<ImporteIlegible> ImportesIlegibles;
    static const std::vector<Field<Comprobante>> Fields;

    // The catalogues this comprobante's codes are described with.
    CatalogoVersion catalogoVersion() const {
        return Version == u"3.3" ? CatalogoVersion::V33 : CatalogoVersion::V40;
    }
    // The first stamp among the complements, or null.
    const TimbreFiscalDigital* timbre() const;
};

} // namespace velkaro::cfdi
