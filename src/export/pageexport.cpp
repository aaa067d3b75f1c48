#include "export/pageexport.h"

#include "export/exportcache.h"
#include "export/pdfwriter.h"
#include "page/pagesize.h"

#include <QPainter>
#include <png.h>
#include <vector>

namespace velkaro {

bool WriteDocumentPdf(const Documento& doc, QIODevice& device, const QString& title,
                      ExportCache* cache) {
    if (doc.isEmpty())
        return false;
    // Each page on its paper's sheet (in points, one point twenty twips), centred.
    const Paper& first = PaperOfPage(doc.page(0).width(), doc.page(0).height());
    PdfWriter pdf(device, first.sheetWidth / 20, first.sheetHeight / 20,
                  cache ? &cache->pdf() : nullptr);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Velkaro XML"));
    for (int i = 0; i < doc.pageCount(); ++i) {
        const Paper& paper = PaperOfPage(doc.page(i).width(), doc.page(i).height());
        pdf.setSheet(paper.sheetWidth / 20, paper.sheetHeight / 20);
        if (!pdf.addPage(doc.page(i), 1.0 / 20 / ZoomFactor,
                         (paper.sheetWidth - paper.pageWidth()) / 2 / 20,
                         (paper.sheetHeight - paper.pageHeight()) / 2 / 20))
            return false;
    }
    return pdf.finish();
}

namespace {

// The image of a page on paper at dpi.
QSize pageImageSize(const Paper& paper, int dpi) {
    const double pixelsPerTwip = dpi / 1440.0;
    return QSize(qRound(paper.pageWidth() * pixelsPerTwip),
                 qRound(paper.pageHeight() * pixelsPerTwip));
}

// The image of a page of width × height page units at dpi: its paper's page (see PaperOfPage).
QSize pageImageSize(double width, double height, int dpi) {
    return pageImageSize(PaperOfPage(width, height), dpi);
}

QSize pageImageSize(int dpi) {
    return pageImageSize(LetterPaper, dpi);
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) !=
        static_cast<qint64>(length))
        png_error(png, "write failed");
}

void pngFlush(png_structp) {}

// The libpng part alone: libpng reports errors by a long jump back here, so nothing with a
// destructor lives in this function.
bool writePngRows(const uchar* const* rows, int width, int height, int dotsPerMeterX,
                  int dotsPerMeterY, QIODevice* device) {
    // Errors come back here without a word: the caller reports a failed write its own way.
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, device, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(dotsPerMeterX),
                     static_cast<png_uint_32>(dotsPerMeterY), PNG_RESOLUTION_METER);
    // Rows unfiltered and a fast packing: on pages of text this is smaller than the adaptive
    // filters and several times faster.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // The rows are 32-bit pixels (0xffRRGGBB): libpng drops the filler byte and puts the
    // channels in order itself, so the image is never copied.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows[y]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

qint64 PageImagePixels(int dpi) {
    const QSize size = pageImageSize(dpi);
    return qint64(size.width()) * size.height();
}

bool WritePng(const QImage& image, QIODevice& device) {
    // A page image is already in this format: then nothing is converted.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return false;
    std::vector<const uchar*> rows(static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        rows[static_cast<std::size_t>(y)] = rgb.constScanLine(y);
    return writePngRows(rows.data(), rgb.width(), rgb.height(), rgb.dotsPerMeterX(),
                        rgb.dotsPerMeterY(), &device);
}

QImage RenderPageImage(const Hoja& hoja, int dpi) {
    const double pixelsPerTwip = dpi / 1440.0;
    const QSize size = pageImageSize(hoja.width(), hoja.height(), dpi);
    QImage image(size.width(), size.height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    hoja.replay(painter, pixelsPerTwip / ZoomFactor);
    painter.end();
    return image;
}

QStringList PageImagePaths(const QString& path, int pageCount) {
    if (pageCount == 1)
        return {path};
    // The extension is what follows the last dot of the file's name (a name that starts with
    // its only dot has none).
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= nameStart)
        dot = path.size();
    QStringList paths;
    for (int page = 1; page <= pageCount; ++page)
        paths << path.left(dot) + u'-' + QString::number(page) + path.mid(dot);
    return paths;
}

qint64 DocumentImagePixels(const Documento& doc, int dpi) {
    qint64 pixels = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSize size = pageImageSize(doc.page(i).width(), doc.page(i).height(), dpi);
        pixels += qint64(size.width()) * size.height();
    }
    return pixels;
}

bool WritePageImages(const Documento& doc, int dpi, const QString& path,
                     const std::function<bool(const QString&, const OutputWriter&)>& write,
                     bool firstPageLast) {
    const QStringList paths = PageImagePaths(path, doc.pageCount());
    for (int n = 1; n <= paths.size(); ++n) {
        const int i = firstPageLast ? n % paths.size() : n - 1;
        if (!write(paths[i], [&](QIODevice& d) {
                const QImage image = RenderPageImage(doc.page(i), dpi);
                return !image.isNull() && WritePng(image, d);
            }))
            return false;
    }
    return true;
}

QString MsgPixelesDeMas(int pages, int dpi, qint64 pixels, const QString& advice) {
    const auto millions = [](qint64 n) { return QString::number((n + 999'999) / 1'000'000); };
    return QStringLiteral("Las imágenes de este documento sumarían %1 millones de píxeles "
                          "(%2 %3 a %4 ppp) y el máximo es %5 millones: %6")
        .arg(millions(pixels))
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
        .arg(dpi)
        .arg(MaxImageExportPixels / 1'000'000)
        .arg(advice);
}

} // namespace velkaro
