#pragma once

#include "cfdi/catalogos.h"
#include "cfdi/comprobante.h"
#include "compose/composerflow.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The sections of the 3.3/4.0 page, each drawn at the flow's cursor, and the small pieces
// they share: boxes of captioned values and tables that continue across pages.
namespace velkaro::composer {

using cfdi::Amount;
using cfdi::Catalogo;
using cfdi::Comprobante;

// A caption and its value; an empty value leaves the cell out.
using CaptionedValue = std::pair<QString, QString>;

// The head of a first page: the issuer's box at the left (heading, name in large type, the
// captioned rows that have a value) and the document's box at the right of HeadSplitX, framed
// alike and as tall as the taller; returns their height. The caller fills the right box.
inline constexpr double HeadSplitX = 7450;
double HeadBoxes(Flow& flow, const QString& heading, const QString& name,
                 const std::vector<CaptionedValue>& rows);

// Sections, in page order.
void Header(Flow& flow, const Comprobante& c);
// The compact header of pages 2…N: the issuer's name and RFC, serie and folio, UUID (and, from
// Flow::finish, "Página N de M").
void RunningHeader(Flow& flow, const Comprobante& c);
// The same for any document: the issuer's name over its identifiers ("RFC …", "UUID …").
void RunningHeader(Flow& flow, const QString& issuer, const QStringList& ids);
void ReceptorAndDetails(Flow& flow, const Comprobante& c);
void Relacionados(Flow& flow, const Comprobante& c);
void Conceptos(Flow& flow, const Comprobante& c);
void Totales(Flow& flow, const Comprobante& c);
void Complementos(Flow& flow, const Comprobante& c);
void Timbre(Flow& flow, const Comprobante& c);
// The stamp block of any stamped document: its code (qrText), the captioned rows beside it, the
// stamp's chain and both seals (sello, the document's own, where the stamp does not repeat it).
void StampBlock(Flow& flow, const cfdi::TimbreFiscalDigital& t, const QString& qrText,
                const std::vector<CaptionedValue>& rows, const QString& sello);
// A draft's own seal, where the stamp block would be: the issuer's certificate number and
// seal (nothing when it has neither).
void IssuerSeal(Flow& flow, const QString& noCertificado, const QString& sello);
// A draft's marks on every page: MarcaSinTimbre in a band at the top, a light diagonal
// watermark beneath the content.
void MarkAsDraft(Flow& flow);

// Texts.
QString Money(const Flow& flow, const Amount& amount);       // "$1,234.50"; "" when absent
QString PlainNumber(const Flow& flow, const Amount& amount); // "2.5"; "" when absent
// A rate as the page shows it: "16 %" for a Tasa, the value for a Cuota, "Exento".
QString Tasa(const Flow& flow, const QString& tipoFactor, const Amount& tasaOCuota);
// "code - description" from the comprobante's catalogues, or the code alone.
QString Described(const Comprobante& c, Catalogo catalogo, const QString& code);
// A tax line: "Traslado IVA 16 % · Base $100.00 · Importe $16.00".
QString LineaImpuestoTexto(const Flow& flow, const Comprobante& c, const QString& kind,
                           const cfdi::LineaImpuesto& l);

// The listing of a complement or addenda the page has no section for: each level of nesting
// is indented by ListingStep down to ListingIndents levels; deeper levels keep the last
// indentation and show "Nivel N · " before their name, so that the listing's column (from
// its text to the right margin) is never narrower than ListingMinWidth however deep a file
// nests.
inline constexpr double ListingStep = 250;
inline constexpr int ListingIndents = 10;
inline constexpr double ListingMinWidth = 6000;
static_assert(NarrowestRight - Pad - (Left + Pad + ListingIndents * ListingStep + 150) >=
              ListingMinWidth);

// A titled box of captioned values laid out in columns; a value wider than its column wraps.
void ValuesBox(Flow& flow, const QString& title, const std::vector<CaptionedValue>& campos,
               int columns, const QColor& fill = look::Fill);

// A table whose heading repeats on every page it continues on.
struct Column {
    QString caption;
    // Twips; the last column takes what is left when 0. That column holds the table's free
    // text (descriptions, names), bounded at MaxValueChars; the others hold codes, numbers and
    // short names, bounded at MaxCodeChars.
    double width;
    Qt::Alignment align = Qt::AlignLeft;
};

class Table {
public:
    Table(Flow& flow, std::vector<Column> columns, Style cell = Small);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // One row: each cell wrapped in its column; the lines beneath (taxes, details) span the
    // table in a smaller type. A row breaks across pages between its lines.
    void row(const QStringList& cells, const QStringList& beneath = {});

private:
    void heading();
    double columnLeft(int index) const;

    Flow& m_flow;
    std::vector<Column> m_columns;
    std::vector<qsizetype> m_maxChars; // of each column's values
    Style m_cell;
    int m_rows = 0;
};

} // namespace velkaro::composer
