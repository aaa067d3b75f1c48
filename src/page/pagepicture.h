#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class QSvgRenderer;
class QThread;

namespace velkaro {

class XmlDocument;

// A picture to paint on the page: a raster image, or an SVG drawing kept as vector. The
// plain texts of a drawing (captions: a <text> at the top level with a position, a size, a
// colour and nothing else) are painted as text, so they stay text in a PDF or on a printer;
// the rest of the drawing goes to the SVG renderer.
class PagePicture {
public:
    // One caption of a drawing, in the drawing's own units.
    struct Caption {
        QPointF position; // the baseline's start, middle or end, by anchor
        QString text;
        QString fontFamily;
        double fontSize = 16;
        bool bold = false;
        bool italic = false;
        QColor color = Qt::black;
        Qt::Alignment anchor = Qt::AlignLeft; // AlignLeft, AlignHCenter or AlignRight
    };

    // Loads a picture file (any image format Qt reads, or SVG); empty when it is none.
    static std::optional<PagePicture> load(const QString& path);
    // The same; when the file is there but is not drawn, why (in Spanish) goes to *why.
    static std::optional<PagePicture> load(const QString& path, QString* why);
    // The same for a file that must be there: why it is not drawn, a missing file included,
    // goes to *reason ("no existe.", "no es una imagen que se pueda leer."). A JPEG keeps its
    // own bytes (see jpeg()); load's pictures do not.
    static std::optional<PagePicture> read(const QString& path, QString* reason);
    // The picture's own size, in pixels or in its drawing's units (empty when it has none).
    QSizeF naturalSize() const;

    // Limits of a picture that is drawn: larger ones are skipped, so that a background
    // cannot take more time and memory than a page deserves.
    static constexpr qint64 MaxBytes = 16LL * 1024 * 1024;
    static constexpr qint64 MaxPixels = 40'000'000;
    static constexpr qsizetype MaxSvgNodes = 200'000;
    static PagePicture fromImage(const QImage& image);
    // An SVG drawing; empty when the bytes are not a drawing.
    static std::optional<PagePicture> fromSvg(const QByteArray& svg);

    bool isSvg() const { return d->svg != nullptr; }
    // A JPEG file's own bytes, for writers that can keep them as they are (a PDF): set for a
    // JPEG of one (grey, decoded to Format_Grayscale8) or three (colour) components, the
    // image being its decoding.
    const QByteArray& jpeg() const { return d->jpeg; }
    const QImage& image() const { return d->image; }
    const std::vector<Caption>& captions() const { return d->captions; }

    // Paints the picture stretched over rect, in the painter's units.
    void paint(QPainter& painter, const QRectF& rect) const;

    // Gives the drawing's renderer (an object of the thread the picture was made on) to thread,
    // for a page made on one thread and drawn on another from then on. Called on the thread
    // the picture was made on; a raster picture has nothing to give.
    void moveToThread(QThread* thread) const;

    // The drawing without its captions (null for a raster picture) and its view box, for
    // writers that draw the drawing and its captions apart.
    const QSvgRenderer* drawing() const { return d->svg.get(); }
    QRectF viewBox() const { return d->viewBox; }
    // A caption's font and the start of its baseline when the picture is stretched over rect
    // on device, in the device's units.
    struct PlacedCaption {
        QFont font;
        QPointF baseline;
    };
    PlacedCaption placeCaption(const Caption& caption, const QRectF& rect,
                               const QPaintDevice* device) const;

private:
    // What the picture is, shared by its copies: a page's display list holds one copy per
    // picture drawn, so a copy costs one pointer.
    struct Data {
        QImage image;
        QByteArray jpeg;                   // see jpeg()
        std::shared_ptr<QSvgRenderer> svg; // the drawing without its captions
        QRectF viewBox;
        std::vector<Caption> captions;
    };
    static const std::shared_ptr<const Data>& empty();
    // fromSvg with the drawing read already as XML (null: it is not well-formed).
    static std::optional<PagePicture> fromSvg(const QByteArray& svg, const XmlDocument* doc);
    std::shared_ptr<const Data> d = empty();
};

} // namespace velkaro
