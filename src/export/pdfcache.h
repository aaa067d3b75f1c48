#pragma once

#include "page/hoja.h"
#include "page/pagepicture.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <map>
#include <memory>
#include <string>
#include <vector>

// HarfBuzz's face, as its header names it.
typedef struct hb_face_t hb_face_t;

namespace velkaro {

// Packs PDF streams (FlateDecode: the zlib format), with a compressor kept for each level.
class PdfPacker {
public:
    PdfPacker();
    ~PdfPacker();
    PdfPacker(const PdfPacker&) = delete;
    PdfPacker& operator=(const PdfPacker&) = delete;

    // data packed at level (0, stored, to 12); empty when it cannot be.
    QByteArray pack(QByteArrayView data, int level);

private:
    struct Compressors;
    std::unique_ptr<Compressors> m_compressors;
};

// The levels streams are packed at. Each page's contents are made again for every file, and
// so are the font subsets and their Unicode maps of a file with characters of its own: at
// level 1 they take half the time of level 6 for a file 2 % larger. Pictures are packed once
// for a batch (and once per file without one), at the level where a larger one pays off.
inline constexpr int PdfPageLevel = 1;
inline constexpr int PdfFontLevel = 1;
inline constexpr int PdfPictureLevel = 6;

// Where a character is drawn from: a glyph of a face (face < 0: nothing drawable) and the
// advance the page measured for it.
struct PdfGlyph {
    int face = -1;
    quint32 glyph = 0;
    double advance = 0;
};

// A font at one size as the page measures it, with what each of its characters maps to.
struct PdfTextFont {
    QFont font;
    std::shared_ptr<Hoja::Measures> measures; // the page's measures of the font
    QRawFont raw;         // invalid when the measures come from the font file (measures->file())
    PdfGlyph latin1[256]; // the first 256 code points, looked up directly
    bool latin1Known[256] = {};
    QHash<char32_t, PdfGlyph> glyphs; // the others
};

// One font file as a PDF embeds it, with what does not change from one file to the next: its
// tables, its glyphs' widths and shapes, the dictionary entries that describe it.
class PdfFontFace {
public:
    // raw: the font the page drew with. prepared: the face is to give many subsets, so its
    // tables are prepared once for the subsetter (which costs about one subset more).
    PdfFontFace(const QRawFont& raw, bool prepared);
    // The face of a font file read directly (see PageFontFile), when its glyphs can be
    // embedded; null otherwise, for the QRawFont's constructor to take it.
    static std::unique_ptr<PdfFontFace> fromFile(std::shared_ptr<const PageFontFile> file,
                                                 bool prepared);
    ~PdfFontFace();
    PdfFontFace(const PdfFontFace&) = delete;
    PdfFontFace& operator=(const PdfFontFace&) = delete;

    // The font drawn from, at a pixel size of one em unit per pixel.
    const QRawFont& raw() const { return m_raw; }
    // Outlines in a CFF table, not TrueType glyphs.
    bool cff() const { return m_cff; }
    // A font that cannot be embedded (a Type 1 font with no OpenType twin, say, or one the
    // subsetter cannot take) has its glyphs drawn as shapes.
    bool outline() const { return m_outline; }
    // raw() is another file than the one the page measured with (the OpenType twin of a
    // Type 1 font), which numbers its glyphs its own way.
    bool substitute() const { return m_substitute; }

    // The font's own name in the file: the letters and digits of its family and style.
    const QByteArray& baseName() const { return m_baseName; }
    // The font descriptor's entries between its name and its font file.
    const QByteArray& descriptor() const { return m_descriptor; }

    // The glyph's advance in thousandths of an em.
    double width(quint32 glyph);
    // The glyph's shape as PDF path operators at one unit per em unit, filled; empty when it
    // shows nothing.
    const std::string& shape(quint32 glyph);

    // The font file with only the given glyphs (sorted, glyph 0 included or not; numbers kept)
    // and no layout tables; empty when it cannot be made.
    QByteArray subset(const std::vector<quint32>& glyphs) const;

private:
    PdfFontFace(std::shared_ptr<const PageFontFile> file, bool prepared);
    struct Metrics {
        QString name; // family and style, for the name in the file
        double em;    // font units per em
        bool italic;
        bool bold;
        double ascent; // font units
        double descent;
        double capHeight;
    };
    // face: the font's face for the subsetter (taken over), null when its glyphs cannot be
    // embedded.
    void setUp(hb_face_t* face, bool prepared, const Metrics& metrics);

    QRawFont m_raw;
    std::shared_ptr<const PageFontFile> m_file; // the file read directly; m_raw unused then
    bool m_cff = false;
    bool m_outline = false;
    bool m_substitute = false;
    QByteArray m_baseName;
    QByteArray m_descriptor;
    struct Subsetter;
    std::unique_ptr<Subsetter> m_subsetter;
    std::vector<double> m_widths; // NaN until measured
    QHash<quint32, std::string> m_shapes;
};

// A raster picture as a PDF holds it: its pixels' colours and, for a picture that is not
// wholly opaque, their opacity, each stream packed.
struct PdfImage {
    int width = 0;
    int height = 0;
    QByteArray rgb;   // packed
    QByteArray alpha; // packed; empty for an opaque picture
    bool failed = false;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// A caption of a drawing as the page places it: its font, where its baseline starts (page
// units) and its size in points.
struct PdfCaption {
    std::size_t index = 0; // in the picture's captions
    PdfTextFont* font = nullptr;
    QPointF baseline;
    double points = 0;
};

// An SVG drawing as a PDF form: path operators in the drawing's units, packed.
struct PdfForm {
    bool vector = false; // false: paths cannot show the drawing, an image must
    QSizeF size;         // the view box's size; empty: nothing to draw
    QByteArray content;  // packed
    bool failed = false;
};

// What PDF writers keep between the files they write: fonts as the pages measure them, the
// faces embedded and their glyphs, and pictures with their streams already packed. Every
// file still numbers its objects, names its resources and makes its font subsets and maps of
// its own; only the work of making them is shared. Not to be shared between threads: it
// holds fonts and drawings that belong to the thread that made them.
class PdfWriterCache {
public:
    // keep: made for many files (a batch worker's), which keeps faces prepared for many
    // subsets, subsets and maps by what they hold, and prepared pictures; otherwise for one
    // file, which keeps only what that file uses again.
    explicit PdfWriterCache(bool keep);
    ~PdfWriterCache();
    PdfWriterCache(const PdfWriterCache&) = delete;
    PdfWriterCache& operator=(const PdfWriterCache&) = delete;

    // The font of a text of the page: the last one again, most of the time.
    PdfTextFont& pageFont(const Hoja::TextItem& text);
    // Where a character (text, one code point) of the font is drawn from.
    PdfGlyph glyphOf(PdfTextFont& font, char32_t codePoint, QStringView text);
    PdfFontFace& face(int index) { return *m_faces[static_cast<std::size_t>(index)]; }

    // A font file of the face with only the given glyphs (sorted), packed; empty when it
    // cannot be made. *length: its size unpacked.
    QByteArray packedSubset(int face, const std::vector<quint32>& glyphs, qsizetype* length);
    // data packed at level.
    QByteArray pack(QByteArrayView data, int level) { return m_packer.pack(data, level); }
    // The same, for data that files often hold again (a font's Unicode map): kept by what it
    // holds when this cache keeps.
    QByteArray packed(QByteArrayView data, int level);

    // The raster picture, prepared.
    const PdfImage& image(const QImage& image);
    // The drawing of an SVG picture, prepared as a form.
    const PdfForm& form(const PagePicture& picture);
    // The drawing of an SVG picture drawn as pixels × pixels image, prepared.
    const PdfImage& drawingImage(const PagePicture& picture, const QSize& pixels);
    // The captions of an SVG picture stretched over rect on device that show (those of a
    // size), placed.
    const std::vector<PdfCaption>& captions(const PagePicture& picture, const QRectF& rect,
                                            const QPaintDevice& device);

private:
    // The font at a size in points, as the page measures it.
    PdfTextFont& textFont(const QFont& font, double points);
    void trimTextFonts();
    int faceOf(const QRawFont& raw);
    int faceOf(const std::shared_ptr<const PageFontFile>& file);
    PdfGlyph findGlyph(PdfTextFont& font, char32_t codePoint, QStringView text);
    PdfGlyph throughSubstitute(PdfGlyph g, QStringView text);
    QRawFont rawFont(const QFont& font);
    void bound();
    struct KeptDrawing;
    KeptDrawing& drawing(const PagePicture& picture);

    bool m_keep;
    PdfPacker m_packer;
    std::vector<std::unique_ptr<PdfFontFace>> m_faces;
    QHash<QString, int> m_faceByKey;
    std::map<QString, std::unique_ptr<PdfTextFont>> m_textFonts;
    int m_textFontsMade = 0; // sets of text fonts: the set starts again past a bound
    // The text fonts of page texts, by name, size and weight.
    QHash<HojaFontKey, PdfTextFont*> m_pageFonts;
    QHash<QString, QRawFont> m_rawFonts;
    PdfTextFont* m_lastFont = nullptr;
    QString m_lastName;
    double m_lastSize = 0;
    bool m_lastBold = false;

    struct Packed {
        QByteArray data;
        qsizetype length = 0;
    };
    // Subsets by face and glyphs, and packed streams by what they hold, when keeping.
    std::map<std::pair<int, std::vector<quint32>>, Packed> m_subsets;
    QHash<QByteArray, QByteArray> m_packed;
    qsizetype m_packedBytes = 0;

    struct KeptImage {
        QImage source; // kept so that its key is not given to another image
        PdfImage image;
    };
    struct KeptDrawing {
        PagePicture picture; // kept so that its drawing's address is not given to another
        PdfForm form;
        bool formMade = false;
        QHash<quint64, PdfImage> images; // by size, for a drawing paths cannot show
        // The captions placed over captionRect on a device of captionDpi, with text fonts of
        // the set captionFonts.
        std::vector<PdfCaption> captions;
        QRectF captionRect;
        int captionDpi = 0;
        int captionFonts = -1;
    };
    QHash<qint64, KeptImage> m_images;
    QHash<const void*, KeptDrawing> m_drawings;
    qsizetype m_pictureBytes = 0;
};

} // namespace velkaro
