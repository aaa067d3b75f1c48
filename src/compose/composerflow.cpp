/*
 * Lays text and shapes onto the pages of a Documento in twips, converting to surface units through
 * Scale. Callers advance a shared vertical position, and a new page starts when a block will not
 * fit. Measuring goes through Hoja objects cached per style, drawing goes through the current
 * page, and colours go through the look's palette. Sections draw first and finish runs last,
 * stamping each page this flow added with legend, page number, rule, note and background.
 */
#include "compose/composerflow.h"

#include "compose/pagetext.h"
#include "page/pagesize.h"

namespace velkaro::composer {

namespace {

constexpr double Scale = ZoomFactor; // page-surface units per twip

QRectF scaled(double x, double y, double w, double h) {
    return QRectF(x * Scale, y * Scale, w * Scale, h * Scale);
}

} // namespace

// Starts a fresh document. The delegated constructor reads the existing page count, then the
// document is cleared and the indices are reset so that newPage creates page 0.
Flow::Flow(Documento& doc, const QLocale& locale, const Look& look)
    : Flow(doc, locale, AfterPages{}, look) {
    m_doc.clear();
    m_pageIndex = -1;
    m_firstPage = 0;
    newPage();
}

// Appends to whatever pages the document already has. m_firstPage marks where this flow's pages
// begin, so forEachPage and finish touch none before it.
Flow::Flow(Documento& doc, const QLocale& locale, AfterPages, const Look& look)
    : m_doc(doc), m_locale(locale), m_look(look), m_pageIndex(doc.pageCount() - 1),
      m_firstPage(doc.pageCount()) {
    if (!m_look.note.isEmpty()) {
        // Two lines at most, across the page.
        m_noteLines = wrap(m_look.note, right() - Left, NoteStyle, MaxCodeChars).mid(0, 2);
        m_noteHeight = m_noteLines.size() * lineHeight(NoteStyle) + 60;
    }
}

// The look's colours act as markers that are replaced by the palette's real colours, and any other
// colour passes through unchanged.
QColor Flow::ink(const QColor& colour) const {
    const Palette& p = m_look.palette;
    if (colour == look::Ink)
        return p.ink;
    if (colour == look::Caption)
        return p.caption;
    if (colour == look::Fill)
        return p.fill;
    if (colour == look::Stripe)
        return p.stripe;
    if (colour == look::Rule)
        return p.rule;
    return colour;
}

QColor Flow::fillColour(const QColor& colour) const {
    // An Ink fill means the band colour, not the text ink.
    return colour == look::Ink ? m_look.palette.band : ink(colour);
}

const Hoja& Flow::measurer(const Style& style) {
    // Measurers are keyed by size and weight only, since colour does not affect measurement. Each
    // is held by a unique_ptr, so references already returned stay valid as the vector grows.
    const std::pair<double, bool> key{style.points, style.bold};
    for (const auto& [k, h] : m_measurers)
        if (k == key)
            return *h;
    auto h = std::make_unique<Hoja>();
    h->setFonts(m_doc.fonts());
    h->setFontName(look::Font);
    h->setFontSize(style.points * Scale);
    h->setFontBold(style.bold);
    m_measurers.emplace_back(key, std::move(h));
    return *m_measurers.back().second;
}

double Flow::width(QStringView text, const Style& style) {
    return measurer(style).textWidth(text) / Scale;
}

double Flow::lineHeight(const Style& style) {
    return measurer(style).lineHeight() / Scale;
}

void Flow::applyStyle(const Style& style) {
    m_page->setFontName(look::Font);
    m_page->setFontSize(style.points * Scale);
    m_page->setFontBold(style.bold);
}

bool Flow::ensure(double height) {
    // Nothing happens when the block fits, or when the flow is already at the top of a page, where
    // a new page would give no more room. The result says whether a page was started.
    if (m_y + height <= bottom() || m_y <= Top + 1)
        return false;
    newPage();
    return true;
}

void Flow::newPage() {
    // At MaxDocumentPages the flow throws PageLimitReached instead of adding a page.
    if (m_doc.pageCount() >= MaxDocumentPages)
        throw PageLimitReached{};
    m_page = &m_doc.addPage(pageWidth() * Scale, pageHeight() * Scale);
    ++m_pageIndex;
    m_y = Top;
    // The running header is drawn on every page but the first, and content starts below it. The
    // continuation callback then runs on each new page.
    if (m_runningHeader && m_pageIndex > 0) {
        m_runningHeader(Top);
        m_y = Top + m_runningHeaderHeight;
    }
    if (m_continuation)
        m_continuation();
}

void Flow::text(double x, double y, const QString& text, const Style& style) {
    draw(x, y, PageText(text), style);
}

void Flow::draw(double x, double y, const QString& shown, const Style& style) {
    if (shown.isEmpty())
        return;
    applyStyle(style);
    m_page->drawText(x * Scale, y * Scale, shown, ink(style.color));
}

void Flow::textRight(double right, double y, const QString& t, const Style& style) {
    // The width is measured on the text as shown after bounding, so the last character ends at
    // right.
    const QString shown = PageText(t, MaxCodeChars);
    draw(right - width(shown, style), y, shown, style);
}

void Flow::textCentre(double left, double right, double y, const QString& t, const Style& style) {
    const QString shown = PageText(t, MaxCodeChars);
    draw((left + right - width(shown, style)) / 2, y, shown, style);
}

void Flow::fill(double x, double y, double w, double h, const QColor& colour) {
    m_page->fillRect(scaled(x, y, w, h), fillColour(colour));
}

void Flow::frame(double x, double y, double w, double h, const QColor& pen, const QColor& fill) {
    m_page->drawRect(scaled(x, y, w, h), ink(pen), 14 * Scale, fillColour(fill));
}

void Flow::picture(const PagePicture& picture, double x, double y, double w, double h) {
    m_page->paintPicture(picture, scaled(x, y, w, h));
}

void Flow::band(double x, double y, double w, const QString& title, double points) {
    const Style style{points, true, m_look.palette.onBand};
    const double h = lineHeight(style) + 60;
    fill(x, y, w, h, look::Ink);
    textCentre(x, x + w, y + 30, title, style);
}

QStringList Flow::wrap(const QString& value, double maxWidth, const Style& style,
                       qsizetype maxChars) {
    const QString text = PageText(value, maxChars);
    // Most cells fit on one line as they are.
    if (!text.contains(u'\n') && width(text, style) <= maxWidth)
        return QStringList{text};
    // Spaces are kept as written, except where a line breaks at them.
    QStringList lines;
    const double space = width(QStringLiteral(" "), style);
    for (const QString& para : text.split(u'\n')) {
        QString current;
        double currentWidth = 0;
        int spaces = 0; // spaces written before the next word
        // Splitting on single spaces gives empty words for runs of spaces, and these are counted
        // so the spaces can be restored. "a  b" splits into a, an empty word and b, and rejoins as
        // "a  b" when it fits. Spaces at a line break are dropped.
        for (const QStringView word : QStringView(para).split(u' ')) {
            if (word.isEmpty()) {
                ++spaces;
                continue;
            }
            const int gap = spaces;
            spaces = 1;
            const double w = width(word, style);
            const double gapWidth = current.isEmpty() ? 0 : gap * space;
            if (!current.isEmpty() && currentWidth + gapWidth + w <= maxWidth) {
                for (int k = 0; k < gap; ++k)
                    current += u' ';
                current += word;
                currentWidth += gapWidth + w;
                continue;
            }
            if (!current.isEmpty()) {
                lines << current;
                current.clear();
                currentWidth = 0;
            }
            if (w <= maxWidth) {
                current = word.toString();
                currentWidth = w;
                continue;
            }
            // A word wider than the line: cut it where it reaches the edge.
            for (qsizetype i = 0; i < word.size(); ++i) {
                // A surrogate pair is measured and kept as one piece, so a character outside the
                // BMP is never split.
                const qsizetype n = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
                const QStringView piece = word.mid(i, n);
                const double pw = width(piece, style);
                if (!current.isEmpty() && currentWidth + pw > maxWidth) {
                    lines << current;
                    current.clear();
                    currentWidth = 0;
                }
                current += piece;
                currentWidth += pw;
                i += n - 1;
            }
        }
        // Each paragraph ends with its current line even when that line is empty, so a blank line
        // in the text stays blank.
        lines << current;
    }
    return lines;
}

double Flow::captioned(double x, double y, const QString& caption, const QString& value,
                       const Style& valueStyle) {
    const QString shownCaption = PageText(caption, MaxCodeChars);
    const QString shownValue = PageText(value, MaxCodeChars);
    const double captionWidth = width(shownCaption, CaptionStyle);
    // Caption and value share a baseline: the smaller caption sits lower.
    const double shift = (measurer(valueStyle).ascent() - measurer(CaptionStyle).ascent()) / Scale;
    draw(x, y + shift, shownCaption, CaptionStyle);
    const double vx = x + captionWidth + 80;
    draw(vx, y, shownValue, valueStyle);
    // Returns the value's right edge, for placing what follows on the same line.
    return vx + width(shownValue, valueStyle);
}

void Flow::paragraph(double x, double maxWidth, const QString& t, const Style& style) {
    const double lh = lineHeight(style);
    for (const QString& line : wrap(t, maxWidth, style)) {
        // Each line checks for room on its own, so a long paragraph can continue on the next page.
        ensure(lh);
        draw(x, m_y, line, style);
        m_y += lh;
    }
}

// Runs the callback with m_page set to each of this flow's pages in turn, which leaves m_page on
// the last page.
void Flow::forEachPage(const std::function<void()>& draw) {
    for (int i = m_firstPage; i < m_doc.pageCount(); ++i) {
        m_page = &m_doc.page(i);
        draw();
    }
}

void Flow::finish(const QString& legend, const QString& notice) {
    const int count = m_doc.pageCount();
    const Style legendStyle{7, false, look::Ink};
    const double right = this->right(), footerTop = this->footerTop();
    const double noteLine = m_noteLines.isEmpty() ? 0 : lineHeight(NoteStyle);
    // Page numbers count every page of the document, including any before this flow's first.
    for (int i = m_firstPage; i < count; ++i) {
        m_page = &m_doc.page(i);
        textCentre(Left, right, footerTop + 40, legend, legendStyle);
        textRight(right, footerTop + 40, QStringLiteral("Página %1 de %2").arg(i + 1).arg(count),
                  CaptionStyle);
        m_page->fillRect(scaled(Left, footerTop, right - Left, 10), fillColour(look::Rule));
        double noteY = footerTop - 30 - m_noteLines.size() * noteLine;
        for (const QString& line : m_noteLines) {
            textCentre(Left, right, noteY, line, NoteStyle);
            noteY += noteLine;
        }
        if (m_look.background) {
            // Centred on the content's area, its aspect kept.
            const QSizeF area(right - Left, bottom() - Top);
            const QSizeF size = m_look.background->naturalSize().scaled(area, Qt::KeepAspectRatio);
            m_page->paintPictureBeneath(*m_look.background,
                                        scaled(Left + (area.width() - size.width()) / 2,
                                               Top + (area.height() - size.height()) / 2,
                                               size.width(), size.height()));
        }
        // Pages after the first also get their number at the top right, inside the running
        // header's area.
        if (i > 0 && m_runningHeader)
            textRight(right - Pad, Top + Pad,
                      QStringLiteral("Página %1 de %2").arg(i + 1).arg(count),
                      Style{7, true, look::Ink});
    }
    // Below the legend of the last page, where the body never reaches.
    if (!notice.isEmpty())
        text(Left, footerTop + 60 + lineHeight(legendStyle), notice, Style{7, true, look::Folio});
}

} // namespace velkaro::composer
