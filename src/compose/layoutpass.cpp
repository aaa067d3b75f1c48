/*
 * Draws the fixed-position invoice page of a Factura onto a Hoja. Each field goes at the
 * coordinates, sizes and right limits of a Formato. Pass first loads the layout and background tag
 * from the program folder, or from shared PageResources. It then paints the background, the header
 * and parties, the stamp fields, the code, the concept rows and the totals, in that order, through
 * FieldPrinter. Font name, colour and weight set in one step carry over to the fields after it.
 * Each step or field runs under guarded, so an exception drops only that piece. The load status,
 * warnings and ExcedeMaxProd are reported back through LayoutPass.
 */
#include "compose/layoutpass.h"

#include "cfdi/timbre.h"
#include "compose/numberforms.h"
#include "compose/pageresources.h"
#include "compose/pagetext.h"
#include "document/filecontrol.h"
#include "document/numbers.h"
#include "format/amountinwords.h"
#include "format/loadformato.h"
#include "format/primitives.h"
#include "page/pagesize.h"
#include "page/qrcode.h"

#include <cmath>
#include <exception>

namespace velkaro {

namespace {

// Colours are passed to setForeColor as integers.
constexpr int ColorFolio = 192;   // dark red, for the invoice number and series
constexpr int ColorText = 986895; // near black, for everything else

// Runs one step of the pass; a step that fails is skipped.
template <class Step> void guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

// An alignment value as the layout stores it: 0, 1 and 2 are codes, anything else is none.
int alignCode(double value) {
    // The comparison is exact, so 1.5 or −0 style inputs other than the three codes give −1.
    if (value == 0.0 || value == 1.0 || value == 2.0)
        return static_cast<int>(value);
    return -1;
}

class Pass {
public:
    Pass(Hoja& hoja, LayoutPass& c) : m_hoja(hoja), m_c(c), m_printer(hoja, m_clipWidth) {}

    void run();

private:
    // A single-line field: printed only where its aligned position is inside the page.
    void drawField(const QString& text, float size, float x, float rightLimit, float y, int align);
    // A long field over several lines: drawn unless a key is negative.
    void drawWrappedField(const QString& text, float size, float x, float rightLimit, float y,
                          int align);
    // Places a text by AlignX at y and prints it when the position is inside the page. Every
    // field of the file goes through here or drawWrappedField, bounded by PageValue.
    void placeAndPrint(const QString& measured, const QString& printed, float x, float rightLimit,
                       double y, int align, bool condition = true);

    void background();
    void headerAndParties();
    void stamp();
    void qrCode();
    void concepts();
    void totals();
    void amountInWords();

    Hoja& m_hoja;
    LayoutPass& m_c;
    // This is passed to m_printer when it is constructed. It is declared before m_printer, so it
    // is initialized by then.
    float m_clipWidth = 0; // the width the next clipped text is cut to (twips; 0: none)
    FieldPrinter m_printer;
};

void Pass::placeAndPrint(const QString& measured, const QString& printed, float x, float rightLimit,
                         double y, int align, bool condition) {
    // The position is aligned on measured while printed is what goes on the page. The discount
    // column uses this to align on the number and print it with a sign and percent. x and
    // rightLimit are layout units scaled here; y arrives already scaled.
    const double alignedX =
        m_printer.AlignX(x * ZoomFactor, rightLimit * ZoomFactor, PageValue(measured), align);
    m_hoja.setCurrentX(static_cast<float>(alignedX));
    m_hoja.setCurrentY(static_cast<float>(y));
    // Both coordinates must be positive. Beyond that, condition lets a caller keep the placement
    // but print nothing.
    if (m_hoja.currentX() > 0 && m_hoja.currentY() > 0 && condition)
        m_printer.PrintClipped(PageValue(printed));
}

void Pass::drawField(const QString& text, float size, float x, float rightLimit, float y,
                     int align) {
    guarded([&] {
        // The size is set before placing, so the alignment is measured in the size the text is
        // printed in.
        m_hoja.setFontSize(size * ZoomFactor);
        placeAndPrint(text, text, x, rightLimit, double(y) * ZoomFactor, align);
    });
}

void Pass::drawWrappedField(const QString& text, float size, float x, float rightLimit, float y,
                            int align) {
    guarded([&] {
        m_hoja.setFontSize(size * ZoomFactor);
        m_hoja.setCurrentY(y * ZoomFactor);
        // A negative x or y suppresses the field, but the current y has already been moved.
        if (x >= 0 && y >= 0)
            m_printer.PrintWrapped(double(x) * ZoomFactor, double(rightLimit) * ZoomFactor,
                                   PageValue(text), align);
    });
}

void Pass::background() {
    const QString path = WithTrailingSeparator(m_c.programFolder) + m_c.layout.backImageTag;
    QString why;
    // With shared resources the picture comes from their cache; otherwise it is loaded here. The
    // reference binds to whichever applies, and loaded lives until the function returns.
    const std::optional<PagePicture> loaded =
        m_c.resources ? std::optional<PagePicture>() : PagePicture::load(path, &why);
    const std::optional<PagePicture>& picture =
        m_c.resources ? m_c.resources->picture(path, &why) : loaded;
    // The background is stretched over the whole page.
    if (picture)
        m_hoja.paintPicture(*picture,
                            QRectF(0, 0, PageWidth * ZoomFactor, PageHeight * ZoomFactor));
    else if (!why.isEmpty())
        m_c.warnings << why; // the page goes on without it
}

void Pass::headerAndParties() {
    const Factura& f = m_c.factura;
    const Formato& k = m_c.layout.formato;
// The macro expands a family name into its five Formato members. For example, FacNum gives
// FacNumSize, FacNumX, FacNumRLimit and FacNumY.
#define VELKARO_FIELD(text, family, align)                                                         \
    drawField(text, k.family##Size, k.family##X, k.family##RLimit, k.family##Y, align)

    // Folio and serie print bold Courier in the folio colour. The block below switches back to
    // regular Arial for every field after them.
    guarded([&] {
        m_hoja.setFontName(QStringLiteral("Courier New"));
        m_hoja.setForeColor(ColorFolio);
        m_hoja.setFontBold(true);
    });
    VELKARO_FIELD(f.Folio, FacNum, AlignLeft);
    VELKARO_FIELD(f.Serie, Serie, AlignRight);

    guarded([&] {
        m_hoja.setFontBold(false);
        m_hoja.setFontName(QStringLiteral("Arial"));
        m_hoja.setForeColor(ColorText);
    });
    VELKARO_FIELD(f.Fecha, Dia, AlignCenter);
    VELKARO_FIELD(f.FechaTimbrado, Mes, AlignCenter);
    VELKARO_FIELD(f.EmisorRfc, EmiRFC, AlignLeft);
    VELKARO_FIELD(f.EmisorTelefono, EmiTelefono, AlignLeft);
    VELKARO_FIELD(f.EmisorCodigoPostal, EmiCP, AlignLeft);
    VELKARO_FIELD(f.EmisorNombre, EmiNombre, AlignLeft);
    VELKARO_FIELD(f.EmisorCalle, EmiDomicilio, AlignLeft);
    VELKARO_FIELD(f.EmisorEstado, EmiPoblacion, AlignLeft);
    VELKARO_FIELD(f.EmisorNoExterior, EminoExt, AlignLeft);
    VELKARO_FIELD(f.EmisorNoInterior, EminoInt, AlignLeft);
    VELKARO_FIELD(f.EmisorColonia, EmiColonia, AlignLeft);
    VELKARO_FIELD(f.EmisorLocalidad, EmiLocalidad, AlignLeft);
    VELKARO_FIELD(f.EmisorMunicipio, EmiMunicipio, AlignLeft);
    VELKARO_FIELD(f.EmisorPais, EmiPais, AlignLeft);
    VELKARO_FIELD(f.EmisorRegimen, EmiRegimen, AlignLeft);
    VELKARO_FIELD(f.ReceptorRfc, RFC, AlignLeft);
    VELKARO_FIELD(f.ReceptorTelefono, Telefono, AlignLeft);
    VELKARO_FIELD(f.ReceptorCodigoPostal, CP, AlignLeft);
    VELKARO_FIELD(f.ReceptorNombre, Nombre, AlignLeft);
    VELKARO_FIELD(f.ReceptorCalle, Domicilio, AlignLeft);
    VELKARO_FIELD(f.ReceptorEstado, Poblacion, AlignLeft);
    VELKARO_FIELD(f.ReceptorNoExterior, noExt, AlignLeft);
    VELKARO_FIELD(f.ReceptorNoInterior, noInt, AlignLeft);
    VELKARO_FIELD(f.ReceptorColonia, Colonia, AlignLeft);
    VELKARO_FIELD(f.ReceptorLocalidad, Localidad, AlignLeft);
    VELKARO_FIELD(f.ReceptorMunicipio, Municipio, AlignLeft);
    VELKARO_FIELD(f.ReceptorPais, Pais, AlignLeft);
    VELKARO_FIELD(f.MetodoDePago, FDePago, AlignCenter);
    VELKARO_FIELD(f.NumCtaPago, Cuenta, AlignLeft);
    VELKARO_FIELD(f.FormaDePago, FPago, AlignLeft);
}

void Pass::stamp() {
    const Factura& f = m_c.factura;
    const Formato& k = m_c.layout.formato;
    // VELKARO_FIELD is still defined from headerAndParties, since macros ignore function scope.
    // FolioFiscalAlign is passed as it is, while the certificate alignments go through alignCode.
    VELKARO_FIELD(f.Uuid, FolioFiscal, k.FolioFiscalAlign);
    VELKARO_FIELD(f.NoCertificado, SerieCSDEmisor, alignCode(k.SerieCSDEmisorAlign));
    VELKARO_FIELD(f.NoCertificadoSat, SerieCSDSat, alignCode(k.SerieCSDSatAlign));
#undef VELKARO_FIELD
#define VELKARO_WRAPPED(text, family)                                                              \
    drawWrappedField(text, k.family##Size, k.family##X, k.family##RLimit, k.family##Y,             \
                     alignCode(k.family##Align))
    VELKARO_WRAPPED(f.CadenaTimbre, Cadena);
    VELKARO_WRAPPED(f.Sello, SelloEmisor);
    VELKARO_WRAPPED(f.SelloSat, SelloSat);
#undef VELKARO_WRAPPED
}

// The two-dimensional code, in the layout's square; none unless all four corners are given.
void Pass::qrCode() {
    const Factura& f = m_c.factura;
    const Formato& k = m_c.layout.formato;
    // All four corners must be positive; otherwise no code is drawn.
    if (!(k.BarCodeX > 0 && k.BarCodeY > 0 && k.BarCodeX2 > 0 && k.BarCodeY2 > 0))
        return;
    const QRectF box(QPointF(double(k.BarCodeX) * ZoomFactor, double(k.BarCodeY) * ZoomFactor),
                     QPointF(double(k.BarCodeX2) * ZoomFactor, double(k.BarCodeY2) * ZoomFactor));
    DrawQrCode(m_hoja, cfdi::CodigoQrTexto32(f.EmisorRfc, f.ReceptorRfc, f.Total, f.Uuid), box);
}

void Pass::concepts() {
    const Factura& f = m_c.factura;
    const Formato& k = m_c.layout.formato;
    // The flag is reset on every run, so it reports only this page.
    m_c.ExcedeMaxProd = false;
    guarded([&] { m_hoja.setFontSize(k.ProdSize * ZoomFactor); });
    // The walk ends at the last slot that holds a line of the file, so the table stops at
    // MaxProd exactly when the invoice has more lines than the layout has rows.
    const int last = LastConceptoSlot(f);
    for (int i = 0; i <= last; ++i) {
        if (i >= k.MaxProd) {
            m_c.ExcedeMaxProd = true;
            return;
        }
        guarded([&] {
            // at() throws for a slot past the list. guarded catches it, and only that row is
            // skipped.
            const Concepto& c = f.Conceptos.at(static_cast<std::size_t>(i));
            // The row top is ProdY plus i rows of ProdSPC. For example, ProdY 5000 and ProdSPC 250
            // put row 2 at 5500 before scaling.
            const double rowY = double(k.ProdY) * ZoomFactor + i * (double(k.ProdSPC) * ZoomFactor);
            auto cell = [&](const QString& measured, const QString& printed, float x, float limit,
                            int align, bool condition) {
                // Each cell is guarded on its own, so one failing cell does not drop the rest of
                // the row.
                guarded(
                    [&] { placeAndPrint(measured, printed, x, limit, rowY, align, condition); });
            };
            const QLocale& loc = m_c.locale;
            cell(c.NoIdentificacion, c.NoIdentificacion, k.CodigoX, k.CodigoRLimit, AlignCenter,
                 !c.NoIdentificacion.isEmpty());
            const QString cantidad = GeneralNumber(loc, c.Cantidad);
            // The quantity prints only when the line has a description. A line without one shows
            // just its code.
            cell(cantidad, cantidad, k.CantidadX, k.CantidadRLimit, AlignCenter,
                 !c.Descripcion.isEmpty());
            if (c.Descripcion.isEmpty())
                return;
            cell(c.Descripcion, c.Descripcion, k.DescripcionX, k.DescripcionRLimit, AlignLeft,
                 true);
            const QString descuento = GeneralNumber(loc, c.Descuento);
            // Printed as "-n%" but aligned on the bare number, and only when the discount is not
            // zero.
            cell(descuento, u'-' + descuento + u'%', k.DescuentoX, k.DescuentoRLimit, AlignRight,
                 !c.Descuento.isZero());
            cell(c.Unidad, c.Unidad, k.UnidadX, k.UnidadRLimit, AlignLeft, !c.Unidad.isEmpty());
            const QString precio = CurrencyText(loc, c.ValorUnitario);
            cell(precio, precio, k.PUX, k.PURLimit, AlignRight, true);
            const QString importe = CurrencyText(loc, c.Importe);
            cell(importe, importe, k.ImporteX, k.ImporteRLimit, AlignRight, true);
        });
    }
}

void Pass::amountInWords() {
    const Formato& k = m_c.layout.formato;
    QString words;
    // If the conversion throws, words stays empty and the printing below has nothing to show.
    guarded([&] { words = AmountInWords(m_c.factura.Total); });
    guarded([&] { m_hoja.setFontSize(k.CantLetraSize * ZoomFactor); });
    const double y1 = double(k.CantLetraY) * ZoomFactor;
    // Longer text is split at CantLetraLineMax. For example, with 60 and a 75-character text,
    // characters 1–60 go on CantLetraY and mid(60, 15) on CantLetraY2. A fractional limit is
    // rounded: 60.4 gives 60 on the first line and 15 on the second.
    if (words.size() > k.CantLetraLineMax) {
        const auto first = ClampedInteger<qsizetype>(std::nearbyint(k.CantLetraLineMax));
        guarded([&] {
            if (first >= 0)
                placeAndPrint(words.left(first), words.left(first), k.CantLetraX, k.CantLetraRLimit,
                              y1, AlignLeft);
        });
        guarded([&] {
            const auto from = ClampedInteger<qsizetype>(std::nearbyint(k.CantLetraLineMax + 1.0));
            const auto count = ClampedInteger<qsizetype>(
                std::nearbyint(double(words.size()) - k.CantLetraLineMax));
            // A negative or oversized limit gives an impossible start or count, and the second
            // line is then left out.
            if (from < 1 || count < 0)
                return;
            const QString rest = words.mid(from - 1, count);
            placeAndPrint(rest, rest, k.CantLetraX, k.CantLetraRLimit,
                          double(k.CantLetraY2) * ZoomFactor, AlignLeft);
        });
    } else {
        guarded(
            [&] { placeAndPrint(words, words, k.CantLetraX, k.CantLetraRLimit, y1, AlignLeft); });
    }
}

void Pass::totals() {
    const Factura& f = m_c.factura;
    const Formato& k = m_c.layout.formato;
    const QLocale& loc = m_c.locale;
#define VELKARO_AMOUNT(text, family)                                                               \
    drawField(text, k.family##Size, k.family##X, k.family##RLimit, k.family##Y, AlignRight)
    VELKARO_AMOUNT(CurrencyText(loc, f.IvaRetenido), RetIVA);
    VELKARO_AMOUNT(CurrencyText(loc, f.IsrRetenido), RetISR);
    // The amount in words is drawn between the retentions and the subtotal. Every drawField sets
    // its own size, so the size left by amountInWords does not reach them.
    amountInWords();
    VELKARO_AMOUNT(CurrencyText(loc, f.SubTotal), SubTotal);
    VELKARO_AMOUNT(CurrencyText(loc, f.IvaTrasladado), IVA);
    VELKARO_AMOUNT(CurrencyText(loc, f.Total), Total);
    VELKARO_AMOUNT(CurrencyText(loc, f.Descuento), Desc);
#undef VELKARO_AMOUNT
}

void Pass::run() {
    guarded([&] {
        // The page is cleared and sized before anything is drawn on it.
        m_hoja.clear();
        m_hoja.setSize(PageWidth * ZoomFactor, PageHeight * ZoomFactor);
    });
    m_c.read.used = true;
    m_c.read.path = FormatoPath(m_c.programFolder);
    // The status starts as CannotOpen, so a load that throws still reports a failed read.
    m_c.read.result = {FormatoStatus::CannotOpen, 0}; // unless the load ends
    guarded([&] {
        // Without shared resources the layout is read from disk on each run. With them, the cached
        // layout and its status are copied into this pass.
        if (!m_c.resources) {
            m_c.read.result =
                LoadFormato(m_c.programFolder, m_c.layout.formato, m_c.layout.backImageTag);
            return;
        }
        const PageResources::Layout& read = m_c.resources->layout(m_c.programFolder);
        m_c.layout.formato = read.formato;
        m_c.layout.backImageTag = read.backImageTag;
        m_c.read.result = read.result;
    });
    guarded([&] { background(); });
    // These four steps are not guarded as a whole, because each of their fields is guarded on its
    // own.
    headerAndParties();
    stamp();
    guarded([&] { qrCode(); });
    concepts();
    totals();
}

} // namespace

// One Pass per call. Everything it produces goes into hoja and pass.
void PreviewDocument(Hoja& hoja, LayoutPass& pass) {
    Pass(hoja, pass).run();
}

} // namespace velkaro
