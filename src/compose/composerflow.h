#pragma once

#include "compose/composer.h"
#include "compose/estilo.h"
#include "compose/pagetext.h"
#include "page/documento.h"

#include <QColor>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The flow the 3.3/4.0 page is composed with: a cursor that moves down the page and opens
// the next page when a block does not fit. Positions are twips on the page at 100 %; the
// page surface is drawn at twice that scale, as the 3.2 page is.
namespace velkaro::composer {

// The default look of the composed pages (Palette::standard()); the flow draws these colours
// as the look's palette has them.
namespace look {
inline const QColor Ink(0x1d, 0x3f, 0x73);     // frames, bands and titles
inline const QColor Caption(0x3b, 0x56, 0x83); // captions
inline const QColor Fill(0xe9, 0xef, 0xf8);    // light panels
inline const QColor Stripe(0xf4, 0xf7, 0xfb);  // alternate table rows
inline const QColor Rule(0xb8, 0xc6, 0xdc);    // thin rules
inline const QColor Text(0x0f, 0x0f, 0x0f);    // values
inline const QColor Folio(0xc0, 0x00, 0x00);   // serie and folio
inline const QString Font = QStringLiteral("Arial");
} // namespace look

// Page geometry (twips at 100 %). The right margin, the foot and where content stops depend
// on the paper: see Flow::right(), footerTop() and bottom().
inline constexpr double Left = 300;
inline constexpr double Top = 300;
inline constexpr double Pad = 120; // inside a box
// From the page's right edge to the right margin; from the page's foot to the foot's rule and
// to where content stops.
inline constexpr double RightMargin = 300;
inline constexpr double FooterFromFoot = 456;
inline constexpr double BottomFromFoot = 556;
// The same on Letter: the right margin, the foot's rule, where content stops.
inline constexpr double Right = LetterPaper.pageWidth() - RightMargin;
inline constexpr double FooterTop = LetterPaper.pageHeight() - FooterFromFoot;
inline constexpr double Bottom = LetterPaper.pageHeight() - BottomFromFoot;
static_assert(Right == 11527 && FooterTop == 15000 && Bottom == 14900);
// The right margin of the narrowest paper.
inline constexpr double NarrowestRight =
    (A4Paper.pageWidth() < LetterPaper.pageWidth() ? A4Paper : LetterPaper).pageWidth() -
    RightMargin;

// One run of text with its font.
struct Style {
    double points = 8;
    bool bold = false;
    QColor color = look::Text;
};

inline const Style Value{8, false, look::Text};
inline const Style Small{7, false, look::Text};
inline const Style Tiny{7, false, look::Text}; // the smallest text on a page
inline const Style CaptionStyle{7, false, look::Caption};
inline const Style Heading{7, true, look::Ink};
inline const Style NoteStyle{7, false, look::Caption}; // the look's note at the foot

// Thrown by the flow when a page past MaxDocumentPages is asked for; ComposeCfdi stops there.
struct PageLimitReached {};

class Flow {
public:
    // look: the paper, colours, pictures and note the pages are drawn with.
    Flow(Documento& doc, const QLocale& locale, const Look& look = Look::standard());
    // A flow that continues doc after the pages it already has, which it leaves as they are:
    // its own pages are numbered after them ("Página 2 de 3") and each carries the running
    // header. No page is opened until newPage(), so that the running header can be set first.
    struct AfterPages {};
    Flow(Documento& doc, const QLocale& locale, AfterPages, const Look& look = Look::standard());

    const QLocale& locale() const { return m_locale; }
    const Look& look() const { return m_look; }
    const Palette& palette() const { return m_look.palette; }

    // The page's geometry on the look's paper (twips at 100 %): its size, the right margin,
    // the foot's rule and where content stops (above the note at the foot, when there is one).
    double pageWidth() const { return m_look.paper.pageWidth(); }
    double pageHeight() const { return m_look.paper.pageHeight(); }
    double right() const { return pageWidth() - RightMargin; }
    double footerTop() const { return pageHeight() - FooterFromFoot; }
    double bottom() const { return pageHeight() - BottomFromFoot - m_noteHeight; }
    Hoja& page() { return *m_page; }
    int pageIndex() const { return m_pageIndex; }

    // The cursor: the top of the next block.
    double y() const { return m_y; }
    void setY(double y) { m_y = y; }
    void advance(double height) { m_y += height; }
    double room() const { return bottom() - m_y; }

    // Opens the next page when height does not fit below the cursor. True when it did.
    bool ensure(double height);
    // Starts a new page: cursor at the top, then the continuation header, if one is set.
    // Throws PageLimitReached instead when the document has MaxDocumentPages already.
    void newPage();
    // Called on every page opened after it is set (a table's column headings); null: none.
    void setContinuation(std::function<void()> header) { m_continuation = std::move(header); }
    // The compact header that says on every page after the first which document it is: draw
    // is called at the top of each such page, and the body starts height below it.
    void setRunningHeader(std::function<void(double top)> draw, double height) {
        m_runningHeader = std::move(draw);
        m_runningHeaderHeight = height;
    }

    // Drawing at absolute positions (twips at 100 %), y the top of the text. Colours are
    // given as the default look's (look::Ink, look::Fill…) and drawn as the look's palette
    // has them: a fill in look::Ink is a band. Every text drawn or wrapped goes through
    // PageText: a value of the file longer than MaxValueChars characters or MaxValueLines
    // lines is cut and says how much is left out. Texts placed
    // by their right edge or centre, and captioned values, are single-line fields: codes,
    // dates, folios, titles, bounded at MaxCodeChars.
    void text(double x, double y, const QString& text, const Style& style);
    void textRight(double right, double y, const QString& text, const Style& style);
    void textCentre(double left, double right, double y, const QString& text, const Style& style);
    void fill(double x, double y, double w, double h, const QColor& colour);
    void frame(double x, double y, double w, double h, const QColor& pen = look::Ink,
               const QColor& fill = Qt::transparent);
    // Draws picture stretched over the rectangle (its aspect is the caller's to keep).
    void picture(const PagePicture& picture, double x, double y, double w, double h);
    // A title band across (x, x + w): the band colour with bold text that reads on it.
    void band(double x, double y, double w, const QString& title, double points = 8);

    // Text measures, twips.
    double width(QStringView text, const Style& style);
    double lineHeight(const Style& style);
    // Splits text, bounded at maxChars (see PageText), into lines no wider than width: at
    // spaces where it can, inside a word where a word alone is wider (seals, long codes). Line
    // breaks in the text are kept; an empty text is one empty line.
    QStringList wrap(const QString& text, double width, const Style& style,
                     qsizetype maxChars = MaxValueChars);

    // Caption and value on one line: the caption in caption style at x, the value after it.
    // Returns the x where the value ended.
    double captioned(double x, double y, const QString& caption, const QString& value,
                     const Style& valueStyle = Value);

    // A block of wrapped text in (x, x + width) starting at the cursor; breaks across pages
    // line by line. Moves the cursor below it.
    void paragraph(double x, double width, const QString& text, const Style& style);

    // Calls draw with each page of the document in turn as the flow's page (marks that every
    // page carries, once the document is whole).
    void forEachPage(const std::function<void()>& draw);

    // Writes "Página N de M" and the legend on every page (and "Página N de M" in the running
    // header of every page after the first), and notice (if any) under the legend of the last
    // page. The look's note goes above the foot's rule of every page, and its background
    // beneath the content of every page.
    void finish(const QString& legend, const QString& notice = {});

private:
    // The colour the look draws colour in: for text and pens, and for fills.
    QColor ink(const QColor& colour) const;
    QColor fillColour(const QColor& colour) const;
    void applyStyle(const Style& style);
    // Draws a text already through PageText.
    void draw(double x, double y, const QString& shown, const Style& style);
    // A surface kept in one font for measuring, so that switching styles does not throw
    // away the measured advances.
    const Hoja& measurer(const Style& style);

    Documento& m_doc;
    QLocale m_locale;
    Look m_look;
    QStringList m_noteLines; // the look's note, wrapped
    double m_noteHeight = 0; // what the note takes above the foot's rule
    Hoja* m_page = nullptr;
    int m_pageIndex = -1;
    int m_firstPage = 0; // the first page of this flow in its document
    double m_y = Top;
    std::function<void()> m_continuation;
    std::function<void(double)> m_runningHeader;
    double m_runningHeaderHeight = 0;
    std::vector<std::pair<std::pair<double, bool>, std::unique_ptr<Hoja>>> m_measurers;
};

} // namespace velkaro::composer
