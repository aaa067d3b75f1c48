/*
 * Writes the CFDI 3.2 record as one JSON object, built in memory. Two tables of member pointers
 * give the key and the field for every text and every amount, written in table order. After them
 * come the concept slots up to LastConceptoSlot, then NumConceptos, then the caller's extra
 * members. Each amount becomes a number token made from the decimal's own text, so no binary
 * floating point touches it.
 */
#include "cfdi/facturajson.h"

#include "document/jsonwriter.h"

#include <utility>

namespace velkaro {

namespace {

// The decimal exactly as the record keeps it, a valid JSON number: "1000.00", "-150.00".
void decimal(JsonWriter& w, const char* name, const Decimal& value) {
    w.key(QString::fromLatin1(name));
    w.number(QByteArray::fromStdString(value.toStdString()));
}

void text(JsonWriter& w, const char* name, const QString& value) {
    w.member(QString::fromLatin1(name), value);
}

// Each key equals the field's name, and the row order is the output order. A text field added to
// Factura reaches the JSON only through a row here.
const std::pair<const char*, QString Factura::*> TextFields[] = {
    {"Folio", &Factura::Folio},
    {"Serie", &Factura::Serie},
    {"Fecha", &Factura::Fecha},
    {"FechaTimbrado", &Factura::FechaTimbrado},
    {"LugarExpedicion", &Factura::LugarExpedicion},
    {"Moneda", &Factura::Moneda},
    {"Descuento", &Factura::Descuento},
    {"EmisorRfc", &Factura::EmisorRfc},
    {"EmisorNombre", &Factura::EmisorNombre},
    {"EmisorTelefono", &Factura::EmisorTelefono},
    {"EmisorCodigoPostal", &Factura::EmisorCodigoPostal},
    {"EmisorCalle", &Factura::EmisorCalle},
    {"EmisorNoExterior", &Factura::EmisorNoExterior},
    {"EmisorNoInterior", &Factura::EmisorNoInterior},
    {"EmisorColonia", &Factura::EmisorColonia},
    {"EmisorLocalidad", &Factura::EmisorLocalidad},
    {"EmisorMunicipio", &Factura::EmisorMunicipio},
    {"EmisorEstado", &Factura::EmisorEstado},
    {"EmisorPais", &Factura::EmisorPais},
    {"EmisorRegimen", &Factura::EmisorRegimen},
    {"ReceptorRfc", &Factura::ReceptorRfc},
    {"ReceptorNombre", &Factura::ReceptorNombre},
    {"ReceptorTelefono", &Factura::ReceptorTelefono},
    {"ReceptorCodigoPostal", &Factura::ReceptorCodigoPostal},
    {"ReceptorCalle", &Factura::ReceptorCalle},
    {"ReceptorNoExterior", &Factura::ReceptorNoExterior},
    {"ReceptorNoInterior", &Factura::ReceptorNoInterior},
    {"ReceptorColonia", &Factura::ReceptorColonia},
    {"ReceptorLocalidad", &Factura::ReceptorLocalidad},
    {"ReceptorMunicipio", &Factura::ReceptorMunicipio},
    {"ReceptorEstado", &Factura::ReceptorEstado},
    {"ReceptorPais", &Factura::ReceptorPais},
    {"MetodoDePago", &Factura::MetodoDePago},
    {"NumCtaPago", &Factura::NumCtaPago},
    {"FormaDePago", &Factura::FormaDePago},
    {"Uuid", &Factura::Uuid},
    {"NoCertificado", &Factura::NoCertificado},
    {"NoCertificadoSat", &Factura::NoCertificadoSat},
    {"CadenaTimbre", &Factura::CadenaTimbre},
    {"Sello", &Factura::Sello},
    {"SelloSat", &Factura::SelloSat},
    {"TipoDeComprobante", &Factura::TipoDeComprobante},
};

// Same scheme for the amounts, which are written after all of the texts.
const std::pair<const char*, Decimal Factura::*> AmountFields[] = {
    {"SubTotal", &Factura::SubTotal},
    {"IvaTrasladado", &Factura::IvaTrasladado},
    {"Total", &Factura::Total},
    {"IvaRetenido", &Factura::IvaRetenido},
    {"IsrRetenido", &Factura::IsrRetenido},
};

} // namespace

QByteArray FacturaToJson(const Factura& f, const JsonMembers& extra) {
    JsonWriter w;
    w.beginObject();
    for (const auto& [name, member] : TextFields)
        text(w, name, f.*member);
    for (const auto& [name, member] : AmountFields)
        decimal(w, name, f.*member);
    w.key(u"Conceptos");
    w.beginArray();
    // last is -1 when no slot holds a line, so the loop never runs and Conceptos is written as [].
    // Empty slots between lines are still written, so each array index equals its slot number.
    const int last = LastConceptoSlot(f);
    for (int i = 0; i <= last; ++i) {
        // i never exceeds last, which is an index into this same vector, so it stays in range.
        const Concepto& c = f.Conceptos[static_cast<std::size_t>(i)];
        w.beginObject();
        text(w, "NoIdentificacion", c.NoIdentificacion);
        decimal(w, "Cantidad", c.Cantidad);
        text(w, "Descripcion", c.Descripcion);
        decimal(w, "ValorUnitario", c.ValorUnitario);
        decimal(w, "Descuento", c.Descuento);
        decimal(w, "Importe", c.Importe);
        text(w, "Unidad", c.Unidad);
        w.endObject();
    }
    w.endArray();
    w.key(u"NumConceptos");
    // Written from the stored count, independent of how many slots the array holds.
    w.number(QByteArray::number(f.NumConceptos));
    if (extra)
        extra(w);
    w.endObject();
    // The whole document is returned at once, unlike the 3.3/4.0 writer, which streams.
    return w.text();
}

} // namespace velkaro
