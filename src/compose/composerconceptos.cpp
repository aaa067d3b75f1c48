// The concepts table, the totals and the amount in words of the 3.3/4.0 page.
#include "compose/composersections.h"
#include "compose/pagetext.h"
#include "format/amountinwords.h"

namespace velkaro::composer {

namespace {

// Every attribute of a complement of a concept, flattened to "name: value" texts, each name
// and value bounded on its own (see PageText).
void listarNodo(const cfdi::Nodo& n, const QString& prefix, QStringList& out) {
    // Produces one line for this node, then one for each descendant in document order. The prefix
    // gains two spaces per level, so a child is indented two spaces beyond its parent. Attributes
    // are joined by " · ", and they and any non-blank text are each set off from the name by an em
    // dash.
    QStringList attrs;
    for (const auto& [name, value] : n.attributes)
        attrs << Marked(name) + QLatin1String(": ") + Marked(value);
    QString line = prefix + Marked(n.localName());
    if (!attrs.isEmpty())
        line += QLatin1String(" — ") + attrs.join(QStringLiteral(" · "));
    if (!n.text.trimmed().isEmpty())
        line += QLatin1String(" — ") + Marked(n.text.trimmed());
    out << line;
    for (const cfdi::Nodo& child : n.children)
        listarNodo(child, prefix + QLatin1String("  "), out);
}

// Values of the file listed as "a, b, c", each bounded on its own.
QString markedList(const QStringList& values) {
    // The separator goes before every value after the first, so a single value prints without a
    // comma.
    QString out;
    for (const QString& v : values)
        out += (out.isEmpty() ? QString() : QStringLiteral(", ")) + Marked(v);
    return out;
}

// Builds the lines shown beneath a concept's row, in this order: transferred taxes, withheld
// taxes, the third-party account, customs and property entries, parts, then the concept's
// complements. An empty list leaves the row with nothing beneath it.
QStringList detallesDe(const Flow& flow, const Comprobante& c, const cfdi::Concepto& k) {
    QStringList out;
    for (const cfdi::LineaImpuesto& t : k.Traslados)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Traslado"), t);
    for (const cfdi::LineaImpuesto& r : k.Retenciones)
        out << LineaImpuestoTexto(flow, c, QStringLiteral("Retención"), r);
    if (k.aCuentaTerceros) {
        const cfdi::ACuentaTerceros& a = *k.aCuentaTerceros;
        // Third-party data goes on one line, with its tax regime described from the catalogue.
        out << QStringLiteral("A cuenta de terceros: %1 · %2 · Régimen %3 · C.P. %4")
                   .arg(Marked(a.RfcACuentaTerceros), Marked(a.NombreACuentaTerceros),
                        Marked(
                            Described(c, Catalogo::RegimenFiscal, a.RegimenFiscalACuentaTerceros)),
                        Marked(a.DomicilioFiscalACuentaTerceros));
    }
    if (!k.InformacionAduanera.isEmpty())
        out << QStringLiteral("Pedimento: ") + markedList(k.InformacionAduanera);
    if (!k.CuentaPredial.isEmpty())
        out << QStringLiteral("Cuenta predial: ") + markedList(k.CuentaPredial);
    for (const cfdi::Parte& p : k.Partes) {
        // Each part is one line, and its identification number and customs entries are appended
        // only when present.
        QString line =
            QStringLiteral("Parte: %1 · %2 %3 · %4 · %5 · %6")
                .arg(Marked(p.ClaveProdServ), PlainNumber(flow, p.Cantidad), Marked(p.Unidad),
                     Marked(p.Descripcion), Money(flow, p.ValorUnitario), Money(flow, p.Importe));
        if (!p.NoIdentificacion.isEmpty())
            line += QStringLiteral(" · No. ident. ") + Marked(p.NoIdentificacion);
        if (!p.InformacionAduanera.isEmpty())
            line += QStringLiteral(" · Pedimento ") + markedList(p.InformacionAduanera);
        out << line;
    }
    for (const cfdi::Nodo& n : k.ComplementoConcepto)
        listarNodo(n, QStringLiteral("Complemento del concepto: "), out);
    return out;
}

// The word of the currency in the amount in words, and what follows the cents.
struct MonedaEnLetra {
    QString palabra;
    QString sufijo;
};

// Chooses the currency wording for the amount in words. An empty currency counts as MXN, XXX gives
// none, and MXN reads "PESOS" with " M.N." after the cents. Listed codes use their fixed words;
// any other code uses its catalogue description in upper case, or the code itself when there is
// none. Outside MXN the suffix is a space and the code: USD gives "DÓLARES" and " USD".
std::optional<MonedaEnLetra> monedaEnLetra(const Comprobante& c) {
    const QString code = c.Moneda.isEmpty() ? QStringLiteral("MXN") : c.Moneda;
    if (code == u"XXX")
        return std::nullopt; // no currency: no amount in words
    if (code == u"MXN")
        return MonedaEnLetra{QStringLiteral("PESOS"), QStringLiteral(" M.N.")};
    static const std::pair<const char*, const char*> words[] = {
        {"USD", "DÓLARES"},
        {"EUR", "EUROS"},
        {"CAD", "DÓLARES CANADIENSES"},
        {"GBP", "LIBRAS ESTERLINAS"},
        {"JPY", "YENES"},
        {"CHF", "FRANCOS SUIZOS"},
        {"CNY", "YUANES"},
        {"BRL", "REALES"},
        {"COP", "PESOS COLOMBIANOS"},
        {"ARS", "PESOS ARGENTINOS"},
        {"CLP", "PESOS CHILENOS"},
        {"GTQ", "QUETZALES"},
    };
    for (const auto& [iso, word] : words)
        if (code == QLatin1String(iso))
            return MonedaEnLetra{QString::fromUtf8(word), u' ' + code};
    const QString name =
        cfdi::CatalogoDescripcion(Catalogo::Moneda, c.catalogoVersion(), code).toUpper();
    return MonedaEnLetra{name.isEmpty() ? code : name, u' ' + code};
}

// The unit as the table shows it: its code, then its name.
QString unidadDe(const cfdi::Concepto& k) {
    // Code and name are joined by a space only when both are present, so a name alone has no
    // leading space.
    QString unidad = Marked(k.ClaveUnidad);
    if (!k.Unidad.isEmpty())
        unidad += (k.ClaveUnidad.isEmpty() ? QString() : QStringLiteral(" ")) + Marked(k.Unidad);
    return unidad;
}

} // namespace

void Conceptos(Flow& flow, const Comprobante& c) {
    // The identification and unit columns take the width their longest text needs, up to a
    // limit, from the description's: a short code is never broken while the description has
    // room. The description keeps at least MinDescripcion.
    constexpr double MinDescripcion = 2400;
    // Starting at 950 and 1050, each column grows to its widest text plus 140 twips of margin,
    // capped at 2400 and 2200.
    double ident = 950, unidad = 1050;
    for (const cfdi::Concepto& k : c.Conceptos) {
        ident = std::max(ident, std::min(2400.0, flow.width(k.NoIdentificacion, Small) + 140));
        unidad = std::max(unidad, std::min(2200.0, flow.width(unidadDe(k), Small) + 140));
    }
    // Sum of the fixed columns: clave, cantidad, valor unitario, descuento, importe and obj.
    const double fixed = 850 + 800 + 1200 + 950 + 1200 + 500;
    const double extra = ident + unidad - 950 - 1050;
    // The room left on the page after the fixed columns, the base widths of the two flexible
    // columns and the description's minimum.
    const double room = flow.right() - Left - fixed - 950 - 1050 - MinDescripcion;
    // When the growth does not fit, both columns shrink in proportion toward their base widths.
    // With room 500 and growth 1000 (ident 1950, unidad 1050) the scale is 0.5, so ident becomes
    // 1450. With negative room the scale is 0 and both return to base.
    if (extra > room && extra > 0) {
        const double scale = std::max(0.0, room) / extra;
        ident = 950 + (ident - 950) * scale;
        unidad = 1050 + (unidad - 1050) * scale;
    }
    Table tabla(flow, {
                          {QStringLiteral("Clave"), 850},
                          {QStringLiteral("No. ident."), ident},
                          {QStringLiteral("Cantidad"), 800, Qt::AlignRight},
                          {QStringLiteral("Unidad"), unidad},
                          {QStringLiteral("Descripción"), 0},
                          {QStringLiteral("Valor unitario"), 1200, Qt::AlignRight},
                          {QStringLiteral("Descuento"), 950, Qt::AlignRight},
                          {QStringLiteral("Importe"), 1200, Qt::AlignRight},
                          {QStringLiteral("Obj."), 500, Qt::AlignHCenter},
                      });
    // Each row takes its details as lines beneath it.
    for (const cfdi::Concepto& k : c.Conceptos) {
        tabla.row({k.ClaveProdServ, k.NoIdentificacion, PlainNumber(flow, k.Cantidad), unidadDe(k),
                   k.Descripcion, Money(flow, k.ValorUnitario), Money(flow, k.Descuento),
                   Money(flow, k.Importe), k.ObjetoImp},
                  detallesDe(flow, c, k));
    }
}

void Totales(Flow& flow, const Comprobante& c) {
    // The lines of the totals box: subtotal, discount, every tax by kind and rate, local
    // taxes, total.
    std::vector<CaptionedValue> lines{{QStringLiteral("Subtotal"), Money(flow, c.SubTotal)}};
    // The discount line appears only when a discount is set.
    if (c.Descuento)
        lines.push_back({QStringLiteral("Descuento"), Money(flow, c.Descuento)});
    const auto taxName = [&](const cfdi::LineaImpuesto& l) {
        const QString d =
            cfdi::CatalogoDescripcion(Catalogo::Impuesto, c.catalogoVersion(), l.Impuesto);
        return d.isEmpty() ? l.Impuesto : d;
    };
    if (c.Impuestos) {
        // A transfer line shows its amount when present and its base otherwise, as for a transfer
        // with no Importe.
        for (const cfdi::LineaImpuesto& t : c.Impuestos->Traslados) {
            const QString rate = Tasa(flow, t.TipoFactor, t.TasaOCuota);
            lines.push_back({taxName(t) + QStringLiteral(" trasladado ") + rate,
                             t.Importe ? Money(flow, t.Importe) : Money(flow, t.Base)});
        }
        for (const cfdi::LineaImpuesto& r : c.Impuestos->Retenciones)
            lines.push_back({taxName(r) + QStringLiteral(" retenido"), Money(flow, r.Importe)});
    }
    // Local taxes come from every ImpuestosLocales complement, transfers before withholdings, with
    // "(local)" in the caption.
    for (const cfdi::Complemento& x : c.Complementos) {
        const auto* l = std::get_if<cfdi::ImpuestosLocales>(&x);
        if (!l)
            continue;
        for (const cfdi::ImpuestoLocal& t : l->TrasladosLocales)
            lines.push_back({t.Nombre + QStringLiteral(" (local) ") + PlainNumber(flow, t.Tasa) +
                                 QStringLiteral(" %"),
                             Money(flow, t.Importe)});
        for (const cfdi::ImpuestoLocal& r : l->RetencionesLocales)
            lines.push_back({r.Nombre + QStringLiteral(" retenido (local) ") +
                                 PlainNumber(flow, r.Tasa) + QStringLiteral(" %"),
                             Money(flow, r.Importe)});
    }

    const double lh = flow.lineHeight(Value) + 40;
    const Style totalStyle{10, true, look::Ink};
    // The height covers the padding, one line plus 40 twips per entry, the total line and 60 twips
    // around the rule. Asking for it up front keeps both boxes together on one page.
    const double boxHeight = Pad * 2 + lines.size() * lh + flow.lineHeight(totalStyle) + 60;
    flow.ensure(boxHeight);
    const double top = flow.y();
    const double split = 7300;

    // Amount in words, left; none without an amount to write (a payment receipt, whose
    // currency is XXX), rather than an empty box.
    const auto moneda = monedaEnLetra(c);
    // The amount in words is wrapped to the left box's width below its caption, one line height
    // apart.
    if (moneda && c.Total) {
        flow.frame(Left, top, split - Left, boxHeight, look::Ink, look::Fill);
        flow.text(Left + Pad, top + Pad, QStringLiteral("Importe con letra"), CaptionStyle);
        const QString words = AmountInWords(*c.Total, moneda->palabra) + moneda->sufijo;
        double y = top + Pad + flow.lineHeight(CaptionStyle) + 20;
        for (const QString& line : flow.wrap(words, split - Left - 2 * Pad, Value)) {
            flow.text(Left + Pad, y, line, Value);
            y += flow.lineHeight(Value);
        }
    }

    // Totals, right.
    flow.frame(split + 100, top, flow.right() - split - 100, boxHeight, look::Ink, Qt::white);
    double y = top + Pad;
    for (const CaptionedValue& l : lines) {
        flow.text(split + 100 + Pad, y, l.first, CaptionStyle);
        flow.textRight(flow.right() - Pad, y, l.second, Value);
        y += lh;
    }
    // A 10-twip rule goes under the last entry, with the total 40 twips below it.
    flow.fill(split + 100 + Pad, y, flow.right() - split - 100 - 2 * Pad, 10, look::Rule);
    y += 40;
    flow.text(split + 100 + Pad, y, QStringLiteral("Total"), totalStyle);
    flow.textRight(flow.right() - Pad, y, Money(flow, c.Total), totalStyle);
    // Drawing the boxes does not move the flow, so it is set here to resume 150 twips below them.
    flow.setY(top + boxHeight + 150);
}

} // namespace velkaro::composer
