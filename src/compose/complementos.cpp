/*
 * Draws the complements and addenda of a comprobante at the flow's cursor. Complementos visits
 * each complement in the model's variant and lets overload resolution pick the Draw for its type.
 * Complements kept only as a Nodo, and every addenda, go through Listado, which draws a title band
 * and the namespace URI, then recurses through the element tree. ComplementTitle and
 * LineasImpuesto are shared with the per-complement drawers.
 */
#include "compose/complementos.h"

#include "compose/pagetext.h"

#include <algorithm>

namespace velkaro::composer {

// Transfers come first and withholdings after, whatever the order of the parameters; two empty
// vectors give an empty list.
QStringList LineasImpuesto(const Flow& flow, const Comprobante& c,
                           const std::vector<cfdi::LineaImpuesto>& retenciones,
                           const std::vector<cfdi::LineaImpuesto>& traslados) {
    QStringList out;
    for (const cfdi::LineaImpuesto& t : traslados)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Traslado"), t);
    for (const cfdi::LineaImpuesto& r : retenciones)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Retención"), r);
    return out;
}

void ComplementTitle(Flow& flow, const QString& title) {
    // Asks for six heading lines of room so that a title is never left alone at the foot of a
    // page.
    flow.ensure(flow.lineHeight(Heading) * 6);
    flow.band(Left, flow.y(), flow.right() - Left, title);
    // Moves past the band plus a gap of 160, measured from a small bold line height rather than
    // the heading's.
    flow.advance(flow.lineHeight(Style{8, true}) + 160);
}

namespace {

// Any other element, as written: its name, then its attributes, its text and its children
// indented beneath, down to ListingIndents levels. depth is 0 for the complement or addenda
// element itself.
void listado(Flow& flow, const cfdi::Nodo& n, int depth) {
    // Indentation grows with depth only up to ListingIndents levels; deeper elements stay at the
    // last indent.
    const double indent = Left + Pad + std::min(depth, ListingIndents) * ListingStep;
    const double width = flow.right() - Pad - indent;
    // Keeps an element's name together with at least one line beneath it.
    flow.ensure(flow.lineHeight(Heading) * 2);
    // Past the indent cap, the depth is written in front of the name ("Nivel 7 · name" at depth
    // 7), since the indent no longer shows it.
    const QString name = depth > ListingIndents
                             ? QStringLiteral("Nivel %1 · ").arg(depth) + Marked(n.localName())
                             : n.localName();
    flow.text(indent, flow.y(), name, Heading);
    flow.advance(flow.lineHeight(Heading));
    // Each name and value is bounded on its own (see PageText).
    QString attrs;
    // All attributes go into one small paragraph, "a: 1 · b: 2", in the order the model kept them.
    for (const auto& [attribute, value] : n.attributes) {
        if (!attrs.isEmpty())
            attrs += QStringLiteral(" · ");
        attrs += Marked(attribute);
        attrs += QLatin1String(": ");
        attrs += Marked(value);
    }
    if (!attrs.isEmpty())
        flow.paragraph(indent + 150, width - 150, attrs, Small);
    // Text that is only white space is left out.
    if (!n.text.trimmed().isEmpty())
        flow.paragraph(indent + 150, width - 150, n.text.trimmed(), Small);
    for (const cfdi::Nodo& child : n.children)
        listado(flow, child, depth + 1);
}

} // namespace

void Listado(Flow& flow, const QString& kind, const cfdi::Nodo& n) {
    // The kind and local name, upper-cased, make the title; "Addenda: " with an element named
    // Factura gives "ADDENDA: FACTURA".
    QString title = kind + n.localName();
    ComplementTitle(flow, title.toUpper());
    // An element with no namespace draws no URI line.
    if (!n.namespaceUri.isEmpty())
        flow.paragraph(Left + Pad, flow.right() - Left - 2 * Pad, n.namespaceUri, CaptionStyle);
    listado(flow, n, 0);
    flow.advance(150);
}

void Draw(Flow& flow, const Comprobante&, const cfdi::Nodo& n) {
    Listado(flow, QStringLiteral("Complemento: "), n);
}

void Complementos(Flow& flow, const Comprobante& c) {
    for (const cfdi::Complemento& x : c.Complementos)
        std::visit([&](const auto& complemento) { Draw(flow, c, complemento); }, x);
    // Addenda are drawn after every complement, each as its own titled listing.
    for (const cfdi::Nodo& n : c.Addenda)
        Listado(flow, QStringLiteral("Addenda: "), n);
}

} // namespace velkaro::composer
