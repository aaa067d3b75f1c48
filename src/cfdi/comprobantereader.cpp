/*
 * Builds the CFDI 3.3/4.0 model from a parsed comprobante element, and builds the attribute list
 * shown beside any document. ReadComprobante reads the root's own fields, then walks its direct
 * children once and sends each one, by namespace and local name, to the matching reader. Every
 * match uses the root's own namespace URI, so the prefix the file binds plays no part. Children it
 * does not recognise are skipped. AttributeList walks every node of the document recursively.
 */
#include "cfdi/comprobantereader.h"

#include "cfdi/complementos.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

namespace {

// Gives one entry for each direct child named local in uri, in document order, so the list has as
// many entries as there are such children.
QStringList attributeOfEach(const XmlNode& parent, const QString& uri, QStringView local,
                            QStringView attribute) {
    QStringList values;
    ForEachElement(parent, [&](const XmlNode& e) {
        if (Is(e, uri, local))
            values << Attr(e, attribute);
    });
    return values;
}

Parte readParte(const XmlNode& element, const QString& uri) {
    Parte p;
    ReadFields(element, p);
    p.InformacionAduanera =
        attributeOfEach(element, uri, u"InformacionAduanera", u"NumeroPedimento");
    return p;
}

Concepto readConcepto(const XmlNode& element, const QString& uri) {
    Concepto c;
    ReadFields(element, c);
    ForEachElement(element, [&](const XmlNode& child) {
        if (Is(child, uri, u"Impuestos")) {
            ReadLineasImpuesto(child, uri, QString(), LineaImpuesto::Fields, c.Retenciones,
                               c.Traslados);
        } else if (Is(child, uri, u"ACuentaTerceros")) {
            // optional::emplace replaces any earlier value, so when there are two ACuentaTerceros
            // children the last one wins. The same holds for InformacionGlobal and Impuestos
            // below.
            ReadFields(child, c.aCuentaTerceros.emplace());
        } else if (Is(child, uri, u"InformacionAduanera")) {
            c.InformacionAduanera << Attr(child, u"NumeroPedimento");
        } else if (Is(child, uri, u"CuentaPredial")) {
            c.CuentaPredial << Attr(child, u"Numero");
        } else if (Is(child, uri, u"ComplementoConcepto")) {
            // Every element inside ComplementoConcepto is kept as a generic node, in document
            // order.
            ForEachElement(child,
                           [&](const XmlNode& e) { c.ComplementoConcepto.push_back(ReadNodo(e)); });
        } else if (Is(child, uri, u"Parte")) {
            c.Partes.push_back(readParte(child, uri));
        }
    });
    return c;
}

// Appends node's attributes, then those of its descendants, depth first. Non-element nodes add
// nothing. An element without attributes gets no header line, but its children are still visited.
// Example: <Emisor Rfc="X"/> adds "[Emisor]\r\nRfc - X\r\n".
void appendAttributes(QString& out, const XmlNode& node) {
    if (!node.isElement())
        return;
    // The element's name heads its attributes, so the issuer's Rfc reads apart from the
    // receiver's.
    if (!node.attributes.empty()) {
        out += u'[';
        out += LocalName(node);
        out += QLatin1String("]\r\n");
    }
    for (const XmlAttribute& a : node.attributes) {
        out += a.localName();
        out += QLatin1String(" - ");
        out += a.value;
        out += QLatin1String("\r\n");
    }
    for (const auto& child : node.children)
        appendAttributes(out, *child);
}

} // namespace

Comprobante ReadComprobante(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    Comprobante c;
    UnreadAmounts unread;
    ReadFields(element, c);
    ForEachElement(element, [&](const XmlNode& child) {
        if (Is(child, uri, u"InformacionGlobal")) {
            ReadFields(child, c.InformacionGlobal.emplace());
        } else if (Is(child, uri, u"CfdiRelacionados")) {
            CfdiRelacionados r;
            ReadFields(child, r);
            // Each CfdiRelacionados element keeps its own list of UUIDs, one for each
            // CfdiRelacionado child.
            r.UUIDs = attributeOfEach(child, uri, u"CfdiRelacionado", u"UUID");
            c.CfdiRelacionados.push_back(std::move(r));
        } else if (Is(child, uri, u"Emisor")) {
            ReadFields(child, c.Emisor);
        } else if (Is(child, uri, u"Receptor")) {
            ReadFields(child, c.Receptor);
        } else if (Is(child, uri, u"Conceptos")) {
            // Room for every concept at once: a list grown by doubling would hold up to twice
            // the room, and both lists while it moves them.
            c.Conceptos.reserve(c.Conceptos.size() + child.children.size());
            // Only Concepto children are kept. Anything else inside Conceptos is ignored, although
            // it still counted toward the space reserved above.
            ForEachElement(child, [&](const XmlNode& concepto) {
                if (Is(concepto, uri, u"Concepto"))
                    c.Conceptos.push_back(readConcepto(concepto, uri));
            });
        } else if (Is(child, uri, u"Impuestos")) {
            auto& impuestos = c.Impuestos.emplace();
            ReadFields(child, impuestos);
            ReadLineasImpuesto(child, uri, QString(), LineaImpuesto::Fields, impuestos.Retenciones,
                               impuestos.Traslados);
        } else if (Is(child, uri, u"Complemento")) {
            // Each element under Complemento goes through ReadComplemento, in document order.
            ForEachElement(child,
                           [&](const XmlNode& e) { c.Complementos.push_back(ReadComplemento(e)); });
        } else if (Is(child, uri, u"Addenda")) {
            ForEachElement(child, [&](const XmlNode& e) { c.Addenda.push_back(ReadNodo(e)); });
        }
    });
    // Taken only after every section has been read.
    c.ImportesIlegibles = unread.take();
    return c;
}

// Each node that document.nodes() gives, together with everything below it, is walked in order.
QString AttributeList(const XmlDocument& document) {
    QString out;
    for (const auto& node : document.nodes())
        appendAttributes(out, *node);
    return out;
}

} // namespace velkaro::cfdi
