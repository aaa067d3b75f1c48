/*
 * Loads page pictures from files or SVG bytes and paints them. Raster files must pass limits on
 * byte size and pixel count before QImageReader decodes them, and a JPEG whose component count
 * agrees with its decoding keeps its own bytes. An SVG is first parsed as XML with a cap on nodes;
 * plain top-level <text> elements become captions and are cut from the drawing handed to
 * QSvgRenderer. Painting renders the drawing over the rectangle, then places each caption through
 * placeCaption and draws it from the family's font file when one is found, or with a QFont
 * otherwise. All state lives in a shared Data, so copies of a picture share it.
 */
#include "page/pagepicture.h"

#include "document/numbers.h"
#include "document/xmldom.h"
#include "page/hoja.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <set>

namespace velkaro {

namespace {

// The suffix is compared in lower case, so "SVG" counts too; otherwise "<svg" anywhere in the
// bytes given (the caller passes the first 1024) marks a drawing.
bool looksLikeSvg(const QString& path, const QByteArray& head) {
    return QFileInfo(path).suffix().toLower() == u"svg" || head.contains("<svg");
}

// The components of a JPEG's frame (1 grey, 3 YCbCr, 4 CMYK), 0 when bytes is no JPEG whose
// frame header can be found.
int jpegComponents(const QByteArray& bytes) {
    // Bytes are read unsigned so that 0xFF compares as 255, not as -1.
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return 0;
    qsizetype i = 2;
    while (i + 4 <= bytes.size()) {
        if (at(i) != 0xFF)
            return 0;
        const unsigned char marker = at(i + 1);
        // A run of 0xFF bytes before a marker is fill: step over one byte and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // The 16-bit big-endian length counts its own two bytes, so the next marker sits at i + 2
        // + length: a segment at i = 2 with length 16 moves i to 20.
        const qsizetype length = (at(i + 2) << 8) | at(i + 3);
        // A start of frame (C0…CF but C4, C8 and CC): precision, height, width, components.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i + 9 < bytes.size() ? at(i + 9) : 0;
        i += 2 + length;
    }
    return 0;
}

// A number of the drawing, with an optional "px" unit.
std::optional<double> svgNumber(QString text) {
    if (text.endsWith(QLatin1String("px")))
        text.chop(2);
    return ParseDouble(text);
}

// The caption a top-level <text> element is, when it is one: a single text, and only the
// attributes below. Anything else is left to the SVG renderer.
std::optional<PagePicture::Caption> captionOf(const XmlNode& node, const QString& family) {
    if (!node.isElement() || node.name != u"text" || node.children.size() != 1 ||
        node.children[0]->kind != XmlNode::Kind::Text)
        return std::nullopt;
    PagePicture::Caption c;
    c.fontFamily = family;
    c.text = node.children[0]->value.simplified();
    std::optional<double> x, y;
    for (const XmlAttribute& a : node.attributes) {
        const QString& v = a.value;
        if (a.name == u"x") {
            x = svgNumber(v);
        } else if (a.name == u"y") {
            y = svgNumber(v);
        } else if (a.name == u"font-size") {
            const auto size = svgNumber(v);
            if (!size || *size <= 0)
                return std::nullopt;
            c.fontSize = *size;
        } else if (a.name == u"fill") {
            c.color = QColor::fromString(v);
            if (!c.color.isValid())
                return std::nullopt;
        } else if (a.name == u"font-family") {
            c.fontFamily = v;
        } else if (a.name == u"font-weight" && (v == u"bold" || v == u"normal")) {
            c.bold = v == u"bold";
        } else if (a.name == u"font-style" && (v == u"italic" || v == u"normal")) {
            c.italic = v == u"italic";
        } else if (a.name == u"text-anchor" && (v == u"start" || v == u"middle" || v == u"end")) {
            c.anchor = v == u"middle" ? Qt::AlignHCenter
                       : v == u"end"  ? Qt::AlignRight
                                      : Qt::AlignLeft;
        } else {
            return std::nullopt;
        }
    }
    if (!x || !y)
        return std::nullopt;
    c.position = QPointF(*x, *y);
    return c;
}

} // namespace

// The same load, with no reason reported.
std::optional<PagePicture> PagePicture::load(const QString& path) {
    return load(path, nullptr);
}

std::optional<PagePicture> PagePicture::load(const QString& path, QString* why) {
    // A file that is not there is no picture, without a word: a layout may name none.
    const QFileInfo info(path);
    // A missing or unopenable file returns empty and leaves *why untouched.
    if (!info.isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return std::nullopt;
    QString reason;
    auto picture = read(path, &reason);
    if (!picture && why)
        *why = QStringLiteral("No se dibuja la imagen de fondo %1: %2").arg(path, reason);
    // A layout's background goes into a PDF as it always has: packed from its pixels.
    if (picture && !picture->jpeg().isEmpty())
        return fromImage(picture->image());
    return picture;
}

std::optional<PagePicture> PagePicture::read(const QString& path, QString* reasonOut) {
    const auto refuse = [&](const QString& reason) -> std::optional<PagePicture> {
        if (reasonOut)
            *reasonOut = reason;
        return std::nullopt;
    };
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists())
        return refuse(QStringLiteral("no existe."));
    if (!info.isFile())
        return refuse(QStringLiteral("no es un archivo."));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("no se puede abrir (%1).").arg(file.errorString()));
    // Megabytes are rounded up: 17,000,000 bytes gives (17,000,000 + 1,048,575) >> 20 = 17.
    if (info.size() > MaxBytes)
        return refuse(QStringLiteral("mide %1 MB y el máximo es %2 MB.")
                          .arg((info.size() + (1 << 20) - 1) >> 20)
                          .arg(MaxBytes >> 20));
    const QByteArray bytes = file.readAll();
    if (looksLikeSvg(path, bytes.left(1024))) {
        // The drawing is read once as XML first: one with too many elements is not drawn.
        XmlDocument doc;
        doc.setMaxNodes(MaxSvgNodes);
        const bool wellFormed = doc.loadBytes(bytes);
        // Only an oversized document is refused here; one that is not well-formed for any other
        // reason still goes to the renderer, just without captions.
        if (!wellFormed && doc.tooLarge())
            return refuse(QStringLiteral("tiene más de %1 elementos.").arg(MaxSvgNodes));
        auto picture = fromSvg(bytes, wellFormed ? &doc : nullptr);
        if (!picture)
            return refuse(QStringLiteral("no es una imagen que se pueda leer."));
        return picture;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format(); // told before the read only
    const QSize size = reader.size();
    // The size comes from the header before decoding; when the reader cannot tell it, only the
    // allocation limit below guards the read.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels)
        return refuse(QStringLiteral("mide %1 × %2 píxeles y el máximo es %3 millones de píxeles.")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(MaxPixels / 1'000'000));
    // The limit is in megabytes at 4 bytes a pixel: 40,000,000 × 4 / 1,048,576 = 152, plus one
    // gives 153.
    reader.setAllocationLimit(static_cast<int>(MaxPixels * 4 / (1024 * 1024)) + 1);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refuse(QStringLiteral("no es una imagen que se pueda leer."));
    auto data = std::make_shared<Data>();
    data->image = image;
    // The bytes are kept only when they agree with the decoding: 1 component decoded to grey, or 3
    // decoded to colour. Four-component (CMYK) files and any mismatch keep only the image.
    if (format == "jpeg" && !image.hasAlphaChannel()) {
        // Grey when decoded to grey: the writer tells its colour space by the decoding.
        const int components = jpegComponents(bytes);
        const bool grey = image.format() == QImage::Format_Grayscale8;
        if ((components == 1 && grey) || (components == 3 && !grey))
            data->jpeg = bytes;
    }
    PagePicture picture;
    picture.d = std::move(data);
    return picture;
}

// A drawing without a view box falls back to the renderer's default size.
QSizeF PagePicture::naturalSize() const {
    if (d->svg)
        return d->viewBox.isEmpty() ? QSizeF(d->svg->defaultSize()) : d->viewBox.size();
    return QSizeF(d->image.size());
}

// A default-made picture points at this shared empty Data, so d is never null and reads of d->svg
// or d->image need no check.
const std::shared_ptr<const PagePicture::Data>& PagePicture::empty() {
    static const std::shared_ptr<const Data> none = std::make_shared<const Data>();
    return none;
}

PagePicture PagePicture::fromImage(const QImage& image) {
    auto data = std::make_shared<Data>();
    data->image = image;
    PagePicture p;
    p.d = std::move(data);
    return p;
}

std::optional<PagePicture> PagePicture::fromSvg(const QByteArray& svg) {
    XmlDocument doc;
    return fromSvg(svg, doc.loadBytes(svg) ? &doc : nullptr);
}

std::optional<PagePicture> PagePicture::fromSvg(const QByteArray& svg, const XmlDocument* doc) {
    auto data = std::make_shared<Data>();
    QByteArray drawing = svg;
    // Captions are looked for only under an <svg> root; their family is the root's font-family, or
    // Arial.
    if (doc && doc->root()->name == u"svg") {
        QString family = QStringLiteral("Arial");
        for (const XmlAttribute& a : doc->root()->attributes)
            if (a.name == u"font-family")
                family = a.value;
        // The caption nodes are marked by address so that the re-serialised drawing leaves them
        // out; with none, the original bytes go to the renderer unchanged.
        std::set<const XmlNode*> captions;
        for (const auto& child : doc->root()->children) {
            if (auto c = captionOf(*child, family)) {
                data->captions.push_back(std::move(*c));
                captions.insert(child.get());
            }
        }
        if (!captions.empty())
            drawing = doc->xml([&](const XmlNode& n) { return captions.count(&n) > 0; }).toUtf8();
    }
    auto renderer = std::make_shared<QSvgRenderer>(drawing);
    // Bytes the renderer cannot read as a drawing give no picture.
    if (!renderer->isValid())
        return std::nullopt;
    data->viewBox = renderer->viewBoxF();
    data->svg = std::move(renderer);
    PagePicture p;
    p.d = std::move(data);
    return p;
}

PagePicture::PlacedCaption PagePicture::placeCaption(const Caption& c, const QRectF& rect,
                                                     const QPaintDevice* device) const {
    // Drawing units are mapped to the rect: a view box 200 wide over a rect 400 wide gives sx = 2.
    // Callers must not pass an empty view box; paint checks this before calling.
    const double sx = rect.width() / d->viewBox.width();
    const double sy = rect.height() / d->viewBox.height();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Sized so that, under the painter's scale, the text is fontSize drawing units high.
    QFont font(c.fontFamily);
    // Point size is chosen so the text is fontSize × sy device pixels: 16 units with sy = 2 at 96
    // dpi gives 16 × 2 × 72 / 96 = 24 pt, which is 32 px.
    font.setPointSizeF(c.fontSize * sy * 72.0 / dpi);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    // No hinting and no kerning, so the width measured below matches the text as drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    QPointF at(rect.x() + (c.position.x() - d->viewBox.x()) * sx,
               rect.y() + (c.position.y() - d->viewBox.y()) * sy);
    if (c.anchor != Qt::AlignLeft) {
        const double width = Hoja::Measures(font, dpi).runWidth(c.text);
        // The position names the baseline's middle or end, so the start moves back by half the
        // width or the whole width.
        at.rx() -= c.anchor == Qt::AlignHCenter ? width / 2 : width;
    }
    return {font, at};
}

// Only the SVG renderer is a thread-bound object; the raster image needs no move.
void PagePicture::moveToThread(QThread* thread) const {
    if (d->svg)
        d->svg->moveToThread(thread);
}

void PagePicture::paint(QPainter& painter, const QRectF& rect) const {
    if (!d->svg) {
        painter.drawImage(rect, d->image);
        return;
    }
    d->svg->render(&painter, rect);
    // Captions are placed through the view box, so without one they are skipped.
    if (d->captions.empty() || d->viewBox.isEmpty())
        return;
    // save and restore keep the caller's font and pen, which the fallback below changes.
    painter.save();
    const int dpi = painter.device() && painter.device()->logicalDpiY() > 0
                        ? painter.device()->logicalDpiY()
                        : 96;
    for (const Caption& c : d->captions) {
        const PlacedCaption placed = placeCaption(c, rect, painter.device());
        // The font file's glyphs are tried first at the pixel size Qt would use for that point
        // size; when no file is found, or DrawFileText returns false, the caption is drawn with
        // the placed QFont.
        if (const auto file = PageFontFile::find(c.fontFamily, c.bold, c.italic)) {
            if (DrawFileText(painter, placed.baseline, c.text, c.color, *file,
                             PagePixelSize(placed.font.pointSizeF(), dpi)))
                continue;
        }
        painter.setFont(placed.font);
        painter.setPen(c.color);
        painter.drawText(placed.baseline, c.text);
    }
    painter.restore();
}

} // namespace velkaro
