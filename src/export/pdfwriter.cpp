/*
 * Writes a PDF file object by object. The constructor reserves the catalog, page tree, info and
 * one shared resources object; each addPage writes a page's content stream and page object; finish
 * writes the fonts, the shared resources, the page tree, catalog, info, cross-reference table and
 * trailer. An object is numbered when reserved and gets its byte offset when begun, so it can be
 * referred to before it is written. Fonts, images, drawings and translucency collect per-file
 * state that finish turns into the one resources dictionary every page and form points to. A
 * single success flag records any failed write or packing.
 */
#include "export/pdfwriter.h"

#include "export/pdfcache.h"
#include "export/pdfpaintengine.h"
#include "page/hoja.h"
#include "page/pagepicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <cmath>

namespace velkaro {

namespace {

// Shorthand used on both the std::string page content and the QByteArray file buffer.
template <class Bytes> void num(Bytes& out, double v) {
    AppendPdfNumber(out, v);
}

// An indirect reference with generation 0: object 7 gives "7 0 R". Every object here is written
// once.
QByteArray ref(int object) {
    return QByteArray::number(object) + " 0 R";
}

// A text string in UTF-16BE with its byte-order mark, as PDF writes text outside content.
QByteArray textString(const QString& text) {
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    out += '>';
    return out;
}

// Only the low 16 bits are written, as four capital hex digits: 0x2A gives "002A".
template <class Bytes> void appendHex4(Bytes& out, quint32 value) {
    static const char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF],
                          digits[(value >> 4) & 0xF], digits[value & 0xF]};
    out.append(text, 4);
}

// What one file does with a face: the resource it is, and the glyphs it uses with the text
// each shows.
struct FaceUse {
    QByteArray name; // resource name, F1...
    int object = 0;  // the composite font's object; 0 until the file uses the face
    // The text each glyph showed first; writeFont maps the glyph to it in the ToUnicode map.
    QHash<quint32, QString> texts;
    // writeFont sorts this before writing the subset, the widths and the map.
    std::vector<quint32> used; // the glyphs used, in order of first use

    // Records that glyph shows text; false when it was first used for another text (which
    // the font's Unicode map keeps).
    bool use(quint32 glyph, QStringView text) {
        // The first text wins. A repeat with the same text still returns true.
        auto it = texts.find(glyph);
        if (it == texts.end()) {
            texts.insert(glyph, text.toString());
            used.push_back(glyph);
            return true;
        }
        return *it == text;
    }
};

} // namespace

// All state of one file being written; PdfWriter forwards each call here.
class PdfWriter::Impl {
public:
    // With no cache given, the writer owns one. m_ownCache is declared before m_cache, so it
    // exists when m_cache is bound to it.
    Impl(QIODevice& out, double width, double height, PdfWriterCache* cache)
        : m_out(out), m_sheetWidth(width), m_sheetHeight(height),
          m_ownCache(cache ? nullptr : std::make_unique<PdfWriterCache>(false)),
          m_cache(cache ? *cache : *m_ownCache) {
        // reserve numbers from 1, so these four objects are 1 to 4. finish writes them after
        // everything that refers to them.
        m_catalog = reserve();
        m_pagesRoot = reserve();
        m_info = reserve();
        m_resources = reserve();
        // The second line is a comment of bytes above 127, the usual sign to readers that the file
        // holds binary data.
        m_buffer += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    }

    QString title;
    QString creator;

    // Only pages added later use the new size, in their transform and MediaBox.
    void setSheet(double width, double height) {
        m_sheetWidth = width;
        m_sheetHeight = height;
    }

    // Each page's stream starts in the default graphics state. m_fill is made invalid so the first
    // setFill always writes its colour, and m_alpha matches the default opacity of 1.
    bool addPage(const Hoja& hoja, double scale, double left, double top) {
        m_scale = scale;
        std::string& c = m_content;
        c.clear();
        m_fill = QColor();
        m_alpha = 1;
        c += "q\n";
        // The matrix maps page (x, y), y downwards, to (left + scale·x, sheetHeight − top −
        // scale·y). With scale 0.5, left 10, top 20 and a sheet 842 high, page (100, 40) lands at
        // (60, 802).
        num(c, scale);
        c += " 0 0 ";
        num(c, -scale);
        c += ' ';
        num(c, left);
        c += ' ';
        num(c, m_sheetHeight - top);
        c += " cm\n";
        // A white background over the whole page, in page units, before the items paint over it.
        setFill(Qt::white);
        c += "0 0 ";
        num(c, hoja.width());
        c += ' ';
        num(c, hoja.height());
        c += " re f\n";
        const QPaintDevice& device = Hoja::measuringDevice();
        for (const Hoja::Item& item : hoja.items()) {
            if (const auto* t = std::get_if<Hoja::TextItem>(&item)) {
                // A size of nothing draws nothing, as on screen.
                if (!(t->fontSize > 0))
                    continue;
                // The item's y is the top of its text. The baseline lies one ascent of the font's
                // measures lower.
                PdfTextFont& font = m_cache.pageFont(*t);
                drawText(font, t->x, t->y + font.measures->ascent(), t->fontSize * 20, t->text,
                         t->color);
            } else if (const auto* p = std::get_if<Hoja::PictureItem>(&item)) {
                drawPicture(p->picture, p->rect, device);
            } else if (const auto* r = std::get_if<Hoja::RectItem>(&item)) {
                drawRect(*r);
            }
        }
        // Ends the q opened above, so the page matrix does not outlive the page.
        c += "Q\n";
        // Reserved only now, so images, forms and font objects written while drawing got lower
        // numbers. The content stream is written before the page that refers to it.
        const int page = reserve();
        const int contents = reserve();
        writeStream(contents, QByteArray(), QByteArrayView(c.data(), qsizetype(c.size())),
                    PdfPageLevel);
        begin(page);
        // Every page shares the one resources object that finish fills with all names used by any
        // page.
        m_buffer += "<< /Type /Page /Parent " + ref(m_pagesRoot) + " /MediaBox [0 0 ";
        num(m_buffer, m_sheetWidth);
        m_buffer += ' ';
        num(m_buffer, m_sheetHeight);
        m_buffer += "] /Resources " + ref(m_resources) + " /Contents " + ref(contents) + " >>\n";
        end();
        m_pages.push_back(page);
        // Cumulative: once a write or packing failed, this stays false for the rest of the file.
        return m_ok;
    }

    bool finish() {
        // Fonts can be written only now, because each subset and width list needs the glyphs of
        // every page. writeFont reserves further objects.
        for (const int face : m_usedFaces)
            writeFont(face, m_uses[static_cast<std::size_t>(face)]);

        begin(m_resources);
        m_buffer += "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
        if (!m_usedFaces.empty()) {
            m_buffer += " /Font <<";
            for (const int face : m_usedFaces) {
                const FaceUse& use = m_uses[static_cast<std::size_t>(face)];
                m_buffer += " /" + use.name + ' ' + ref(use.object);
            }
            m_buffer += " >>";
        }
        if (!m_xobjects.isEmpty())
            m_buffer += " /XObject <<" + m_xobjects + " >>";
        // Font, XObject and ExtGState entries were collected across all pages and forms.
        if (!m_states.isEmpty())
            m_buffer += " /ExtGState <<" + m_states + " >>";
        m_buffer += " >>\n";
        end();

        begin(m_pagesRoot);
        m_buffer += "<< /Type /Pages /Kids [";
        for (const int page : m_pages)
            m_buffer += ref(page) + ' ';
        m_buffer +=
            "] /Count " + QByteArray::number(static_cast<qsizetype>(m_pages.size())) + " >>\n";
        end();

        begin(m_catalog);
        m_buffer += "<< /Type /Catalog /Pages " + ref(m_pagesRoot) + " >>\n";
        end();

        begin(m_info);
        const QDateTime now = QDateTime::currentDateTime();
        const int offset = now.offsetFromUtc() / 60;
        // The date reads D:YYYYMMDDHHmmSS then Z or ±HH'mm'. Adding 100 and dropping the first
        // digit pads to two: an offset of −330 minutes gives "-05'30'".
        const QByteArray date =
            "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
            (offset == 0 ? QByteArray("Z")
                         : (offset > 0 ? "+" : "-") +
                               QByteArray::number(std::abs(offset) / 60 + 100).mid(1) + '\'' +
                               QByteArray::number(std::abs(offset) % 60 + 100).mid(1) + '\'') +
            ')';
        m_buffer += "<< /Title " + textString(title) + " /Creator " + textString(creator) +
                    " /Producer " + textString(creator) + " /CreationDate " + date + " >>\n";
        end();

        // The file's identifier: a digest of what tells this file from another.
        QCryptographicHash digest(QCryptographicHash::Md5);
        // The title, date and byte count so far differ between files, so their digest serves as
        // the identifier. The same value fills both halves of /ID.
        digest.addData(title.toUtf8());
        digest.addData(date);
        digest.addData(QByteArray::number(position()));
        const QByteArray id = digest.result().toHex().toUpper();
        // startxref points here, to the table's first byte.
        const qint64 xref = position();
        // One entry more than objects: entry 0 heads the free list with generation 65535.
        m_buffer += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1) +
                    "\n0000000000 65535 f \n";
        for (const qint64 at : m_offsets) {
            // Adding 10^10 and dropping the leading 1 pads the offset to ten digits: 1234 gives
            // "0000001234". Each entry is then exactly 20 bytes.
            m_buffer += QByteArray::number(at + 10000000000LL).mid(1);
            m_buffer += " 00000 n \n";
        }
        m_buffer += "trailer\n<< /Size " +
                    QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1) + " /Root " +
                    ref(m_catalog) + " /Info " + ref(m_info) + " /ID [<" + id + "> <" + id +
                    ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        // The last flush. A short write anywhere leaves m_ok false.
        flush();
        return m_ok;
    }

private:
    // --- objects ---
    int reserve() {
        // Offsets are 0 until begin records them. The number returned is the new size, so numbers
        // start at 1.
        m_offsets.push_back(0);
        return static_cast<int>(m_offsets.size());
    }
    // Bytes handed to the device plus those still buffered: the file offset of the next byte.
    qint64 position() const { return m_written + m_buffer.size(); }
    void begin(int object) {
        // Offsets are stored from index 0 for object 1.
        m_offsets[static_cast<std::size_t>(object - 1)] = position();
        m_buffer += QByteArray::number(object) + " 0 obj\n";
    }
    void end() {
        m_buffer += "endobj\n";
        // The buffer is flushed only between objects, so one large object can take it well past
        // 256 KiB.
        if (m_buffer.size() >= 256 * 1024)
            flush();
    }
    void flush() {
        if (m_buffer.isEmpty())
            return;
        // After a failed write the rest is not written but still counted, so positions stay
        // consistent and m_ok stays false.
        if (m_ok && m_out.write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_written += m_buffer.size();
        m_buffer.clear();
    }
    // A compressed stream object; dictionary: the entries besides its length and filter.
    void writeStream(int object, const QByteArray& dictionary, QByteArrayView data, int level) {
        const QByteArray packed = m_cache.pack(data, level);
        // An empty result for non-empty data means packing failed. Empty data packs to empty
        // without failing.
        writePacked(object, dictionary, packed, packed.isEmpty() && !data.isEmpty());
    }
    // The same with data packed already; failed: it could not be.
    void writePacked(int object, const QByteArray& dictionary, const QByteArray& packed,
                     bool failed) {
        begin(object);
        m_buffer += "<< " + dictionary + " /Filter /FlateDecode /Length " +
                    QByteArray::number(packed.size()) + " >>\nstream\n";
        m_buffer += packed;
        m_buffer += "\nendstream\n";
        end();
        if (failed)
            m_ok = false;
    }

    // --- graphics state of the page being written ---
    void setFill(const QColor& color) {
        // Only red, green and blue are compared, since opacity goes through setAlpha.
        if (color.rgb() == m_fill.rgb() && m_fill.isValid())
            return;
        m_fill = color;
        AppendPdfColor(m_content, color, "rg");
    }
    // Translucent colours go through a graphics state of their own.
    void setAlpha(double alpha) {
        // An exact comparison. m_alpha is −1 before the first page and 1 at each page's start.
        if (alpha == m_alpha)
            return;
        m_alpha = alpha;
        // Keyed by thousandths, so 0.5 and 0.5004 share state GS of key 500, whose value is the
        // alpha that made it first. ca sets it for fills and CA for strokes.
        const int key = static_cast<int>(std::lround(alpha * 1000));
        auto it = m_stateNames.constFind(key);
        if (it == m_stateNames.cend()) {
            // Names GS1, GS2 and so on follow the order of first use in the file.
            const QByteArray name = "GS" + QByteArray::number(m_stateNames.size() + 1);
            QByteArray value;
            num(value, alpha);
            m_states += " /" + name + " << /ca " + value + " /CA " + value + " >>";
            it = m_stateNames.insert(key, name);
        }
        m_content += '/';
        m_content.append(it->constData(), static_cast<std::size_t>(it->size()));
        m_content += " gs\n";
    }

    void drawRect(const Hoja::RectItem& r) {
        // A fill shows with any alpha; a border also needs a positive width.
        const bool filled = r.fill.alpha() > 0;
        const bool stroked = r.penWidth > 0 && r.pen.alpha() > 0;
        if (!filled && !stroked)
            return;
        if (filled) {
            // Set before each paint, since fill and border can differ in opacity.
            setAlpha(r.fill.alphaF());
            setFill(r.fill);
            AppendPdfRect(m_content, r.rect, "f");
        }
        if (stroked) {
            setAlpha(r.pen.alphaF());
            // Unlike the fill colour, the stroke colour is written every time.
            AppendPdfColor(m_content, r.pen, "RG");
            num(m_content, r.penWidth);
            // Projecting square caps and mitre joins keep the rectangle's corners square.
            m_content += " w 2 J 0 j\n";
            AppendPdfRect(m_content, r.rect, "S");
        }
    }

    // --- text ---
    // The face's use in this file, made a resource of it on its first.
    FaceUse& useFace(int face) {
        // m_uses grows to cover the face's index. Object 0 means this file has not used the face
        // yet.
        if (static_cast<std::size_t>(face) >= m_uses.size())
            m_uses.resize(static_cast<std::size_t>(face) + 1);
        FaceUse& use = m_uses[static_cast<std::size_t>(face)];
        if (use.object == 0) {
            // Resource names F1, F2 and so on follow first use. The composite font's number is
            // reserved now, so content can name it before finish writes it.
            use.name = "F" + QByteArray::number(static_cast<qsizetype>(m_usedFaces.size()) + 1);
            use.object = reserve();
            m_usedFaces.push_back(face);
        }
        return use;
    }

    // Draws text with its baseline starting at (x, baseline), size page units to the em; each
    // character at the position the page measured for it.
    void drawText(PdfTextFont& font, double x, double baseline, double size, const QString& text,
                  const QColor& color) {
        // Nothing is drawn for empty text, a fully transparent colour, or a size that is not
        // positive (NaN included).
        if (text.isEmpty() || color.alpha() == 0 || !(size > 0))
            return;
        std::string& c = m_content;
        bool open = false;    // inside BT ... ET
        bool inArray = false; // inside the [ ... ] of a TJ
        bool inHex = false;   // inside a <...> of glyph numbers
        int segmentFace = -1; // the face selected with Tf
        double pdfX = 0;      // where the reader puts the next glyph
        double measuredX = x; // where the page puts it
        // Turns the measured advances of font.font into page units: a size of 240 over a 12-point
        // font gives 240 / 240 = 1.
        const double unitsPerMeasured = size / (font.font.pointSizeF() * 20);
        const auto closeArray = [&] {
            if (inHex)
                c += '>';
            if (inArray)
                c += " ] TJ\n";
            inArray = inHex = false;
        };
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = text[i];
            // A surrogate pair is looked up as one code point and takes one glyph. A lone
            // surrogate is its own character.
            const bool pair = ch.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
            const char32_t codePoint =
                pair ? QChar::surrogateToUcs4(ch, text[i + 1]) : char32_t(ch.unicode());
            const QStringView piece = QStringView(text).mid(i, pair ? 2 : 1);
            const PdfGlyph g = m_cache.glyphOf(font, codePoint, piece);
            // Faces with outline() true are painted as shapes outside any text object. Any open BT
            // is closed, and segmentFace is cleared so the next text glyph reselects its font and
            // position.
            if (g.face >= 0 && m_cache.face(g.face).outline()) {
                closeArray();
                if (open)
                    c += "ET\n";
                open = false;
                segmentFace = -1;
                setAlpha(color.alphaF());
                setFill(color);
                drawOutline(m_cache.face(g.face), g.glyph, measuredX, baseline, size);
            } else if (g.face >= 0) {
                PdfFontFace& face = m_cache.face(g.face);
                FaceUse& use = useFace(g.face);
                if (!open) {
                    // Colour and opacity are set once per text object, since all of this text has
                    // one colour.
                    c += "BT\n";
                    setAlpha(color.alphaF());
                    setFill(color);
                    open = true;
                }
                if (g.face != segmentFace) {
                    closeArray();
                    c += '/';
                    c.append(use.name.constData(), static_cast<std::size_t>(use.name.size()));
                    c += ' ';
                    num(c, size);
                    // The page matrix flips y. The Tm of 1 0 0 −1 flips the glyphs upright again
                    // and starts them at the measured x on the baseline.
                    c += " Tf 1 0 0 -1 ";
                    num(c, measuredX);
                    c += ' ';
                    num(c, baseline);
                    c += " Tm\n";
                    segmentFace = g.face;
                    pdfX = measuredX;
                }
                // The reader advances by the font's widths, the page by what it measured (which
                // rounds to the measuring device); the difference is corrected once it reaches a
                // tenth of a page unit, far below what shows.
                const bool correct = std::abs(pdfX - measuredX) > 0.1;
                // A glyph already used for other text (a space and a no-break space often share
                // one) says what it stands for here, or it would read as the first text.
                const bool otherText = !use.use(g.glyph, piece);
                // A glyph shown in its own Span with no correction needs no array.
                if (!inArray && (correct || !otherText)) {
                    c += '[';
                    inArray = true;
                }
                if (correct) {
                    if (inHex)
                        c += "> ";
                    inHex = false;
                    // A TJ number is in thousandths of the font size and moves the next glyph
                    // left. With size 200 and the reader 0.3 ahead, it writes 1.5, taking the
                    // glyph back 0.3 units.
                    num(c, (pdfX - measuredX) * 1000.0 / size);
                    c += ' ';
                    pdfX = measuredX;
                }
                if (otherText) {
                    // The Span is closed over one glyph shown with Tj, so the array ends before it
                    // and reopens for the next glyph.
                    closeArray();
                    c += "/Span << /ActualText <FEFF";
                    for (const QChar u : piece)
                        appendHex4(c, u.unicode());
                    c += "> >> BDC <";
                    appendHex4(c, g.glyph);
                    c += "> Tj EMC\n";
                } else {
                    if (!inHex)
                        c += '<';
                    inHex = true;
                    appendHex4(c, g.glyph);
                }
                // Font widths are in thousandths of the em.
                pdfX += face.width(g.glyph) * size / 1000.0;
            }
            // The page's position advances even for characters with no face, so they still take
            // their measured room.
            measuredX += g.advance * unitsPerMeasured;
            if (pair)
                ++i;
        }
        closeArray();
        if (open)
            c += "ET\n";
    }

    // A glyph of a font that is not embedded, as a filled shape with its origin at (x, y).
    void drawOutline(PdfFontFace& face, quint32 glyph, double x, double y, double size) {
        const std::string& shape = face.shape(glyph);
        // An empty shape draws nothing.
        if (shape.empty())
            return;
        // The shape is in the unscaled face's pixel units. q and Q keep this matrix from reaching
        // later content.
        const double scale = size / face.raw().pixelSize();
        std::string& c = m_content;
        c += "q ";
        num(c, scale);
        c += " 0 0 ";
        num(c, scale);
        c += ' ';
        num(c, x);
        c += ' ';
        num(c, y);
        c += " cm\n";
        c += shape;
        c += "Q\n";
    }

    // --- pictures ---
    void drawPicture(const PagePicture& picture, const QRectF& rect, const QPaintDevice& device) {
        if (rect.isEmpty())
            return;
        // A drawing is written once per renderer for the whole file and placed again on later
        // uses. When it becomes an image, the first placement's rect sets its pixel size.
        if (const QSvgRenderer* drawing = picture.drawing()) {
            const QRectF view = picture.viewBox();
            auto it = m_forms.constFind(drawing);
            if (it == m_forms.cend())
                it = m_forms.insert(drawing, writeDrawing(picture, rect));
            placeXObject(*it, rect);
            // The captions as text, where the drawing puts them.
            if (!view.isEmpty())
                for (const PdfCaption& placed : m_cache.captions(picture, rect, device)) {
                    const PagePicture::Caption& caption = picture.captions()[placed.index];
                    drawText(*placed.font, placed.baseline.x(), placed.baseline.y(),
                             placed.points * 20, caption.text, caption.color);
                }
            return;
        }
        const QImage& image = picture.image();
        if (image.isNull())
            return;
        // Keyed by the image's cache key, so a repeated image is written once. The picture's JPEG
        // data is kept as it is when present; otherwise the cache's pixels are packed.
        auto it = m_images.constFind(image.cacheKey());
        if (it == m_images.cend())
            it = m_images.insert(image.cacheKey(), picture.jpeg().isEmpty()
                                                       ? writeImage(m_cache.image(image))
                                                       : writeJpeg(picture.jpeg(), image));
        placeXObject(*it, rect);
    }

    // An empty name means nothing could be written; placeXObject then draws nothing.
    struct XObject {
        QByteArray name;
        QRectF box;         // the unit square for images; the form's box for drawings
        bool image = false; // drawn upside down in its unit square: first row at the top
    };

    void placeXObject(const XObject& object, const QRectF& rect) {
        const QByteArray& name = object.name;
        const QRectF& box = object.box;
        if (name.isEmpty() || box.isEmpty())
            return;
        // Pictures are opaque whatever was filled before them.
        setAlpha(1);
        std::string& c = m_content;
        // Scales box onto rect and shifts box's corner onto rect's corner. For an image of rect
        // (10, 20, 100, 50) the matrix is 100 0 0 −50 10 70: the unit square's top, y = 1, lands
        // at page y 20, the rect's top, which puts the first row there.
        const double sx = rect.width() / box.width();
        const double sy = rect.height() / box.height();
        c += "q ";
        const bool image = object.image;
        num(c, sx);
        c += " 0 0 ";
        num(c, image ? -sy : sy);
        c += ' ';
        num(c, rect.x() - box.x() * sx);
        c += ' ';
        num(c, image ? rect.y() + rect.height() : rect.y() - box.y() * sy);
        c += " cm /";
        c.append(name.constData(), static_cast<std::size_t>(name.size()));
        c += " Do Q\n";
    }

    XObject writeImage(const PdfImage& image) {
        // A null image gives an empty XObject, which is never placed.
        if (image.isNull())
            return {};
        const QByteArray size = "/Width " + QByteArray::number(image.width) + " /Height " +
                                QByteArray::number(image.height);
        QByteArray mask;
        // The alpha channel becomes a grey soft mask written before the colour image that refers
        // to it. Both carry the image's failed flag.
        if (!image.alpha.isEmpty()) {
            const int maskObject = reserve();
            writePacked(maskObject,
                        "/Type /XObject /Subtype /Image " + size +
                            " /ColorSpace /DeviceGray /BitsPerComponent 8",
                        image.alpha, image.failed);
            mask = " /SMask " + ref(maskObject);
        }
        const int object = reserve();
        writePacked(object,
                    "/Type /XObject /Subtype /Image " + size +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true" + mask,
                    image.rgb, image.failed);
        // Images and forms count with one counter, so Im and Fm names never repeat a number.
        const QByteArray name = "Im" + QByteArray::number(++m_xobjectCount);
        m_xobjects += " /" + name + ' ' + ref(object);
        return {name, QRectF(0, 0, 1, 1), true};
    }

    // A JPEG file kept as it is: the PDF decodes it itself (DCTDecode), so the picture takes
    // no more room in the file than on disk.
    XObject writeJpeg(const QByteArray& jpeg, const QImage& decoded) {
        const int object = reserve();
        begin(object);
        m_buffer += "<< /Type /XObject /Subtype /Image /Width " +
                    QByteArray::number(decoded.width()) + " /Height " +
                    QByteArray::number(decoded.height()) + " /ColorSpace " +
                    (decoded.format() == QImage::Format_Grayscale8 ? "/DeviceGray" : "/DeviceRGB") +
                    " /BitsPerComponent 8 /Interpolate true /Filter /DCTDecode /Length " +
                    QByteArray::number(jpeg.size()) + " >>\nstream\n";
        m_buffer += jpeg;
        m_buffer += "\nendstream\n";
        end();
        const QByteArray name = "Im" + QByteArray::number(++m_xobjectCount);
        m_xobjects += " /" + name + ' ' + ref(object);
        return {name, QRectF(0, 0, 1, 1), true};
    }

    XObject writeDrawing(const PagePicture& picture, const QRectF& rect) {
        const PdfForm& form = m_cache.form(picture);
        // An empty size writes nothing, and the drawing is not placed.
        if (form.size.isEmpty())
            return {};
        const QSizeF size = form.size;
        if (form.vector) {
            const int object = reserve();
            QByteArray box = "[0 0 ";
            num(box, size.width());
            box += ' ';
            num(box, size.height());
            box += ']';
            // The form's box is its own size in y-down units, placed without a flip. It points to
            // the pages' resources object.
            writePacked(object,
                        "/Type /XObject /Subtype /Form /BBox " + box + " /Resources " +
                            ref(m_resources),
                        form.content, form.failed);
            const QByteArray name = "Fm" + QByteArray::number(++m_xobjectCount);
            m_xobjects += " /" + name + ' ' + ref(object);
            return {name, QRectF(QPointF(0, 0), size), false};
        }
        // What paths cannot show, an image can: the drawing at 200 dots per inch of the sheet.
        const double pixelsPerUnit = m_scale * 200.0 / 72.0;
        const QSize pixels(std::clamp(qRound(rect.width() * pixelsPerUnit), 1, 8000),
                           std::clamp(qRound(rect.height() * pixelsPerUnit), 1, 8000));
        return writeImage(m_cache.drawingImage(picture, pixels));
    }

    // --- fonts, after the last page ---
    void writeFont(int faceIndex, FaceUse& use) {
        PdfFontFace& face = m_cache.face(faceIndex);
        // Sorted so the subset, the W array and the map follow glyph order.
        std::sort(use.used.begin(), use.used.end());

        // A subset is named by a tag of six capitals before the font's own name.
        QByteArray tag = "VKAAAA";
        int number = use.object;
        // The last four capitals come from the object number in base 26: object 30 gives "VKAABE".
        for (int i = 5; i >= 2 && number > 0; --i, number /= 26)
            tag[i] = static_cast<char>('A' + number % 26);
        const QByteArray fontName = tag + '+' + face.baseName();

        qsizetype length = 0;
        // length receives the size before packing, used as Length1 for TrueType. A length of 0
        // embeds no file, and the descriptor then has no FontFile entry.
        const QByteArray file = m_cache.packedSubset(faceIndex, use.used, &length);
        int fileObject = 0;
        if (length > 0) {
            fileObject = reserve();
            writePacked(fileObject,
                        face.cff() ? QByteArray("/Subtype /OpenType")
                                   : "/Length1 " + QByteArray::number(length),
                        file, file.isEmpty());
        }

        const int descriptor = reserve();
        begin(descriptor);
        m_buffer += "<< /Type /FontDescriptor /FontName /" + fontName + face.descriptor();
        if (fileObject)
            m_buffer += (face.cff() ? " /FontFile3 " : " /FontFile2 ") + ref(fileObject);
        m_buffer += " >>\n";
        end();

        const int cidFont = reserve();
        begin(cidFont);
        // A CFF face becomes CIDFontType0 and any other becomes CIDFontType2. DW 0 gives unlisted
        // glyphs no width, and each used glyph gets its own "g [w]" entry.
        m_buffer += "<< /Type /Font /Subtype " +
                    QByteArray(face.cff() ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" +
                    fontName +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                    ">> /FontDescriptor " +
                    ref(descriptor) + " /DW 0 /W [";
        for (const quint32 glyph : use.used) {
            m_buffer += QByteArray::number(glyph) + " [";
            num(m_buffer, face.width(glyph));
            m_buffer += "] ";
        }
        m_buffer += ']';
        // CIDs equal glyph numbers, as the content's hex codes are glyph numbers.
        if (!face.cff())
            m_buffer += " /CIDToGIDMap /Identity";
        m_buffer += " >>\n";
        end();

        const int toUnicode = reserve();
        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
                          ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        auto it = use.used.cbegin();
        while (it != use.used.cend()) {
            int count = 0;
            QByteArray block;
            // Each bfchar block holds at most 100 entries: 250 glyphs give blocks of 100, 100 and
            // 50.
            for (; it != use.used.cend() && count < 100; ++it, ++count) {
                block += '<';
                appendHex4(block, *it);
                block += "> <";
                for (const QChar ch : use.texts.value(*it))
                    appendHex4(block, ch.unicode());
                block += ">\n";
            }
            cmap += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        // The map is never empty, so an empty packed result means packing failed.
        const QByteArray packedMap = m_cache.packed(cmap, PdfFontLevel);
        writePacked(toUnicode, QByteArray(), packedMap, packedMap.isEmpty());

        // The Type0 font fills the object reserved on the face's first use, which the content
        // already names through the resources.
        begin(use.object);
        // Over a CFF font the composite font's name carries its encoding's.
        m_buffer += "<< /Type /Font /Subtype /Type0 /BaseFont /" + fontName +
                    (face.cff() ? "-Identity-H" : "") +
                    " /Encoding /Identity-H /DescendantFonts [" + ref(cidFont) + "] /ToUnicode " +
                    ref(toUnicode) + " >>\n";
        end();
    }

    QIODevice& m_out;
    double m_sheetWidth;
    double m_sheetHeight;
    double m_scale = 1;
    QByteArray m_buffer;
    // Counts bytes handed over even after a failed write, so positions stay right.
    qint64 m_written = 0;
    bool m_ok = true;
    std::vector<qint64> m_offsets; // by object number, from 1
    int m_catalog = 0;
    int m_pagesRoot = 0;
    int m_info = 0;
    int m_resources = 0;
    std::vector<int> m_pages;

    std::string m_content; // the page being written
    QColor m_fill;
    // −1 until the first page sets 1.
    double m_alpha = -1;

    std::unique_ptr<PdfWriterCache> m_ownCache; // when the writer was given none
    PdfWriterCache& m_cache;
    std::vector<FaceUse> m_uses;  // by face of the cache
    std::vector<int> m_usedFaces; // the faces this file uses, in order of first use
    QHash<qint64, XObject> m_images;
    // By renderer, for the whole file.
    QHash<const QSvgRenderer*, XObject> m_forms;
    int m_xobjectCount = 0;
    // Collected " /Name ref" entries, written by finish into the resources.
    QByteArray m_xobjects;
    // By alpha in thousandths, to the graphics state's name.
    QHash<int, QByteArray> m_stateNames;
    QByteArray m_states;
};

// Every public method forwards to Impl.
PdfWriter::PdfWriter(QIODevice& out, double sheetWidth, double sheetHeight, PdfWriterCache* cache)
    : d(std::make_unique<Impl>(out, sheetWidth, sheetHeight, cache)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setTitle(const QString& title) {
    d->title = title;
}

void PdfWriter::setCreator(const QString& creator) {
    d->creator = creator;
}

void PdfWriter::setSheet(double sheetWidth, double sheetHeight) {
    d->setSheet(sheetWidth, sheetHeight);
}

bool PdfWriter::addPage(const Hoja& hoja, double scale, double left, double top) {
    return d->addPage(hoja, scale, left, top);
}

bool PdfWriter::finish() {
    return d->finish();
}

} // namespace velkaro
