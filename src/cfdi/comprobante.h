#pragma once

#include "cfdi/catalogos.h"
#include "document/decimal.h"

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

using Amount = std::optional<Decimal>;

// One attribute of a model struct: its XML name, the member it fills and, for a code, the
// catalogue that describes it. Each struct lists its attributes in schema order in Fields.
template <class R> struct Field {
    QStringView name;
    std::variant<QString R::*, Amount R::*> member;
    std::optional<Catalogo> catalogo = std::nullopt;
};

// An element kept as it is written, for complements the program has no model of (Carta
// Porte, Comercio Exterior...) and for addenda: in document order.
struct Nodo {
    QString name;         // qualified name as written, e.g. "cartaporte20:Ubicacion"
    QString namespaceUri; // the namespace the prefix is bound to ("" when none)
    std::vector<std::pair<QString, QString>> attributes; // namespace declarations left out
    QString text;                                        // the element's own text, if any
    std::vector<Nodo> children;

    QString localName() const { return name.mid(name.indexOf(u':') + 1); }
};

// A transferred or withheld tax: of a concept, of the comprobante's totals, of a payment or
// of a paid document. Base, TipoFactor and TasaOCuota are empty where the node has none
// (3.3 totals of withholdings, Pagos 1.0).
struct LineaImpuesto {
    Amount Base;
    QString Impuesto;
    QString TipoFactor;
    Amount TasaOCuota;
    Amount Importe;
    static const std::vector<Field<LineaImpuesto>> Fields;   // cfdi and Pagos 1.0 names
    static const std::vector<Field<LineaImpuesto>> FieldsDR; // Pagos 2.0 of a paid document
    static const std::vector<Field<LineaImpuesto>> FieldsP;  // Pagos 2.0 of a payment
};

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

// The fiscal stamp, versions 1.0 and 1.1.
struct TimbreFiscalDigital {
    QString Version;
    QString UUID;
    QString FechaTimbrado;
    QString RfcProvCertif;
    QString Leyenda;
    QString SelloCFD;
    QString NoCertificadoSAT;
    QString SelloSAT;
    bool hasLeyenda = false;                                       // Leyenda written (even empty)
    static const std::vector<Field<TimbreFiscalDigital>> Fields;   // 1.1 names
    static const std::vector<Field<TimbreFiscalDigital>> Fields10; // 1.0 names
};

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
    QString Version;
    std::optional<PagosTotales> Totales; // 2.0
    std::vector<struct Pago> Pago;
    static const std::vector<Field<Pagos>> Fields;
};

// Nómina 1.2.
struct NominaEmisor {
    QString Curp;
    QString RegistroPatronal;
    QString RfcPatronOrigen;
    QString OrigenRecurso;     // EntidadSNCF
    Amount MontoRecursoPropio; // EntidadSNCF
    bool hasEntidadSNCF = false;
    static const std::vector<Field<NominaEmisor>> Fields;
    static const std::vector<Field<NominaEmisor>> EntidadSNCFFields;
};

struct SubContratacion {
    QString RfcLabora;
    Amount PorcentajeTiempo;
    static const std::vector<Field<SubContratacion>> Fields;
};

struct NominaReceptor {
    QString Curp;
    QString NumSeguridadSocial;
    QString FechaInicioRelLaboral;
    QString Antiguedad; // "Antigüedad" in the file
    QString TipoContrato;
    QString Sindicalizado;
    QString TipoJornada;
    QString TipoRegimen;
    QString NumEmpleado;
    QString Departamento;
    QString Puesto;
    QString RiesgoPuesto;
    QString PeriodicidadPago;
    QString Banco;
    QString CuentaBancaria;
    Amount SalarioBaseCotApor;
    Amount SalarioDiarioIntegrado;
    QString ClaveEntFed;
    std::vector<SubContratacion> SubContrataciones;
    static const std::vector<Field<NominaReceptor>> Fields;
};

struct HoraExtra { // one HorasExtra element
    QString Dias;
    QString TipoHoras;
    QString HorasExtra;
    Amount ImportePagado;
    static const std::vector<Field<HoraExtra>> Fields;
};

struct Percepcion {
    QString TipoPercepcion;
    QString Clave;
    QString Concepto;
    Amount ImporteGravado;
    Amount ImporteExento;
    Amount ValorMercado;      // AccionesOTitulos
    Amount PrecioAlOtorgarse; // AccionesOTitulos
    bool hasAccionesOTitulos = false;
    std::vector<HoraExtra> HorasExtra;
    static const std::vector<Field<Percepcion>> Fields;
    static const std::vector<Field<Percepcion>> AccionesOTitulosFields;
};

struct JubilacionPensionRetiro {
    Amount TotalUnaExhibicion;
    Amount TotalParcialidad;
    Amount MontoDiario;
    Amount IngresoAcumulable;
    Amount IngresoNoAcumulable;
    static const std::vector<Field<JubilacionPensionRetiro>> Fields;
};

struct SeparacionIndemnizacion {
    Amount TotalPagado;
    QString NumAniosServicio; // "NumAñosServicio" in the file
    Amount UltimoSueldoMensOrd;
    Amount IngresoAcumulable;
    Amount IngresoNoAcumulable;
    static const std::vector<Field<SeparacionIndemnizacion>> Fields;
};

struct Percepciones {
    Amount TotalSueldos;
    Amount TotalSeparacionIndemnizacion;
    Amount TotalJubilacionPensionRetiro;
    Amount TotalGravado;
    Amount TotalExento;
    std::vector<struct Percepcion> Percepcion;
    std::optional<struct JubilacionPensionRetiro> JubilacionPensionRetiro;
    std::optional<struct SeparacionIndemnizacion> SeparacionIndemnizacion;
    static const std::vector<Field<Percepciones>> Fields;
};

struct Deduccion {
    QString TipoDeduccion;
    QString Clave;
    QString Concepto;
    Amount Importe;
    static const std::vector<Field<Deduccion>> Fields;
};

struct Deducciones {
    Amount TotalOtrasDeducciones;
    Amount TotalImpuestosRetenidos;
    std::vector<struct Deduccion> Deduccion;
    static const std::vector<Field<Deducciones>> Fields;
};

struct OtroPago {
    QString TipoOtroPago;
    QString Clave;
    QString Concepto;
    Amount Importe;
    Amount SubsidioCausado; // SubsidioAlEmpleo
    bool hasSubsidioAlEmpleo = false;
    Amount SaldoAFavor;     // CompensacionSaldosAFavor
    QString Anio;           // CompensacionSaldosAFavor "Año"
    Amount RemanenteSalFav; // CompensacionSaldosAFavor
    bool hasCompensacionSaldosAFavor = false;
    static const std::vector<Field<OtroPago>> Fields;
    static const std::vector<Field<OtroPago>> SubsidioAlEmpleoFields;
    static const std::vector<Field<OtroPago>> CompensacionSaldosAFavorFields;
};

struct Incapacidad {
    QString DiasIncapacidad;
    QString TipoIncapacidad;
    Amount ImporteMonetario;
    static const std::vector<Field<Incapacidad>> Fields;
};

struct Nomina {
    QString Version;
    QString TipoNomina;
    QString FechaPago;
    QString FechaInicialPago;
    QString FechaFinalPago;
    Amount NumDiasPagados;
    Amount TotalPercepciones;
    Amount TotalDeducciones;
    Amount TotalOtrosPagos;
    std::optional<NominaEmisor> Emisor;
    NominaReceptor Receptor;
    std::optional<struct Percepciones> Percepciones;
    std::optional<struct Deducciones> Deducciones;
    std::vector<OtroPago> OtrosPagos;
    std::vector<Incapacidad> Incapacidades;
    static const std::vector<Field<Nomina>> Fields;
};

// Impuestos locales 1.0.
struct ImpuestoLocal {
    QString Nombre; // ImpLocRetenido or ImpLocTrasladado
    Amount Tasa;    // TasadeRetencion or TasadeTraslado
    Amount Importe;
    static const std::vector<Field<ImpuestoLocal>> RetencionFields;
    static const std::vector<Field<ImpuestoLocal>> TrasladoFields;
};

struct ImpuestosLocales {
    QString version;
    Amount TotaldeRetenciones;
    Amount TotaldeTraslados;
    std::vector<ImpuestoLocal> RetencionesLocales;
    std::vector<ImpuestoLocal> TrasladosLocales;
    static const std::vector<Field<ImpuestosLocales>> Fields;
};

// One complement of the comprobante, in document order: a known one read into its model,
// any other kept as written.
using Complemento = std::variant<TimbreFiscalDigital, Pagos, Nomina, ImpuestosLocales, Nodo>;

// A CFDI 3.3 or 4.0.
// An amount attribute whose text is not a number the model can hold: kept as written.
struct ImporteIlegible {
    QString elemento; // the element's qualified name, "cfdi:Comprobante"
    QString atributo; // "Total"
    QString valor;    // the text as written
};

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
