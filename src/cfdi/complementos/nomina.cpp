/*
 * Maps the payroll complement between its XML element and the Nomina value, and writes that value
 * as JSON. Per-struct tables pair each attribute name with a member and, for coded attributes, a
 * catalogue. ReadNomina walks the element's children, fills each struct from its table, and sets
 * flags or optionals for the sub-elements it finds. WriteJson then retraces the same shape,
 * opening a nested JSON object for each sub-element that was read. Small children such as
 * EntidadSNCF or AccionesOTitulos keep their attributes in the parent struct, with a second table
 * and a has-flag, so both directions agree on whether the child existed.
 */
#include "cfdi/complementos/nomina.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

using C = Catalogo;

// Attributes of the Emisor element itself. The EntidadSNCF attributes live in the same struct but
// sit in the separate table below, so they are read only from that child and written only inside
// its nested object.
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

// Entries that carry a Catalogo mark the attribute as a code of that catalogue. The catalogue name
// need not match the attribute name: ClaveEntFed is tagged with Estado.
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
// Applied to the AccionesOTitulos child, not to the Percepcion element, even though the values are
// stored on Percepcion.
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

// IngresoAcumulable and IngresoNoAcumulable also appear in JubilacionPensionRetiro. Each table is
// applied only to its own element, so the two sets of values never mix.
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
// A one-entry table, so SubsidioCausado is read only from the SubsidioAlEmpleo child and written
// back inside that child's object.
const std::vector<Field<OtroPago>> OtroPago::SubsidioAlEmpleoFields{
    {u"SubsidioCausado", &OtroPago::SubsidioCausado},
};
// Same arrangement for the CompensacionSaldosAFavor child: its three attributes sit on OtroPago
// but are read and written only through this table.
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

// Only the root's own attributes. Every child element is handled by hand in ReadNomina and
// WriteJson.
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
namespace {

// Builds one Percepcion in three steps: its own attributes, then the optional AccionesOTitulos
// child folded into the same record, then each HorasExtra child as a separate record. All lookups
// use uri, the Nomina element's namespace.
Percepcion readPercepcion(const XmlNode& element, const QString& uri) {
    Percepcion p;
    ReadFields(element, p);
    // Only the first AccionesOTitulos child is used. The flag records that it was present, so
    // WriteJson re-creates the nested object even when both of its values are empty.
    if (const XmlNode* a = FirstChild(element, uri, u"AccionesOTitulos")) {
        p.hasAccionesOTitulos = true;
        ReadFields(*a, p, Percepcion::AccionesOTitulosFields);
    }
    ReadEach(element, uri, u"HorasExtra", p.HorasExtra, ReadRecord<HoraExtra>);
    return p;
}

// Same pattern as readPercepcion, but with two optional children, each with its own table and
// flag. Both may be present at once, and each is read independently.
OtroPago readOtroPago(const XmlNode& element, const QString& uri) {
    OtroPago o;
    ReadFields(element, o);
    if (const XmlNode* s = FirstChild(element, uri, u"SubsidioAlEmpleo")) {
        o.hasSubsidioAlEmpleo = true;
        ReadFields(*s, o, OtroPago::SubsidioAlEmpleoFields);
    }
    if (const XmlNode* c = FirstChild(element, uri, u"CompensacionSaldosAFavor")) {
        o.hasCompensacionSaldosAFavor = true;
        ReadFields(*c, o, OtroPago::CompensacionSaldosAFavorFields);
    }
    return o;
}

} // namespace

// Reads the root attributes, then looks up each known child by name. Children found through
// FirstChild contribute only their first occurrence. Children with any other name are never looked
// up, so they leave no trace in the result.
Nomina ReadNomina(const XmlNode& element) {
    // The namespace comes from the element itself, so the lookups work for whatever namespace the
    // complement was declared in, as long as its children share it.
    const QString& uri = element.namespaceUri;
    Nomina n;
    ReadFields(element, n);
    if (const XmlNode* e = FirstChild(element, uri, u"Emisor")) {
        // Emisor is optional: it stays empty unless the element exists, and WriteJson then leaves
        // out the key.
        n.Emisor = ReadRecord<NominaEmisor>(*e);
        if (const XmlNode* s = FirstChild(*e, uri, u"EntidadSNCF")) {
            // The child's attributes go into the Emisor record just built, through the second
            // table. WriteJson checks this flag to re-create the nested EntidadSNCF object.
            n.Emisor->hasEntidadSNCF = true;
            ReadFields(*s, *n.Emisor, NominaEmisor::EntidadSNCFFields);
        }
    }
    if (const XmlNode* r = FirstChild(element, uri, u"Receptor")) {
        // Receptor is a plain member, not an optional. With no Receptor element it keeps its
        // default values and is still written to JSON.
        ReadFields(*r, n.Receptor);
        ReadEach(*r, uri, u"SubContratacion", n.Receptor.SubContrataciones,
                 ReadRecord<SubContratacion>);
    }
    if (const XmlNode* p = FirstChild(element, uri, u"Percepciones")) {
        // emplace creates the Percepciones record first, so its attributes and children can be
        // read into it by reference. The record exists whenever the element does, even when it has
        // no Percepcion children.
        auto& ps = n.Percepciones.emplace();
        ReadFields(*p, ps);
        // The lambda adapts readPercepcion, which also needs the namespace, to the one-argument
        // reader that ReadEach takes.
        ReadEach(*p, uri, u"Percepcion", ps.Percepcion,
                 [&](const XmlNode& e) { return readPercepcion(e, uri); });
        if (const XmlNode* j = FirstChild(*p, uri, u"JubilacionPensionRetiro"))
            ps.JubilacionPensionRetiro = ReadRecord<JubilacionPensionRetiro>(*j);
        if (const XmlNode* s = FirstChild(*p, uri, u"SeparacionIndemnizacion"))
            ps.SeparacionIndemnizacion = ReadRecord<SeparacionIndemnizacion>(*s);
    }
    if (const XmlNode* d = FirstChild(element, uri, u"Deducciones")) {
        auto& ds = n.Deducciones.emplace();
        ReadFields(*d, ds);
        ReadEach(*d, uri, u"Deduccion", ds.Deduccion, ReadRecord<Deduccion>);
    }
    // OtrosPagos and Incapacidades keep no attributes of their own here, so only their item
    // children are collected, straight into flat vectors on Nomina.
    if (const XmlNode* o = FirstChild(element, uri, u"OtrosPagos"))
        ReadEach(*o, uri, u"OtroPago", n.OtrosPagos,
                 [&](const XmlNode& e) { return readOtroPago(e, uri); });
    if (const XmlNode* i = FirstChild(element, uri, u"Incapacidades"))
        ReadEach(*i, uri, u"Incapacidad", n.Incapacidades, ReadRecord<Incapacidad>);
    return n;
}

// Writes the Nomina members in the shape ReadNomina built: root attributes first, then each child
// under its own key. It opens and closes objects on the shared JsonWriter directly, so every
// beginObject below must stay paired with its endObject, or all later output nests wrongly.
void WriteJson(ModelJson& m, const Nomina& n) {
    JsonWriter& w = m.json();
    m.fields(n);
    if (n.Emisor) {
        w.key(u"Emisor");
        w.beginObject();
        m.fields(*n.Emisor);
        if (n.Emisor->hasEntidadSNCF) {
            w.key(u"EntidadSNCF");
            w.beginObject();
            m.fields(*n.Emisor, NominaEmisor::EntidadSNCFFields);
            w.endObject();
        }
        w.endObject();
    }
    w.key(u"Receptor");
    w.beginObject();
    m.fields(n.Receptor);
    m.records(u"SubContratacion", n.Receptor.SubContrataciones);
    w.endObject();
    if (n.Percepciones) {
        const Percepciones& ps = *n.Percepciones;
        w.key(u"Percepciones");
        w.beginObject();
        m.fields(ps);
        // Each Percepcion is written by hand because its AccionesOTitulos values go into a nested
        // object. The lambda opens and closes the item's object itself.
        m.array(u"Percepcion", ps.Percepcion, [&](const Percepcion& p) {
            w.beginObject();
            m.fields(p);
            if (p.hasAccionesOTitulos) {
                w.key(u"AccionesOTitulos");
                w.beginObject();
                m.fields(p, Percepcion::AccionesOTitulosFields);
                w.endObject();
            }
            m.records(u"HorasExtra", p.HorasExtra);
            w.endObject();
        });
        if (ps.JubilacionPensionRetiro)
            m.object(u"JubilacionPensionRetiro", *ps.JubilacionPensionRetiro);
        if (ps.SeparacionIndemnizacion)
            m.object(u"SeparacionIndemnizacion", *ps.SeparacionIndemnizacion);
        w.endObject();
    }
    if (n.Deducciones) {
        w.key(u"Deducciones");
        w.beginObject();
        m.fields(*n.Deducciones);
        m.records(u"Deduccion", n.Deducciones->Deduccion);
        w.endObject();
    }
    // Unlike Percepciones and Deducciones, the OtrosPagos wrapper has no record of its own. Its
    // items therefore become an array keyed by the wrapper's name rather than by OtroPago.
    m.array(u"OtrosPagos", n.OtrosPagos, [&](const OtroPago& o) {
        w.beginObject();
        m.fields(o);
        if (o.hasSubsidioAlEmpleo) {
            w.key(u"SubsidioAlEmpleo");
            w.beginObject();
            m.fields(o, OtroPago::SubsidioAlEmpleoFields);
            w.endObject();
        }
        if (o.hasCompensacionSaldosAFavor) {
            w.key(u"CompensacionSaldosAFavor");
            w.beginObject();
            m.fields(o, OtroPago::CompensacionSaldosAFavorFields);
            w.endObject();
        }
        w.endObject();
    });
    // Incapacidades are written the same way: a plain array under the wrapper's name, with no
    // enclosing object.
    m.records(u"Incapacidades", n.Incapacidades);
}

} // namespace velkaro::cfdi
