/*
 * Turns the CFDI 3.3/4.0 model into one JSON object through a ModelJson, whose JsonWriter does the
 * writing. The byte-array form opens a QBuffer over a QByteArray and passes it to the streaming
 * form. The streaming form points the writer at the device, writes the comprobante's sections in a
 * fixed order and ends with a flush. Each concept goes out through writeConcepto, which nests its
 * taxes, third-party data, customs numbers, complements and parts. The stamp's members and the
 * caller's extra members come last, just before the object closes.
 */
#include "cfdi/comprobantejson.h"

#include "cfdi/modeljson.h"
#include "cfdi/timbre.h"
#include "document/jsonwriter.h"

#include <QBuffer>

namespace velkaro::cfdi {

namespace {

// Writes one concept as an element of the Conceptos array. The Impuestos object is opened only
// when the concept has at least one transfer or withholding line, so a concept without taxes has
// no Impuestos key at all. Here Traslados comes before Retenciones.
void writeConcepto(ModelJson& m, const Concepto& c) {
    JsonWriter& w = m.json();
    w.beginObject();
    m.fields(c);
    if (!c.Traslados.empty() || !c.Retenciones.empty()) {
        w.key(u"Impuestos");
        w.beginObject();
        m.lineas(u"Traslados", c.Traslados, LineaImpuesto::Fields);
        m.lineas(u"Retenciones", c.Retenciones, LineaImpuesto::Fields);
        w.endObject();
    }
    if (c.aCuentaTerceros)
        m.object(u"ACuentaTerceros", *c.aCuentaTerceros);
    m.strings(u"InformacionAduanera", c.InformacionAduanera);
    m.strings(u"CuentaPredial", c.CuentaPredial);
    // Each concept complement is written as a generic node, whatever its kind.
    m.array(u"ComplementoConcepto", c.ComplementoConcepto, [&](const Nodo& n) { m.nodo(n); });
    m.array(u"Parte", c.Partes, [&](const Parte& p) {
        w.beginObject();
        m.fields(p);
        m.strings(u"InformacionAduanera", p.InformacionAduanera);
        w.endObject();
    });
    w.endObject();
}

} // namespace

QByteArray ComprobanteToJson(const Comprobante& c) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Whatever the streaming call returns, the bytes gathered in the buffer are returned as they
    // stand.
    ComprobanteToJson(c, buffer);
    return bytes;
}

bool ComprobanteToJson(const Comprobante& c, QIODevice& out, const JsonMembers& extra) {
    ModelJson m(c.catalogoVersion());
    JsonWriter& w = m.json();
    // The sink is set before anything is written, so every piece of text goes to out as the writer
    // makes it.
    w.setSink(&out);
    w.beginObject();
    m.fields(c);
    if (c.InformacionGlobal)
        m.object(u"InformacionGlobal", *c.InformacionGlobal);
    m.array(u"CfdiRelacionados", c.CfdiRelacionados, [&](const CfdiRelacionados& r) {
        w.beginObject();
        m.fields(r);
        m.strings(u"UUID", r.UUIDs);
        w.endObject();
    });
    m.object(u"Emisor", c.Emisor);
    m.object(u"Receptor", c.Receptor);
    m.array(u"Conceptos", c.Conceptos,
            [&](const Concepto& concepto) { writeConcepto(m, concepto); });
    // At the comprobante level Retenciones is written before Traslados, the reverse of
    // writeConcepto's order.
    if (c.Impuestos) {
        w.key(u"Impuestos");
        w.beginObject();
        m.fields(*c.Impuestos);
        m.lineas(u"Retenciones", c.Impuestos->Retenciones, LineaImpuesto::Fields);
        m.lineas(u"Traslados", c.Impuestos->Traslados, LineaImpuesto::Fields);
        w.endObject();
    }
    m.array(u"Complemento", c.Complementos, [&](const Complemento& x) { WriteJson(m, x); });
    m.array(u"Addenda", c.Addenda, [&](const Nodo& n) { m.nodo(n); });
    m.importesIlegibles(c.ImportesIlegibles);
    // A draft has neither: no stamp, and no code to verify it with.
    if (const TimbreFiscalDigital* t = c.timbre()) {
        // The original chain comes from the stamp alone, while the code's text is built from the
        // whole comprobante.
        w.member(u"CadenaOriginalTimbre", CadenaOriginalTimbre(*t));
        w.member(u"CodigoQr", CodigoQrTexto(c));
    }
    if (extra)
        extra(w);
    w.endObject();
    // The result is flush's: false when a write to out failed.
    return w.flush();
}

} // namespace velkaro::cfdi
