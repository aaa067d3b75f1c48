/*
 * Declares the payroll complement as plain structs that mirror its XML elements, together with the
 * reader that builds them and the JSON writer that emits them. Each struct carries static Field
 * tables that name its attributes. The attributes of small single-use children are flattened into
 * the parent struct, next to a has-flag that records whether that child was present.
 */
#pragma once

#include "cfdi/model.h"

namespace velkaro {
// Only a forward declaration: the functions below take XmlNode by reference, so its definition is
// not needed here.
struct XmlNode;
}

// The payroll complement (Nómina 1.2).
namespace velkaro::cfdi {

// Likewise used only by reference, in WriteJson.
class ModelJson;

// Nómina 1.2.
struct NominaEmisor {
    QString Curp;
    QString RegistroPatronal;
    QString RfcPatronOrigen;
    QString OrigenRecurso;     // EntidadSNCF
    Amount MontoRecursoPropio; // EntidadSNCF
    // True only if the EntidadSNCF child was found. It tells an absent child apart from one whose
    // attributes are all empty.
    bool hasEntidadSNCF = false;
    static const std::vector<Field<NominaEmisor>> Fields;
    static const std::vector<Field<NominaEmisor>> EntidadSNCFFields;
};

// One SubContratacion child of Receptor. A Receptor may have any number of them.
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
    // One entry for each SubContratacion child found under Receptor; empty when there are none.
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
    // Set only when an AccionesOTitulos child exists. ValorMercado and PrecioAlOtorgarse are
    // written out only when it is true.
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
    // The elaborated struct keyword is needed because this member's name hides the type of the
    // same name inside this struct. The same holds for the two optionals below and for
    // Deducciones::Deduccion.
    std::vector<struct Percepcion> Percepcion;
    // Empty unless the element was found under Percepciones; WriteJson then leaves out its key.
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
    // Presence flag for the SubsidioAlEmpleo child. SubsidioCausado alone cannot show presence,
    // because it stays empty when the child exists but lacks the attribute.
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
    static constexpr char16_t Element[] = u"Nomina"; // its element, and its key in the JSON
    QString Version;
    QString TipoNomina;
    QString FechaPago;
    QString FechaInicialPago;
    QString FechaFinalPago;
    Amount NumDiasPagados;
    Amount TotalPercepciones;
    Amount TotalDeducciones;
    Amount TotalOtrosPagos;
    // Optional: stays empty when the file has no Emisor, and WriteJson then leaves it out.
    std::optional<NominaEmisor> Emisor;
    // Not optional: written to JSON even when the element is absent, with its default values.
    NominaReceptor Receptor;
    std::optional<struct Percepciones> Percepciones;
    std::optional<struct Deducciones> Deducciones;
    // The OtroPago items found under OtrosPagos. The wrapper element itself is not kept.
    std::vector<OtroPago> OtrosPagos;
    std::vector<Incapacidad> Incapacidades;
    static const std::vector<Field<Nomina>> Fields;
};

// Reads a nomina12:Nomina.
Nomina ReadNomina(const XmlNode& element);
// Its JSON members.
void WriteJson(ModelJson& m, const Nomina& n);

} // namespace velkaro::cfdi
