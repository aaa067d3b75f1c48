#include "cfdi/comprobante.h"

namespace velkaro::cfdi {

using C = Catalogo;

const std::vector<Field<LineaImpuesto>> LineaImpuesto::Fields{
    {u"Base", &LineaImpuesto::Base},
    {u"Impuesto", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactor", &LineaImpuesto::TipoFactor},
    {u"TasaOCuota", &LineaImpuesto::TasaOCuota},
    {u"Importe", &LineaImpuesto::Importe},
};
const std::vector<Field<LineaImpuesto>> LineaImpuesto::FieldsDR{
    {u"BaseDR", &LineaImpuesto::Base},
    {u"ImpuestoDR", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactorDR", &LineaImpuesto::TipoFactor},
    {u"TasaOCuotaDR", &LineaImpuesto::TasaOCuota},
    {u"ImporteDR", &LineaImpuesto::Importe},
};
const std::vector<Field<LineaImpuesto>> LineaImpuesto::FieldsP{
    {u"BaseP", &LineaImpuesto::Base},
    {u"ImpuestoP", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactorP", &LineaImpuesto::TipoFactor},
    {u"TasaOCuotaP", &LineaImpuesto::TasaOCuota},
    {u"ImporteP", &LineaImpuesto::Importe},
};

const std::vector<Field<InformacionGlobal>> InformacionGlobal::Fields{
    {u"Periodicidad", &InformacionGlobal::Periodicidad, C::Periodicidad},
    {u"Meses", &InformacionGlobal::Meses, C::Meses},
    {u"Año", &InformacionGlobal::Anio},
};

const std::vector<Field<CfdiRelacionados>> CfdiRelacionados::Fields{
    {u"TipoRelacion", &CfdiRelacionados::TipoRelacion, C::TipoRelacion},
};

const std::vector<Field<Emisor>> Emisor::Fields{
    {u"Rfc", &Emisor::Rfc},
    {u"Nombre", &Emisor::Nombre},
    {u"RegimenFiscal", &Emisor::RegimenFiscal, C::RegimenFiscal},
    {u"FacAtrAdquirente", &Emisor::FacAtrAdquirente},
};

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

const std::vector<Field<Parte>> Parte::Fields{
    {u"ClaveProdServ", &Parte::ClaveProdServ},
    {u"NoIdentificacion", &Parte::NoIdentificacion},
    {u"Cantidad", &Parte::Cantidad},
    {u"Unidad", &Parte::Unidad},
    {u"Descripcion", &Parte::Descripcion},
    {u"ValorUnitario", &Parte::ValorUnitario},
    {u"Importe", &Parte::Importe},
};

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

const std::vector<Field<TimbreFiscalDigital>> TimbreFiscalDigital::Fields{
    {u"Version", &TimbreFiscalDigital::Version},
    {u"UUID", &TimbreFiscalDigital::UUID},
    {u"FechaTimbrado", &TimbreFiscalDigital::FechaTimbrado},
    {u"RfcProvCertif", &TimbreFiscalDigital::RfcProvCertif},
    {u"Leyenda", &TimbreFiscalDigital::Leyenda},
    {u"SelloCFD", &TimbreFiscalDigital::SelloCFD},
    {u"NoCertificadoSAT", &TimbreFiscalDigital::NoCertificadoSAT},
    {u"SelloSAT", &TimbreFiscalDigital::SelloSAT},
};
const std::vector<Field<TimbreFiscalDigital>> TimbreFiscalDigital::Fields10{
    {u"version", &TimbreFiscalDigital::Version},
    {u"UUID", &TimbreFiscalDigital::UUID},
    {u"FechaTimbrado", &TimbreFiscalDigital::FechaTimbrado},
    {u"selloCFD", &TimbreFiscalDigital::SelloCFD},
    {u"noCertificadoSAT", &TimbreFiscalDigital::NoCertificadoSAT},
    {u"selloSAT", &TimbreFiscalDigital::SelloSAT},
};

const std::vector<Field<DoctoRelacionado>> DoctoRelacionado::Fields{
    {u"IdDocumento", &DoctoRelacionado::IdDocumento},
    {u"Serie", &DoctoRelacionado::Serie},
    {u"Folio", &DoctoRelacionado::Folio},
    {u"MonedaDR", &DoctoRelacionado::MonedaDR, C::Moneda},
    {u"EquivalenciaDR", &DoctoRelacionado::EquivalenciaDR},
    {u"TipoCambioDR", &DoctoRelacionado::TipoCambioDR},
    {u"MetodoDePagoDR", &DoctoRelacionado::MetodoDePagoDR, C::MetodoPago},
    {u"NumParcialidad", &DoctoRelacionado::NumParcialidad},
    {u"ImpSaldoAnt", &DoctoRelacionado::ImpSaldoAnt},
    {u"ImpPagado", &DoctoRelacionado::ImpPagado},
    {u"ImpSaldoInsoluto", &DoctoRelacionado::ImpSaldoInsoluto},
    {u"ObjetoImpDR", &DoctoRelacionado::ObjetoImpDR, C::ObjetoImp},
};

const std::vector<Field<Pago>> Pago::Fields{
    {u"FechaPago", &Pago::FechaPago},
    {u"FormaDePagoP", &Pago::FormaDePagoP, C::FormaPago},
    {u"MonedaP", &Pago::MonedaP, C::Moneda},
    {u"TipoCambioP", &Pago::TipoCambioP},
    {u"Monto", &Pago::Monto},
    {u"NumOperacion", &Pago::NumOperacion},
    {u"RfcEmisorCtaOrd", &Pago::RfcEmisorCtaOrd},
    {u"NomBancoOrdExt", &Pago::NomBancoOrdExt},
    {u"CtaOrdenante", &Pago::CtaOrdenante},
    {u"RfcEmisorCtaBen", &Pago::RfcEmisorCtaBen},
    {u"CtaBeneficiario", &Pago::CtaBeneficiario},
    {u"TipoCadPago", &Pago::TipoCadPago, C::TipoCadenaPago},
    {u"CertPago", &Pago::CertPago},
    {u"CadPago", &Pago::CadPago},
    {u"SelloPago", &Pago::SelloPago},
};

const std::vector<Field<PagosTotales>> PagosTotales::Fields{
    {u"TotalRetencionesIVA", &PagosTotales::TotalRetencionesIVA},
    {u"TotalRetencionesISR", &PagosTotales::TotalRetencionesISR},
    {u"TotalRetencionesIEPS", &PagosTotales::TotalRetencionesIEPS},
    {u"TotalTrasladosBaseIVA16", &PagosTotales::TotalTrasladosBaseIVA16},
    {u"TotalTrasladosImpuestoIVA16", &PagosTotales::TotalTrasladosImpuestoIVA16},
    {u"TotalTrasladosBaseIVA8", &PagosTotales::TotalTrasladosBaseIVA8},
    {u"TotalTrasladosImpuestoIVA8", &PagosTotales::TotalTrasladosImpuestoIVA8},
    {u"TotalTrasladosBaseIVA0", &PagosTotales::TotalTrasladosBaseIVA0},
    {u"TotalTrasladosImpuestoIVA0", &PagosTotales::TotalTrasladosImpuestoIVA0},
    {u"TotalTrasladosBaseIVAExento", &PagosTotales::TotalTrasladosBaseIVAExento},
    {u"MontoTotalPagos", &PagosTotales::MontoTotalPagos},
};

const std::vector<Field<Pagos>> Pagos::Fields{
    {u"Version", &Pagos::Version},
};

const std::vector<Field<NominaEmisor>> NominaEmisor::Fields{
    {u"Curp", &NominaEmisor::Curp},
    {u"RegistroPatronal", &NominaEmisor::RegistroPatronal},
    {u"RfcPatronOrigen", &NominaEmisor::RfcPatronOrigen},
};
const std::vector<Field<NominaEmisor>> NominaEmisor::EntidadSNCFFields{
    {u"OrigenRecurso", &NominaEmisor::OrigenRecurso, C::OrigenRecurso},
    {u"MontoRecursoPropio", &NominaEmisor::MontoRecursoPropio},
};

const std::vector<Field<SubContratacion>> SubContratacion::Fields{
    {u"RfcLabora", &SubContratacion::RfcLabora},
    {u"PorcentajeTiempo", &SubContratacion::PorcentajeTiempo},
};

const std::vector<Field<NominaReceptor>> NominaReceptor::Fields{
    {u"Curp", &NominaReceptor::Curp},
    {u"NumSeguridadSocial", &NominaReceptor::NumSeguridadSocial},
    {u"FechaInicioRelLaboral", &NominaReceptor::FechaInicioRelLaboral},
    {u"Antigüedad", &NominaReceptor::Antiguedad},
    {u"TipoContrato", &NominaReceptor::TipoContrato, C::TipoContrato},
    {u"Sindicalizado", &NominaReceptor::Sindicalizado},
    {u"TipoJornada", &NominaReceptor::TipoJornada, C::TipoJornada},
    {u"TipoRegimen", &NominaReceptor::TipoRegimen, C::TipoRegimen},
    {u"NumEmpleado", &NominaReceptor::NumEmpleado},
    {u"Departamento", &NominaReceptor::Departamento},
    {u"Puesto", &NominaReceptor::Puesto},
    {u"RiesgoPuesto", &NominaReceptor::RiesgoPuesto, C::RiesgoPuesto},
    {u"PeriodicidadPago", &NominaReceptor::PeriodicidadPago, C::PeriodicidadPago},
    {u"Banco", &NominaReceptor::Banco, C::Banco},
    {u"CuentaBancaria", &NominaReceptor::CuentaBancaria},
    {u"SalarioBaseCotApor", &NominaReceptor::SalarioBaseCotApor},
    {u"SalarioDiarioIntegrado", &NominaReceptor::SalarioDiarioIntegrado},
    {u"ClaveEntFed", &NominaReceptor::ClaveEntFed, C::Estado},
};

const std::vector<Field<HoraExtra>> HoraExtra::Fields{
    {u"Dias", &HoraExtra::Dias},
    {u"TipoHoras", &HoraExtra::TipoHoras, C::TipoHoras},
    {u"HorasExtra", &HoraExtra::HorasExtra},
    {u"ImportePagado", &HoraExtra::ImportePagado},
};

const std::vector<Field<Percepcion>> Percepcion::Fields{
    {u"TipoPercepcion", &Percepcion::TipoPercepcion, C::TipoPercepcion},
    {u"Clave", &Percepcion::Clave},
    {u"Concepto", &Percepcion::Concepto},
    {u"ImporteGravado", &Percepcion::ImporteGravado},
    {u"ImporteExento", &Percepcion::ImporteExento},
};
const std::vector<Field<Percepcion>> Percepcion::AccionesOTitulosFields{
    {u"ValorMercado", &Percepcion::ValorMercado},
    {u"PrecioAlOtorgarse", &Percepcion::PrecioAlOtorgarse},
};

const std::vector<Field<JubilacionPensionRetiro>> JubilacionPensionRetiro::Fields{
    {u"TotalUnaExhibicion", &JubilacionPensionRetiro::TotalUnaExhibicion},
    {u"TotalParcialidad", &JubilacionPensionRetiro::TotalParcialidad},
    {u"MontoDiario", &JubilacionPensionRetiro::MontoDiario},
    {u"IngresoAcumulable", &JubilacionPensionRetiro::IngresoAcumulable},
    {u"IngresoNoAcumulable", &JubilacionPensionRetiro::IngresoNoAcumulable},
};

const std::vector<Field<SeparacionIndemnizacion>> SeparacionIndemnizacion::Fields{
    {u"TotalPagado", &SeparacionIndemnizacion::TotalPagado},
    {u"NumAñosServicio", &SeparacionIndemnizacion::NumAniosServicio},
    {u"UltimoSueldoMensOrd", &SeparacionIndemnizacion::UltimoSueldoMensOrd},
    {u"IngresoAcumulable", &SeparacionIndemnizacion::IngresoAcumulable},
    {u"IngresoNoAcumulable", &SeparacionIndemnizacion::IngresoNoAcumulable},
};

const std::vector<Field<Percepciones>> Percepciones::Fields{
    {u"TotalSueldos", &Percepciones::TotalSueldos},
    {u"TotalSeparacionIndemnizacion", &Percepciones::TotalSeparacionIndemnizacion},
    {u"TotalJubilacionPensionRetiro", &Percepciones::TotalJubilacionPensionRetiro},
    {u"TotalGravado", &Percepciones::TotalGravado},
    {u"TotalExento", &Percepciones::TotalExento},
};

const std::vector<Field<Deduccion>> Deduccion::Fields{
    {u"TipoDeduccion", &Deduccion::TipoDeduccion, C::TipoDeduccion},
    {u"Clave", &Deduccion::Clave},
    {u"Concepto", &Deduccion::Concepto},
    {u"Importe", &Deduccion::Importe},
};

const std::vector<Field<Deducciones>> Deducciones::Fields{
    {u"TotalOtrasDeducciones", &Deducciones::TotalOtrasDeducciones},
    {u"TotalImpuestosRetenidos", &Deducciones::TotalImpuestosRetenidos},
};

const std::vector<Field<OtroPago>> OtroPago::Fields{
    {u"TipoOtroPago", &OtroPago::TipoOtroPago, C::TipoOtroPago},
    {u"Clave", &OtroPago::Clave},
    {u"Concepto", &OtroPago::Concepto},
    {u"Importe", &OtroPago::Importe},
};
const std::vector<Field<OtroPago>> OtroPago::SubsidioAlEmpleoFields{
    {u"SubsidioCausado", &OtroPago::SubsidioCausado},
};
const std::vector<Field<OtroPago>> OtroPago::CompensacionSaldosAFavorFields{
    {u"SaldoAFavor", &OtroPago::SaldoAFavor},
    {u"Año", &OtroPago::Anio},
    {u"RemanenteSalFav", &OtroPago::RemanenteSalFav},
};

const std::vector<Field<Incapacidad>> Incapacidad::Fields{
    {u"DiasIncapacidad", &Incapacidad::DiasIncapacidad},
    {u"TipoIncapacidad", &Incapacidad::TipoIncapacidad, C::TipoIncapacidad},
    {u"ImporteMonetario", &Incapacidad::ImporteMonetario},
};

const std::vector<Field<Nomina>> Nomina::Fields{
    {u"Version", &Nomina::Version},
    {u"TipoNomina", &Nomina::TipoNomina, C::TipoNomina},
    {u"FechaPago", &Nomina::FechaPago},
    {u"FechaInicialPago", &Nomina::FechaInicialPago},
    {u"FechaFinalPago", &Nomina::FechaFinalPago},
    {u"NumDiasPagados", &Nomina::NumDiasPagados},
    {u"TotalPercepciones", &Nomina::TotalPercepciones},
    {u"TotalDeducciones", &Nomina::TotalDeducciones},
    {u"TotalOtrosPagos", &Nomina::TotalOtrosPagos},
};

const std::vector<Field<ImpuestoLocal>> ImpuestoLocal::RetencionFields{
    {u"ImpLocRetenido", &ImpuestoLocal::Nombre},
    {u"TasadeRetencion", &ImpuestoLocal::Tasa},
    {u"Importe", &ImpuestoLocal::Importe},
};
const std::vector<Field<ImpuestoLocal>> ImpuestoLocal::TrasladoFields{
    {u"ImpLocTrasladado", &ImpuestoLocal::Nombre},
    {u"TasadeTraslado", &ImpuestoLocal::Tasa},
    {u"Importe", &ImpuestoLocal::Importe},
};

const std::vector<Field<ImpuestosLocales>> ImpuestosLocales::Fields{
    {u"version", &ImpuestosLocales::version},
    {u"TotaldeRetenciones", &ImpuestosLocales::TotaldeRetenciones},
    {u"TotaldeTraslados", &ImpuestosLocales::TotaldeTraslados},
};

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

const TimbreFiscalDigital* Comprobante::timbre() const {
    for (const Complemento& c : Complementos)
        if (const auto* t = std::get_if<TimbreFiscalDigital>(&c))
            return t;
    return nullptr;
}

} // namespace velkaro::cfdi
