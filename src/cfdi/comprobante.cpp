/*
 * Defines the attribute tables for the comprobante and its parts, and finds the stamp among its
 * complements. Each table pairs an attribute name with the member it fills and, for coded
 * attributes, the catalogue that describes its code. The readers and writers take these tables, so
 * the names listed here decide which attributes are picked up.
 */
#include "cfdi/comprobante.h"

namespace velkaro::cfdi {

using C = Catalogo;

// Periodicidad and Meses are tagged with their catalogues; Año has none.
const std::vector<Field<InformacionGlobal>> InformacionGlobal::Fields{
    {u"Periodicidad", &InformacionGlobal::Periodicidad, C::Periodicidad},
    {u"Meses", &InformacionGlobal::Meses, C::Meses},
    {u"Año", &InformacionGlobal::Anio},
};

// Only TipoRelacion is an attribute here. The related UUIDs come from child elements, so they are
// not in this table.
const std::vector<Field<CfdiRelacionados>> CfdiRelacionados::Fields{
    {u"TipoRelacion", &CfdiRelacionados::TipoRelacion, C::TipoRelacion},
};

const std::vector<Field<Emisor>> Emisor::Fields{
    {u"Rfc", &Emisor::Rfc},
    {u"Nombre", &Emisor::Nombre},
    {u"RegimenFiscal", &Emisor::RegimenFiscal, C::RegimenFiscal},
    {u"FacAtrAdquirente", &Emisor::FacAtrAdquirente},
};

// RegimenFiscalReceptor shares the RegimenFiscal catalogue with the Emisor's RegimenFiscal.
const std::vector<Field<Receptor>> Receptor::Fields{
    {u"Rfc", &Receptor::Rfc},
    {u"Nombre", &Receptor::Nombre},
    {u"DomicilioFiscalReceptor", &Receptor::DomicilioFiscalReceptor},
    {u"ResidenciaFiscal", &Receptor::ResidenciaFiscal},
    {u"NumRegIdTrib", &Receptor::NumRegIdTrib},
    {u"RegimenFiscalReceptor", &Receptor::RegimenFiscalReceptor, C::RegimenFiscal},
    {u"UsoCFDI", &Receptor::UsoCFDI, C::UsoCFDI},
};

const std::vector<Field<ACuentaTerceros>> ACuentaTerceros::Fields{
    {u"RfcACuentaTerceros", &ACuentaTerceros::RfcACuentaTerceros},
    {u"NombreACuentaTerceros", &ACuentaTerceros::NombreACuentaTerceros},
    {u"RegimenFiscalACuentaTerceros", &ACuentaTerceros::RegimenFiscalACuentaTerceros,
     C::RegimenFiscal},
    {u"DomicilioFiscalACuentaTerceros", &ACuentaTerceros::DomicilioFiscalACuentaTerceros},
};

// Unlike Concepto, Parte has no ClaveUnidad and no attribute tagged with a catalogue.
const std::vector<Field<Parte>> Parte::Fields{
    {u"ClaveProdServ", &Parte::ClaveProdServ},
    {u"NoIdentificacion", &Parte::NoIdentificacion},
    {u"Cantidad", &Parte::Cantidad},
    {u"Unidad", &Parte::Unidad},
    {u"Descripcion", &Parte::Descripcion},
    {u"ValorUnitario", &Parte::ValorUnitario},
    {u"Importe", &Parte::Importe},
};

// The taxes, third party, customs numbers, property accounts, complements and parts of a Concepto
// are child elements, so they are not in this table.
const std::vector<Field<Concepto>> Concepto::Fields{
    {u"ClaveProdServ", &Concepto::ClaveProdServ},
    {u"NoIdentificacion", &Concepto::NoIdentificacion},
    {u"Cantidad", &Concepto::Cantidad},
    {u"ClaveUnidad", &Concepto::ClaveUnidad, C::ClaveUnidad},
    {u"Unidad", &Concepto::Unidad},
    {u"Descripcion", &Concepto::Descripcion},
    {u"ValorUnitario", &Concepto::ValorUnitario},
    {u"Importe", &Concepto::Importe},
    {u"Descuento", &Concepto::Descuento},
    {u"ObjetoImp", &Concepto::ObjetoImp, C::ObjetoImp},
};

const std::vector<Field<Impuestos>> Impuestos::Fields{
    {u"TotalImpuestosRetenidos", &Impuestos::TotalImpuestosRetenidos},
    {u"TotalImpuestosTrasladados", &Impuestos::TotalImpuestosTrasladados},
};

// One table serves both 3.3 and 4.0, listing the root attributes of either version together.
const std::vector<Field<Comprobante>> Comprobante::Fields{
    {u"Version", &Comprobante::Version},
    {u"Serie", &Comprobante::Serie},
    {u"Folio", &Comprobante::Folio},
    {u"Fecha", &Comprobante::Fecha},
    {u"Sello", &Comprobante::Sello},
    {u"FormaPago", &Comprobante::FormaPago, C::FormaPago},
    {u"NoCertificado", &Comprobante::NoCertificado},
    {u"Certificado", &Comprobante::Certificado},
    {u"CondicionesDePago", &Comprobante::CondicionesDePago},
    {u"SubTotal", &Comprobante::SubTotal},
    {u"Descuento", &Comprobante::Descuento},
    {u"Moneda", &Comprobante::Moneda, C::Moneda},
    {u"TipoCambio", &Comprobante::TipoCambio},
    {u"Total", &Comprobante::Total},
    {u"TipoDeComprobante", &Comprobante::TipoDeComprobante, C::TipoDeComprobante},
    {u"Exportacion", &Comprobante::Exportacion, C::Exportacion},
    {u"MetodoPago", &Comprobante::MetodoPago, C::MetodoPago},
    {u"LugarExpedicion", &Comprobante::LugarExpedicion},
    {u"Confirmacion", &Comprobante::Confirmacion},
};

// Scans Complementos in order and returns the first alternative holding a TimbreFiscalDigital, so
// a later stamp is never returned; it returns null when there is none. The pointer refers into
// Complementos, so it stays valid only while that vector is not changed.
const TimbreFiscalDigital* Comprobante::timbre() const {
    for (const Complemento& c : Complementos)
        if (const auto* t = std::get_if<TimbreFiscalDigital>(&c))
            return t;
    return nullptr;
}

} // namespace velkaro::cfdi
