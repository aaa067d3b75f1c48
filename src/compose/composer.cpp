/*
 * Composes the printed CFDI. ComposeCfdi makes a Flow and runs the sections in a fixed order, each
 * drawing at flow.y() and moving it down. Shared helpers turn absent amounts into empty strings,
 * and ValuesBox then omits those fields. Table reserves room, draws its heading and registers it
 * as the flow's continuation until destroyed. A PageLimitReached thrown by any section ends
 * composing early, but finish still runs with the stop message. A comprobante without a timbre is
 * marked as a draft on every page only after finish.
 */
#include "compose/composer.h"

#include "compose/composersections.h"
#include "compose/numberforms.h"
#include "compose/pagetext.h"
#include "page/pagepicture.h"
#include "page/pagesize.h"

#include <algorithm>

namespace velkaro {

namespace composer {

// An absent amount gives an empty string, which ValuesBox treats as "not shown". Otherwise the
// amount is written as currency in the flow's locale.
QString Money(const Flow& flow, const Amount& amount) {
    return amount ? CurrencyText(flow.locale(), *amount) : QString();
}

// Same as Money but with general number formatting. It is used for exchange rates and
// equivalences.
QString PlainNumber(const Flow& flow, const Amount& amount) {
    return amount ? GeneralNumber(flow.locale(), *amount) : QString();
}

// The rate text depends on the factor. "Exento" wins regardless of amount, a missing amount shows
// the factor alone, and "Tasa" becomes a percentage. Any other case gives the factor and the
// number, or just the number when the factor is empty.
QString Tasa(const Flow& flow, const QString& tipoFactor, const Amount& tasaOCuota) {
    if (tipoFactor == u"Exento")
        return QStringLiteral("Exento");
    if (!tasaOCuota)
        return tipoFactor;
    if (tipoFactor == u"Tasa") {
        // The rate as a percentage, exactly: 0.160000 is 16 %.
        const auto percent = Decimal::parse(tasaOCuota->toString() + QLatin1String("e2"));
        if (percent)
            return GeneralNumber(flow.locale(), *percent) + QLatin1String(" %");
    }
    return tipoFactor.isEmpty() ? PlainNumber(flow, tasaOCuota)
                                : Marked(tipoFactor) + u' ' + PlainNumber(flow, tasaOCuota);
}

// Looks the code up in the catalog version that belongs to this comprobante. The same code can
// therefore yield different text for different comprobantes.
QString Described(const Comprobante& c, Catalogo catalogo, const QString& code) {
    return cfdi::CatalogoTexto(catalogo, c.catalogoVersion(), code);
}

// Builds one tax line. It starts with the kind and the tax's catalog description, or the Marked
// raw code when the catalog has none, followed by the rate. Base and Importe are appended only
// when present, all joined by " · ". An example is "Traslado IVA 16 % · Base … · Importe …".
QString LineaImpuestoTexto(const Flow& flow, const Comprobante& c, const QString& kind,
                           const cfdi::LineaImpuesto& l) {
    const QString impuesto =
        cfdi::CatalogoDescripcion(Catalogo::Impuesto, c.catalogoVersion(), l.Impuesto);
    QStringList parts{kind + u' ' + (impuesto.isEmpty() ? Marked(l.Impuesto) : impuesto)};
    const QString rate = Tasa(flow, l.TipoFactor, l.TasaOCuota);
    if (!rate.isEmpty())
        parts.last() += u' ' + rate;
    if (l.Base)
        parts << QStringLiteral("Base ") + Money(flow, l.Base);
    if (l.Importe)
        parts << QStringLiteral("Importe ") + Money(flow, l.Importe);
    return parts.join(QStringLiteral(" · "));
}

// Draws a framed box of captioned values laid out in columns. Every row is measured first so that
// one ensure can keep the whole box on a single page, and only then is anything drawn.
void ValuesBox(Flow& flow, const QString& title, const std::vector<CaptionedValue>& campos,
               int columns, const QColor& fill) {
    std::vector<CaptionedValue> shown;
    // Empty values are removed before layout, so the remaining fields close up. If every value is
    // empty, nothing is drawn, not even the title.
    for (const CaptionedValue& c : campos)
        if (!c.second.isEmpty())
            shown.push_back(c);
    if (shown.empty())
        return;
    const double innerWidth = flow.right() - Left - 2 * Pad;
    // columns divides the width, so it must be positive; the row grouping below also relies on it.
    const double columnWidth = innerWidth / columns;
    const double captionHeight = flow.lineHeight(CaptionStyle);
    const double valueHeight = flow.lineHeight(Value);
    const double titleHeight = title.isEmpty() ? 0 : flow.lineHeight(Heading) + 20;

    // Rows of cells: each cell a caption over its wrapped value. A caption wider than its
    // whole column (on the narrower A4 page) wraps too, rather than run into the next one.
    std::vector<std::vector<QStringList>> rows, captions;
    // Cells fill rows left to right, columns per row. For example, 7 fields in 3 columns give rows
    // of 3, 3 and 1.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i % static_cast<std::size_t>(columns) == 0) {
            rows.emplace_back();
            captions.emplace_back();
        }
        // Values wrap 100 narrower than the column to leave a gap before the next one. Captions
        // may use the full column width.
        rows.back().push_back(flow.wrap(shown[i].second, columnWidth - 100, Value));
        captions.back().push_back(flow.wrap(shown[i].first, columnWidth, CaptionStyle));
    }
    std::vector<double> rowHeights, captionHeights;
    double height = Pad + titleHeight + Pad / 2;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A row is as tall as its tallest caption plus its tallest value, each at least one line,
        // plus 40. This keeps every cell of a row aligned.
        qsizetype lines = 1, captionLines = 1;
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            lines = std::max(lines, rows[r][k].size());
            captionLines = std::max(captionLines, captions[r][k].size());
        }
        captionHeights.push_back(captionLines * captionHeight);
        rowHeights.push_back(captionHeights.back() + lines * valueHeight + 40);
        height += rowHeights.back();
    }
    // ensure runs before top is read, so if it moves to a new page the frame and text are placed
    // on that page.
    flow.ensure(height);
    const double top = flow.y();
    // The frame is drawn first so the title and cells sit on top of its fill.
    flow.frame(Left, top, flow.right() - Left, height, look::Ink, fill);
    double y = top + Pad;
    if (!title.isEmpty()) {
        flow.text(Left + Pad, y, title, Heading);
        y += titleHeight;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const double x = Left + Pad + static_cast<double>(k) * columnWidth;
            double cy = y;
            for (const QString& line : captions[r][k]) {
                flow.text(x, cy, line, CaptionStyle);
                cy += captionHeight;
            }
            // Every value in the row starts below the row's tallest caption, so values line up
            // even when only one caption wraps.
            double vy = y + captionHeights[r];
            for (const QString& line : rows[r][k]) {
                flow.text(x, vy, line, Value);
                vy += valueHeight;
            }
        }
        y += rowHeights[r];
    }
    // Leaves 100 of space below the box.
    flow.setY(top + height + 100);
}

// Fixed widths are summed first. Each column of width 0 or less then takes the remaining width (at
// least 600) and the MaxValueChars limit, while fixed columns get MaxCodeChars. `used` leaves the
// flexible columns out, so several of them would each receive the same whole remainder.
Table::Table(Flow& flow, std::vector<Column> columns, Style cell)
    : m_flow(flow), m_columns(std::move(columns)), m_cell(cell) {
    double used = 0;
    for (const Column& c : m_columns)
        used += c.width;
    for (Column& c : m_columns) {
        m_maxChars.push_back(c.width <= 0 ? MaxValueChars : MaxCodeChars);
        if (c.width <= 0)
            c.width = std::max(600.0, flow.right() - Left - used);
    }
    // Asks for three heading line heights before drawing the heading, so a heading does not land
    // where almost nothing fits beneath it.
    m_flow.ensure(m_flow.lineHeight(Heading) * 3);
    heading();
    // The continuation captures this. The destructor must clear it before the Table goes away, and
    // a Table must not be copied or moved while it is registered.
    m_flow.setContinuation([this] { heading(); });
}

// Clearing the continuation stops later page breaks from redrawing this table's heading. The 100
// advance separates the table from what follows.
Table::~Table() {
    m_flow.setContinuation(nullptr);
    m_flow.advance(100);
}

// A column's left edge is Left plus the widths of all earlier columns. It is recomputed on each
// call.
double Table::columnLeft(int index) const {
    double x = Left;
    for (int i = 0; i < index; ++i)
        x += m_columns[static_cast<std::size_t>(i)].width;
    return x;
}

// Draws a band in the ink colour with each caption aligned as its column is. Text sits 60 inside
// the column edge for left or right alignment and is centred across the whole column otherwise.
void Table::heading() {
    const Style style{7, true, m_flow.palette().onBand};
    // Text is placed 30 below the band top within a band 60 taller than one line. The final
    // advance of h + 30 leaves 30 under the band.
    const double h = m_flow.lineHeight(style) + 60;
    m_flow.fill(Left, m_flow.y(), m_flow.right() - Left, h, look::Ink);
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
        const Column& c = m_columns[static_cast<std::size_t>(i)];
        const double x = columnLeft(i);
        const double y = m_flow.y() + 30;
        if (c.align & Qt::AlignRight)
            m_flow.textRight(x + c.width - 60, y, c.caption, style);
        else if (c.align & Qt::AlignHCenter)
            m_flow.textCentre(x, x + c.width, y, c.caption, style);
        else
            m_flow.text(x + 60, y, c.caption, style);
    }
    m_flow.advance(h + 30);
}

// Each cell wraps to its column width minus 120, the 60 inset on both sides, with its column's
// character limit. The row then takes as many lines as its longest cell. Missing trailing cells
// are empty through QStringList::value.
void Table::row(const QStringList& cells, const QStringList& beneath) {
    std::vector<QStringList> wrapped;
    qsizetype lines = 1;
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
        const QString text = cells.value(i);
        const auto k = static_cast<std::size_t>(i);
        wrapped.push_back(m_flow.wrap(text, m_columns[k].width - 120, m_cell, m_maxChars[k]));
        lines = std::max(lines, wrapped.back().size());
    }
    const double lh = m_flow.lineHeight(m_cell);
    // One point smaller than the cells, never under the page's smallest type (Tiny).
    const Style below{std::max(Tiny.points, m_cell.points - 1), false, look::Caption};
    const double bh = m_flow.lineHeight(below);
    // Every second row is striped, starting with the second. The stripe also covers that row's
    // beneath-lines, so they read as part of it.
    const bool stripe = m_rows++ % 2 == 1;
    std::vector<QStringList> belowLines;
    qsizetype belowCount = 0;
    for (const QString& text : beneath) {
        // Beneath-lines wrap 900 narrower than the table and are drawn from Left + 700, under the
        // data columns.
        belowLines.push_back(m_flow.wrap(text, m_flow.right() - Left - 900, below));
        belowCount += belowLines.back().size();
    }
    // Keep a short row whole on one page, the lines beneath it included; a long one breaks
    // between its lines.
    if (lines + belowCount <= 8)
        m_flow.ensure(lines * lh + belowCount * bh + 40);
    // Each line ensures only its own height. A row too long to keep whole therefore breaks between
    // lines, and cells with fewer lines leave blanks.
    for (qsizetype line = 0; line < lines; ++line) {
        m_flow.ensure(lh);
        if (stripe)
            m_flow.fill(Left, m_flow.y(), m_flow.right() - Left, lh, look::Stripe);
        for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
            const QStringList& cell = wrapped[static_cast<std::size_t>(i)];
            if (line >= cell.size())
                continue;
            const Column& c = m_columns[static_cast<std::size_t>(i)];
            const double x = columnLeft(i);
            if (c.align & Qt::AlignRight)
                m_flow.textRight(x + c.width - 60, m_flow.y(), cell[line], m_cell);
            else if (c.align & Qt::AlignHCenter)
                m_flow.textCentre(x, x + c.width, m_flow.y(), cell[line], m_cell);
            else
                m_flow.text(x + 60, m_flow.y(), cell[line], m_cell);
        }
        m_flow.advance(lh);
    }
    for (const QStringList& wrappedBelow : belowLines) {
        for (const QString& line : wrappedBelow) {
            m_flow.ensure(bh);
            if (stripe)
                m_flow.fill(Left, m_flow.y(), m_flow.right() - Left, bh, look::Stripe);
            m_flow.text(Left + 700, m_flow.y(), line, below);
            m_flow.advance(bh);
        }
    }
    // A 6-high rule sits 10 below the row's last line, then 40 of space separates it from the next
    // row.
    m_flow.fill(Left, m_flow.y() + 10, m_flow.right() - Left, 6, look::Rule);
    m_flow.advance(40);
}

namespace {

// Where the look's logo goes in the issuer's box: at its left, its aspect kept, in at most
// LogoMaxWidth × LogoMaxHeight.
constexpr double LogoMaxWidth = 1800;
constexpr double LogoMaxHeight = 1480;

// An empty natural size yields an empty size, which callers treat as "no logo". QSizeF::scaled
// grows or shrinks the logo to fit the limits, so 600×300 becomes 1800×900 and 1000×1000 becomes
// 1480×1480.
QSizeF logoSize(const PagePicture& logo) {
    const QSizeF natural = logo.naturalSize();
    if (natural.isEmpty())
        return {};
    return natural.scaled(QSizeF(LogoMaxWidth, LogoMaxHeight), Qt::KeepAspectRatio);
}

} // namespace

// Draws the two top boxes at a shared height and returns that height. The left box is filled and
// holds the logo, the heading, the wrapped name and the non-empty rows. The right box is left
// white and empty for the caller to fill.
double HeadBoxes(Flow& flow, const QString& heading, const QString& name,
                 const std::vector<CaptionedValue>& rows) {
    const double top = flow.y();
    // The logo takes the left of the box; the issuer's text is beside it.
    const QSizeF logo = flow.look().logo ? logoSize(*flow.look().logo) : QSizeF();
    // With a logo, the text starts after the logo's width plus another Pad.
    const double textLeft = Left + Pad + (logo.isEmpty() ? 0 : logo.width() + Pad);
    const double nameHeight = flow.lineHeight(Style{11});
    const QStringList nameLines = flow.wrap(name, HeadSplitX - textLeft - Pad, Style{11});
    const double rowHeight = flow.lineHeight(Value) + 30;
    double y = top + Pad;
    const double headingTop = y;
    y += flow.lineHeight(Heading) + 20;
    const double issuerTop = y;
    y += nameLines.size() * nameHeight + 40;
    int shownRows = 0;
    for (const CaptionedValue& r : rows)
        shownRows += r.second.isEmpty() ? 0 : 1;
    // Only non-empty rows are counted, matching the drawing loop below, which skips empty ones.
    const double issuerHeight = y - top + shownRows * rowHeight + Pad;
    // Both boxes are at least 1720 tall and tall enough for the logo with padding above and below.
    const double boxHeight = std::max({issuerHeight, 1720.0, logo.height() + 2 * Pad});
    flow.frame(Left, top, HeadSplitX - Left, boxHeight, look::Ink, look::Fill);
    flow.frame(HeadSplitX + 100, top, flow.right() - HeadSplitX - 100, boxHeight, look::Ink,
               Qt::white);
    if (!logo.isEmpty())
        flow.picture(*flow.look().logo, Left + Pad, top + (boxHeight - logo.height()) / 2,
                     logo.width(), logo.height());

    flow.text(textLeft, headingTop, heading, Heading);
    double ny = issuerTop;
    for (const QString& line : nameLines) {
        flow.text(textLeft, ny, line, Style{11});
        ny += nameHeight;
    }
    double ry = y;
    for (const CaptionedValue& r : rows) {
        if (r.second.isEmpty())
            continue;
        flow.captioned(textLeft, ry, r.first, r.second);
        ry += rowHeight;
    }
    return boxHeight;
}

// HeadBoxes draws the issuer box, then the right box is filled with the band, serie and folio, the
// emission date and, when stamped, the certification date. The right column is not measured. The
// flow resumes 130 below the shared box height.
void Header(Flow& flow, const Comprobante& c) {
    const double top = flow.y();
    // Issuer, left; the comprobante, right: its kind, serie and folio, the two dates.
    const double boxHeight =
        HeadBoxes(flow, QStringLiteral("EMISOR"), c.Emisor.Nombre,
                  {
                      {QStringLiteral("RFC:"), c.Emisor.Rfc},
                      {QStringLiteral("Régimen:"),
                       Described(c, Catalogo::RegimenFiscal, c.Emisor.RegimenFiscal)},
                      {QStringLiteral("Lugar de expedición:"), c.LugarExpedicion},
                      {QStringLiteral("Fac. atribuible al adquirente:"), c.Emisor.FacAtrAdquirente},
                  });
    // The catalog description is uppercased for the band. When the catalog has none, the raw code
    // is shown instead.
    const QString kind = cfdi::CatalogoDescripcion(Catalogo::TipoDeComprobante, c.catalogoVersion(),
                                                   c.TipoDeComprobante)
                             .toUpper();
    const double bx = HeadSplitX + 100, bw = flow.right() - bx;
    flow.band(
        bx, top, bw,
        (kind.isEmpty() ? c.TipoDeComprobante : kind) + QStringLiteral(" · CFDI ") + c.Version, 9);
    double by = top + flow.lineHeight(Style{9, true}) + 140;
    // Serie and Folio are each centred in one half of the right box.
    const double mid = bx + bw / 2;
    flow.textCentre(bx, mid, by, QStringLiteral("Serie"), CaptionStyle);
    flow.textCentre(mid, flow.right(), by, QStringLiteral("Folio"), CaptionStyle);
    by += flow.lineHeight(CaptionStyle);
    const Style folio{13, true, look::Folio};
    flow.textCentre(bx, mid, by, c.Serie, folio);
    flow.textCentre(mid, flow.right(), by, c.Folio, folio);
    by += flow.lineHeight(folio) + 60;
    flow.textCentre(bx, flow.right(), by, QStringLiteral("Fecha y hora de emisión"), CaptionStyle);
    by += flow.lineHeight(CaptionStyle);
    flow.textCentre(bx, flow.right(), by, c.Fecha, Value);
    by += flow.lineHeight(Value) + 60;
    if (const cfdi::TimbreFiscalDigital* t = c.timbre()) {
        flow.textCentre(bx, flow.right(), by, QStringLiteral("Fecha y hora de certificación"),
                        CaptionStyle);
        by += flow.lineHeight(CaptionStyle);
        flow.textCentre(bx, flow.right(), by, t->FechaTimbrado, Value);
    }
    flow.setY(top + boxHeight + 130);
}

// The id line always starts with the RFC. Serie and Folio appear only when non-empty, and the UUID
// only when a timbre is present.
void RunningHeader(Flow& flow, const Comprobante& c) {
    QStringList ids{QStringLiteral("RFC ") + c.Emisor.Rfc};
    if (!c.Serie.isEmpty())
        ids << QStringLiteral("Serie ") + c.Serie;
    if (!c.Folio.isEmpty())
        ids << QStringLiteral("Folio ") + c.Folio;
    if (const cfdi::TimbreFiscalDigital* t = c.timbre())
        ids << QStringLiteral("UUID ") + t->UUID;
    RunningHeader(flow, c.Emisor.Nombre, ids);
}

// Registers a drawer that receives a page's top, along with the space it reserves (height + 100).
// flow is captured by reference and must outlive the registration. The strings and style are
// captured by copy.
void RunningHeader(Flow& flow, const QString& issuer, const QStringList& ids) {
    const Style name{7, true, look::Ink};
    const double height = 2 * flow.lineHeight(Small) + 2 * Pad;
    const QString line = ids.join(QStringLiteral(" · "));
    flow.setRunningHeader(
        [&flow, name, height, line, issuer](double top) {
            flow.frame(Left, top, flow.right() - Left, height, look::Rule, look::Fill);
            // One line each: the page number takes the right of the first.
            const double width = flow.right() - Left - 2 * Pad;
            // The name wraps 2000 narrower to leave room for the page number. Only its first line
            // is shown, with "…" when it would take more. The id line likewise keeps only its
            // first wrapped line.
            const QStringList issuerLines = flow.wrap(issuer, width - 2000, name, MaxCodeChars);
            QString first = issuerLines.value(0);
            if (issuerLines.size() > 1)
                first += QStringLiteral("…");
            flow.text(Left + Pad, top + Pad, first, name);
            const QStringList idLines = flow.wrap(line, width, Small, MaxCodeChars);
            flow.text(Left + Pad, top + Pad + flow.lineHeight(Small), idLines.value(0), Small);
        },
        height + 100);
}

// Draws the receptor box, an untitled box of payment details, and the global information box only
// when InformacionGlobal is present.
void ReceptorAndDetails(Flow& flow, const Comprobante& c) {
    const cfdi::Receptor& r = c.Receptor;
    ValuesBox(flow, QStringLiteral("RECEPTOR"),
              {
                  {QStringLiteral("Nombre"), r.Nombre},
                  {QStringLiteral("RFC"), r.Rfc},
                  {QStringLiteral("Domicilio fiscal (C.P.)"), r.DomicilioFiscalReceptor},
                  {QStringLiteral("Régimen fiscal"),
                   Described(c, Catalogo::RegimenFiscal, r.RegimenFiscalReceptor)},
                  {QStringLiteral("Uso del CFDI"), Described(c, Catalogo::UsoCFDI, r.UsoCFDI)},
                  {QStringLiteral("Residencia fiscal"), r.ResidenciaFiscal},
                  {QStringLiteral("Núm. de registro de identidad fiscal"), r.NumRegIdTrib},
              },
              3, Qt::white);
    QString moneda = Described(c, Catalogo::Moneda, c.Moneda);
    ValuesBox(
        flow, QString(),
        {
            {QStringLiteral("Forma de pago"), Described(c, Catalogo::FormaPago, c.FormaPago)},
            {QStringLiteral("Método de pago"), Described(c, Catalogo::MetodoPago, c.MetodoPago)},
            {QStringLiteral("Moneda"), moneda},
            {QStringLiteral("Tipo de cambio"), PlainNumber(flow, c.TipoCambio)},
            {QStringLiteral("Exportación"), Described(c, Catalogo::Exportacion, c.Exportacion)},
            {QStringLiteral("Condiciones de pago"), c.CondicionesDePago},
            {QStringLiteral("Confirmación"), c.Confirmacion},
        },
        3);
    if (c.InformacionGlobal) {
        const cfdi::InformacionGlobal& g = *c.InformacionGlobal;
        ValuesBox(flow, QStringLiteral("INFORMACIÓN GLOBAL"),
                  {
                      {QStringLiteral("Periodicidad"),
                       Described(c, Catalogo::Periodicidad, g.Periodicidad)},
                      {QStringLiteral("Meses"), Described(c, Catalogo::Meses, g.Meses)},
                      {QStringLiteral("Año"), g.Anio},
                  },
                  3, Qt::white);
    }
}

namespace {

// The related folios two spaces apart, each bounded on its own: an invoice may relate
// hundreds.
QString folios(const QStringList& uuids) {
    // UUIDs are separated by two spaces with none before the first, so A, B and C become "A  B
    // C".
    QString out;
    for (const QString& uuid : uuids)
        out += (out.isEmpty() ? QString() : QStringLiteral("  ")) + Marked(uuid);
    return out;
}

} // namespace

// One box per relation group. A single column gives the UUID list the full box width to wrap in.
void Relacionados(Flow& flow, const Comprobante& c) {
    for (const cfdi::CfdiRelacionados& r : c.CfdiRelacionados)
        ValuesBox(flow, QStringLiteral("CFDI RELACIONADOS"),
                  {
                      {QStringLiteral("Tipo de relación"),
                       Described(c, Catalogo::TipoRelacion, r.TipoRelacion)},
                      {QStringLiteral("Folios fiscales (UUID)"), folios(r.UUIDs)},
                  },
                  1, Qt::white);
}

} // namespace composer

// The message is empty unless composing was stopped at MaxDocumentPages.
QString Composition::message() const {
    return stopped ? QStringLiteral("El documento pasaría de %1 páginas; se detuvo la composición.")
                         .arg(MaxDocumentPages)
                   : QString();
}

namespace {

// The light diagonal watermark of a draft, over the whole page beneath its content (none if the
// drawing could not be made: the band still says it).
const std::optional<PagePicture>& draftWatermark() {
    // A function-local static, built on first use and reused for every page and every composition.
    // If the SVG cannot be made, no watermark is painted.
    static const std::optional<PagePicture> picture = PagePicture::fromSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1183 1546\">"
        "<text x=\"591\" y=\"800\" text-anchor=\"middle\" font-family=\"Arial\" "
        "font-weight=\"bold\" font-size=\"120\" fill=\"#ecd6d6\" "
        "transform=\"rotate(-52 591 773)\">SIN TIMBRE FISCAL</text></svg>");
    return picture;
}

} // namespace

namespace composer {

// For each page, paints the watermark beneath the content, scaled to the page size times
// ZoomFactor, then draws the MarcaSinTimbre band near the top.
void MarkAsDraft(Flow& flow) {
    const Style mark{8, true, Qt::white};
    flow.forEachPage([&] {
        if (const std::optional<PagePicture>& watermark = draftWatermark())
            flow.page().paintPictureBeneath(*watermark, QRectF(0, 0, flow.pageWidth() * ZoomFactor,
                                                               flow.pageHeight() * ZoomFactor));
        flow.fill(Left, 30, flow.right() - Left, flow.lineHeight(mark) + 40, look::Folio);
        flow.textCentre(Left, flow.right(), 50, MarcaSinTimbre, mark);
    });
}

} // namespace composer

Composition ComposeCfdi(Documento& doc, const cfdi::Comprobante& c, const QLocale& locale) {
    return ComposeCfdi(doc, c, locale, Look::standard());
}

// Sections run in this order, each continuing where the last left y. RunningHeader is registered
// only after Header has drawn the first page's full head.
Composition ComposeCfdi(Documento& doc, const cfdi::Comprobante& c, const QLocale& locale,
                        const Look& look) {
    composer::Flow flow(doc, locale, look);
    Composition result;
    // A PageLimitReached thrown from any section skips the remaining sections and sets stopped.
    // finish still runs, carrying the stop message.
    try {
        composer::Header(flow, c);
        composer::RunningHeader(flow, c);
        composer::ReceptorAndDetails(flow, c);
        composer::Relacionados(flow, c);
        composer::Conceptos(flow, c);
        composer::Totales(flow, c);
        composer::Complementos(flow, c);
        composer::Timbre(flow, c);
    } catch (const composer::PageLimitReached&) {
        result.stopped = true;
    }
    flow.finish(QStringLiteral("Este documento es una representación impresa de un CFDI"),
                result.message());
    // Drafts are marked after finish, so the band and watermark reach every page, including the
    // last.
    if (!c.timbre())
        composer::MarkAsDraft(flow);
    return result;
}

} // namespace velkaro
