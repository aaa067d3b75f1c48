#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>

class QIODevice;

namespace velkaro {

class Hoja;
class PagePicture;
class PdfWriterCache;

// Writes pages as a PDF file of our own making, straight from the pages' display lists: text
// as glyph strings in embedded font subsets (with a Unicode map, so the text can be searched
// and copied), rectangles as rectangles, raster pictures as images, SVG drawings as vector
// forms, each picture and font written once however many pages use it. The file goes out in
// order as pages are added; fonts, pictures and the page tree follow the last page.
class PdfWriter {
public:
    // sheetWidth and sheetHeight: the sheet's size in points. cache: what writers before this
    // one kept for the files to come (see PdfWriterCache), or null for a file on its own.
    PdfWriter(QIODevice& out, double sheetWidth, double sheetHeight,
              PdfWriterCache* cache = nullptr);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void setTitle(const QString& title);
    void setCreator(const QString& creator);

    // The size of the sheets added from now on, in points.
    void setSheet(double sheetWidth, double sheetHeight);

    // Adds a sheet with hoja drawn on it: scale points per page unit, the page's top-left
    // corner at (left, top) points from the sheet's top-left corner.
    bool addPage(const Hoja& hoja, double scale, double left, double top);

    // Writes what follows the pages (fonts, pictures, page tree, cross-reference table). False
    // when any write failed.
    bool finish();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velkaro
