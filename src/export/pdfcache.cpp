#include "export/pdfcache.h"

#include "export/pdfpaintengine.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>
#include <libdeflate.h>

namespace velkaro {

struct PdfPacker::Compressors {
    libdeflate_compressor* byLevel[13] = {};
    ~Compressors() {
        for (libdeflate_compressor* c : byLevel)
            libdeflate_free_compressor(c);
    }
};

PdfPacker::PdfPacker() : m_compressors(std::make_unique<Compressors>()) {}

PdfPacker::~PdfPacker() = default;

QByteArray PdfPacker::pack(QByteArrayView data, int level) {
    level = std::clamp(level, 0, 12);
    libdeflate_compressor*& compressor = m_compressors->byLevel[level];
    if (!compressor)
        compressor = libdeflate_alloc_compressor(level);
    if (!compressor)
        return {};
    const auto size = static_cast<std::size_t>(data.size());
    QByteArray out(static_cast<qsizetype>(libdeflate_zlib_compress_bound(compressor, size)),
                   Qt::Uninitialized);
    const std::size_t packed = libdeflate_zlib_compress(compressor, data.data(), size, out.data(),
                                                        std::size_t(out.size()));
    if (packed == 0)
        return {};
    out.truncate(static_cast<qsizetype>(packed));
    return out;
}

// The tables of a font, as the subsetter asks for them: each copied out of the font once and
// kept until the subsetter's face goes (the subsetter may read a table after letting go of
// its blob).
struct PdfFontTables {
    explicit PdfFontTables(const QRawFont& font) : raw(font) {}
    explicit PdfFontTables(std::shared_ptr<const PageFontFile> font) : file(std::move(font)) {}
    QRawFont raw;
    std::shared_ptr<const PageFontFile> file; // read from the file itself when set
    std::map<hb_tag_t, QByteArray> tables;

    const QByteArray& table(hb_tag_t tag) {
        auto it = tables.find(tag);
        if (it == tables.end()) {
            char name[5];
            hb_tag_to_string(tag, name);
            name[4] = 0;
            it = tables.emplace(tag, file ? file->table(name) : raw.fontTable(name)).first;
        }
        return it->second;
    }
    bool has(const char* tag) { return !table(hb_tag_from_string(tag, 4)).isEmpty(); }
    // True when the font has outlines a PDF can embed: TrueType glyphs or a CFF table.
    bool embeddable() { return has("glyf") || has("CFF "); }
};

namespace {

// What a cache that keeps holds at most of subsets and packed maps, and of pictures; past it,
// it starts again (a batch draws the same few fonts and one background, far below).
constexpr qsizetype MaxPackedBytes = 32LL * 1024 * 1024;
constexpr qsizetype MaxPictureBytes = 64LL * 1024 * 1024;
constexpr std::size_t MaxTextFonts = 256;

hb_blob_t* fontTable(hb_face_t*, hb_tag_t tag, void* user) {
    const QByteArray& table = static_cast<PdfFontTables*>(user)->table(tag);
    if (table.isEmpty())
        return nullptr;
    return hb_blob_create(table.constData(), static_cast<unsigned>(table.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
}

// Whether the face has the table (tag "glyf", "CFF "...).
bool HasTable(hb_face_t* face, const char* tag) {
    if (!face)
        return false;
    hb_blob_t* table = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
    const bool has = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return has;
}

// The installed file of the same family and style as raw in a format that can be embedded
// (TrueType or OpenType), loaded; invalid when there is none.
QRawFont EmbeddableTwin(const QRawFont& raw) {
    QRawFont twin;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = raw.familyName().toUtf8();
    const QByteArray style = raw.styleName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont && !twin.isValid(); ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        const QByteArray kind(reinterpret_cast<const char*>(format));
        if (kind != "CFF" && kind != "TrueType")
            continue;
        QRawFont candidate(QFile::decodeName(reinterpret_cast<const char*>(file)), 12);
        if (candidate.isValid() && PdfFontTables(candidate).embeddable())
            twin = candidate;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return twin;
}

// The face the subsetter reads the tables from (taken over with it), null when the font's
// glyphs cannot be embedded.
hb_face_t* FaceOfTables(std::unique_ptr<PdfFontTables> tables) {
    if (!tables->embeddable())
        return nullptr;
    return hb_face_create_for_tables(fontTable, tables.release(),
                                     [](void* p) { delete static_cast<PdfFontTables*>(p); });
}

// The face of a font file mapped as it stands: the subsetter reads the few glyphs and tables it
// needs where they lie in the file, instead of copies of whole tables (a large font's glyphs
// are most of its file). Null when the file cannot be mapped or holds no such face, or its
// glyphs cannot be embedded.
hb_face_t* MappedFace(const PageFontFile& file) {
    const QByteArray path = QFile::encodeName(file.path());
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.constData());
    if (!blob)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file.faceIndex()));
    hb_blob_destroy(blob);
    if (hb_face_get_glyph_count(face) == 0 ||
        (!HasTable(face, "glyf") && !HasTable(face, "CFF "))) {
        hb_face_destroy(face);
        return nullptr;
    }
    return face;
}

qint16 readInt16(const QByteArray& table, int offset) {
    if (offset + 2 > table.size())
        return 0;
    return static_cast<qint16>((static_cast<quint8>(table[offset]) << 8) |
                               static_cast<quint8>(table[offset + 1]));
}

// The picture's pixels as a PDF image's streams: colours, and opacity where some pixel is
// not opaque, whatever its format says.
PdfImage prepareImage(const QImage& source, PdfPacker& packer) {
    bool opaque = !source.hasAlphaChannel();
    QImage image;
    if (!opaque) {
        image = source.convertToFormat(QImage::Format_RGBA8888);
        opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (line[x * 4 + 3] != 255) {
                    opaque = false;
                    break;
                }
        }
    }
    if (opaque)
        image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const int w = image.width();
    const int h = image.height();
    QByteArray rgb;
    QByteArray alpha;
    rgb.reserve(qsizetype(w) * h * 3);
    const bool translucent = image.format() == QImage::Format_RGBA8888;
    if (translucent)
        alpha.reserve(qsizetype(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const char*>(image.constScanLine(y));
        if (!translucent) {
            rgb.append(line, qsizetype(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            rgb.append(line + x * 4, 3);
            alpha += line[x * 4 + 3];
        }
    }
    PdfImage out;
    out.width = w;
    out.height = h;
    out.rgb = packer.pack(rgb, PdfPictureLevel);
    out.failed = out.rgb.isEmpty();
    if (translucent) {
        out.alpha = packer.pack(alpha, PdfPictureLevel);
        out.failed = out.failed || out.alpha.isEmpty();
    }
    return out;
}

qsizetype bytesOf(const PdfImage& image) {
    return image.rgb.size() + image.alpha.size();
}

} // namespace

// --- font faces ---

// The face subsets are made from. A prepared face holds tables of the file's face as they are
// (hinting programs, say) without copying them: the file's face stays while it does.
struct PdfFontFace::Subsetter {
    hb_face_t* file = nullptr;
    hb_face_t* face = nullptr; // the file's, or one prepared from it
    ~Subsetter() {
        if (face != file)
            hb_face_destroy(face);
        hb_face_destroy(file);
    }
};

PdfFontFace::PdfFontFace(const QRawFont& raw, bool prepared) : m_raw(raw) {
    auto tables = std::make_unique<PdfFontTables>(raw);
    if (!tables->embeddable()) {
        // A Type 1 font has no tables to embed; the same family and style is often installed
        // as OpenType too, which can be, and keeps the text searchable.
        const QRawFont twin = EmbeddableTwin(raw);
        if (twin.isValid()) {
            m_raw = twin;
            m_substitute = true;
            tables = std::make_unique<PdfFontTables>(twin);
        }
    }
    const double em = m_raw.unitsPerEm() > 0 ? m_raw.unitsPerEm() : 1000;
    m_raw.setPixelSize(em);
    // At one pixel per em unit the metrics are the file's own units.
    const Metrics metrics{m_raw.familyName() + m_raw.styleName(),
                          em,
                          m_raw.style() != QFont::StyleNormal,
                          m_raw.weight() >= QFont::Bold,
                          m_raw.ascent(),
                          m_raw.descent(),
                          m_raw.capHeight()};
    setUp(FaceOfTables(std::move(tables)), prepared, metrics);
}

PdfFontFace::PdfFontFace(std::shared_ptr<const PageFontFile> file, bool prepared)
    : m_file(std::move(file)) {
    const Metrics metrics{m_file->family() + m_file->style(),
                          double(m_file->unitsPerEm()),
                          m_file->italic(),
                          m_file->bold(),
                          double(m_file->ascender()),
                          double(m_file->descender()),
                          double(m_file->capHeight())};
    hb_face_t* face = MappedFace(*m_file);
    if (!face)
        face = FaceOfTables(std::make_unique<PdfFontTables>(m_file));
    setUp(face, prepared, metrics);
}

std::unique_ptr<PdfFontFace> PdfFontFace::fromFile(std::shared_ptr<const PageFontFile> file,
                                                   bool prepared) {
    // The file's glyphs can only be drawn embedded (a face drawn as shapes takes them from
    // Qt), and its capitals' height must be in its tables.
    if (!file || file->capHeight() == 0)
        return nullptr;
    auto face = std::unique_ptr<PdfFontFace>(new PdfFontFace(std::move(file), prepared));
    if (face->outline())
        return nullptr;
    return face;
}

void PdfFontFace::setUp(hb_face_t* face, bool prepared, const Metrics& metrics) {
    const double em = metrics.em;
    m_cff = !HasTable(face, "glyf");
    if (face) {
        m_subsetter = std::make_unique<Subsetter>();
        m_subsetter->file = face;
        m_subsetter->face = face;
        if (prepared) {
            // Tables parsed and indexed once, for every subset to come.
            hb_face_t* ready = hb_subset_preprocess(m_subsetter->file);
            if (ready && ready != m_subsetter->file && hb_face_get_glyph_count(ready) > 0)
                m_subsetter->face = ready;
            else if (ready != m_subsetter->file)
                hb_face_destroy(ready);
        }
    }
    // What the subsetter cannot take is drawn as shapes: a font named in the file but not
    // embedded would show the reader's own glyphs for our numbers.
    m_outline = !m_subsetter || subset({}).isEmpty();
    if (m_outline)
        return;

    for (const QChar ch : metrics.name)
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            m_baseName += static_cast<char>(ch.unicode());
    if (m_baseName.isEmpty())
        m_baseName = "Font";

    const auto scaled = [em](double v) { return v * 1000.0 / em; };
    const QByteArray head = m_file ? m_file->table("head") : m_raw.fontTable("head");
    QByteArray& d = m_descriptor;
    d += " /Flags ";
    d += metrics.italic ? "96" : "32";
    d += " /FontBBox [";
    for (const int offset : {36, 38, 40, 42}) {
        AppendPdfNumber(d, scaled(readInt16(head, offset)));
        d += ' ';
    }
    d += "] /ItalicAngle ";
    d += metrics.italic ? "-12" : "0";
    d += " /Ascent ";
    AppendPdfNumber(d, scaled(metrics.ascent));
    d += " /Descent ";
    AppendPdfNumber(d, -scaled(metrics.descent));
    d += " /CapHeight ";
    AppendPdfNumber(d, scaled(metrics.capHeight));
    d += " /StemV ";
    d += metrics.bold ? "120" : "80";
}

PdfFontFace::~PdfFontFace() = default;

double PdfFontFace::width(quint32 glyph) {
    if (glyph < m_widths.size() && !std::isnan(m_widths[glyph]))
        return m_widths[glyph];
    double w = 0;
    if (m_file) {
        w = m_file->advanceUnits(glyph) * 1000.0 / m_file->unitsPerEm();
    } else {
        const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(
            QList<quint32>{glyph}, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
        const double em = m_raw.unitsPerEm() > 0 ? m_raw.unitsPerEm() : 1000;
        w = advances.isEmpty() ? 0 : advances.first().x() * 1000.0 / em;
    }
    if (glyph >= m_widths.size())
        m_widths.resize(glyph + 1, std::nan(""));
    m_widths[glyph] = w;
    return w;
}

const std::string& PdfFontFace::shape(quint32 glyph) {
    auto it = m_shapes.find(glyph);
    if (it == m_shapes.end()) {
        const QPainterPath path = m_raw.pathForGlyph(glyph);
        std::string ops;
        AppendPdfPath(ops, path);
        if (!ops.empty())
            ops += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
        it = m_shapes.insert(glyph, ops);
    }
    return *it;
}

QByteArray PdfFontFace::subset(const std::vector<quint32>& glyphs) const {
    if (!m_subsetter)
        return {};
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    QByteArray out;
    hb_set_t* set = hb_subset_input_glyph_set(input);
    hb_set_add(set, 0);
    for (const quint32 glyph : glyphs)
        hb_set_add(set, glyph);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG"})
        hb_set_add(drop, hb_tag_from_string(tag, 4));
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    if (hb_face_t* subset = hb_subset_or_fail(m_subsetter->face, input)) {
        hb_blob_t* blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        out = QByteArray(data, static_cast<qsizetype>(length));
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    return out;
}

// --- the cache ---

PdfWriterCache::PdfWriterCache(bool keep) : m_keep(keep) {}

PdfWriterCache::~PdfWriterCache() = default;

PdfTextFont& PdfWriterCache::pageFont(const Hoja::TextItem& t) {
    if (m_lastFont && t.fontSize == m_lastSize && t.bold == m_lastBold && t.fontName == m_lastName)
        return *m_lastFont;
    const HojaFontKey key{t.fontName, t.fontSize, t.bold};
    PdfTextFont* font = m_pageFonts.value(key);
    if (!font) {
        trimTextFonts();
        font = &textFont(Hoja::makeFont(t.fontName, t.fontSize, t.bold), t.fontSize);
        m_pageFonts.insert(key, font);
    }
    m_lastFont = font;
    m_lastName = t.fontName;
    m_lastSize = t.fontSize;
    m_lastBold = t.bold;
    return *font;
}

// The font file behind a font, which maps characters to glyphs whatever the size: found once
// per family and style, as finding it is costly. Taken from the font the page measures with
// where that is of an ordinary size (the font is loaded already), from the font at 12 points
// otherwise (at absurd sizes Qt loads boxes from no font at all).
QRawFont PdfWriterCache::rawFont(const QFont& font) {
    QFont sized = font;
    sized.setPointSizeF(12);
    const QString key = sized.key();
    auto it = m_rawFonts.constFind(key);
    if (it == m_rawFonts.cend()) {
        const double points = font.pointSizeF();
        QRawFont raw;
        if (points >= 1 && points <= 500)
            raw = QRawFont::fromFont(QFont(font, &Hoja::measuringDevice()));
        if (!raw.isValid())
            raw = QRawFont::fromFont(sized);
        it = m_rawFonts.insert(key, raw);
    }
    return *it;
}

// Sizes without end (a page of every size) do not keep fonts without end: past a bound the
// text fonts start again, and what points at them is made again.
void PdfWriterCache::trimTextFonts() {
    if (m_textFonts.size() < MaxTextFonts)
        return;
    m_textFonts.clear();
    m_pageFonts.clear();
    m_lastFont = nullptr;
    ++m_textFontsMade;
}

PdfTextFont& PdfWriterCache::textFont(const QFont& font, double points) {
    QString key = font.key();
    key += QString::number(points, 'g', 17);
    auto it = m_textFonts.find(key);
    if (it == m_textFonts.end()) {
        auto measures = std::make_shared<Hoja::Measures>(font);
        // A font measured from its file draws from it too; Qt's font is loaded for no other.
        QRawFont raw = measures->file() ? QRawFont() : rawFont(font);
        auto made = std::make_unique<PdfTextFont>(
            PdfTextFont{font, std::move(measures), std::move(raw), {}, {}, {}});
        it = m_textFonts.emplace(key, std::move(made)).first;
    }
    return *it->second;
}

namespace {

// A face as the cache keeps it, whether read by Qt or straight from its file.
QString faceKey(const QString& family, const QString& style, int weight, QFont::Style slant) {
    return family + u'|' + style + u'|' + QString::number(weight) + u'|' +
           QString::number(static_cast<int>(slant));
}

} // namespace

int PdfWriterCache::faceOf(const QRawFont& raw) {
    if (!raw.isValid())
        return -1;
    const QString key = faceKey(raw.familyName(), raw.styleName(), raw.weight(), raw.style());
    auto it = m_faceByKey.constFind(key);
    if (it != m_faceByKey.cend())
        return *it;
    const int index = static_cast<int>(m_faces.size());
    m_faces.push_back(std::make_unique<PdfFontFace>(raw, m_keep));
    m_faceByKey.insert(key, index);
    return index;
}

int PdfWriterCache::faceOf(const std::shared_ptr<const PageFontFile>& file) {
    const QString key =
        faceKey(file->family(), file->style(), file->bold() ? QFont::Bold : QFont::Normal,
                file->italic() ? QFont::StyleItalic : QFont::StyleNormal);
    auto it = m_faceByKey.constFind(key);
    if (it != m_faceByKey.cend())
        return *it;
    std::unique_ptr<PdfFontFace> face = PdfFontFace::fromFile(file, m_keep);
    int index = -1;
    if (face) {
        index = static_cast<int>(m_faces.size());
        m_faces.push_back(std::move(face));
    } else {
        // Drawn as Qt loads the file: as shapes, or from its OpenType twin.
        QRawFont raw;
        if (file->faceIndex() == 0)
            raw.loadFromFile(file->path(), 12, QFont::PreferNoHinting);
        index = faceOf(raw);
    }
    m_faceByKey.insert(key, index);
    return index;
}

PdfGlyph PdfWriterCache::glyphOf(PdfTextFont& font, char32_t codePoint, QStringView text) {
    if (codePoint < 256) {
        if (!font.latin1Known[codePoint]) {
            font.latin1[codePoint] = findGlyph(font, codePoint, text);
            font.latin1Known[codePoint] = true;
        }
        return font.latin1[codePoint];
    }
    auto it = font.glyphs.constFind(codePoint);
    if (it == font.glyphs.cend())
        it = font.glyphs.insert(codePoint, findGlyph(font, codePoint, text));
    return *it;
}

// A face drawn from a file of its own (the OpenType twin of a Type 1 font) numbers its glyphs
// its own way: the character is looked up there.
PdfGlyph PdfWriterCache::throughSubstitute(PdfGlyph g, QStringView text) {
    if (g.face < 0 || !face(g.face).substitute())
        return g;
    const QList<quint32> glyphs = face(g.face).raw().glyphIndexesForString(text.toString());
    g.glyph = glyphs.isEmpty() ? 0 : glyphs.first();
    if (g.glyph == 0)
        g.face = -1;
    return g;
}

PdfGlyph PdfWriterCache::findGlyph(PdfTextFont& font, char32_t codePoint, QStringView text) {
    PdfGlyph g;
    // Measured as the page measures it: a character of the basic plane alone, a pair of
    // surrogates as a string.
    g.advance = font.measures->advance(text);
    // Characters that show nothing (soft hyphens, zero-width and other format characters,
    // variation selectors, controls) take no room and draw no glyph, as on screen.
    const bool ignorable = QChar::category(codePoint) == QChar::Other_Format ||
                           (codePoint >= 0xFE00 && codePoint <= 0xFE0F) ||
                           (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
    if (ignorable || !QChar::isPrint(codePoint))
        g.advance = 0;
    if (QChar::isPrint(codePoint) && !ignorable) {
        const std::shared_ptr<const PageFontFile>& file = font.measures->file();
        const unsigned fileGlyph = file ? file->glyph(codePoint) : 0;
        if (fileGlyph != 0) {
            g.face = faceOf(file);
            g.glyph = fileGlyph;
            if (g.face < 0)
                g.glyph = 0;
            g = throughSubstitute(g, text);
        } else if (!file && font.raw.supportsCharacter(codePoint)) {
            const QList<quint32> glyphs = font.raw.glyphIndexesForString(text.toString());
            if (!glyphs.isEmpty() && glyphs.first() != 0) {
                g.face = faceOf(font.raw);
                g.glyph = glyphs.first();
            }
            g = throughSubstitute(g, text);
        } else {
            // The font lacks it: the fallback font Qt picks for it, as on screen (asked at an
            // ordinary size: at absurd sizes Qt draws boxes from no font at all).
            QFont ordinary = font.font;
            ordinary.setPointSizeF(12);
            QTextLayout layout(text.toString(), ordinary);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (!runs.isEmpty() && !runs.first().glyphIndexes().isEmpty() &&
                runs.first().glyphIndexes().first() != 0) {
                g.face = faceOf(runs.first().rawFont());
                g.glyph = runs.first().glyphIndexes().first();
            }
            g = throughSubstitute(g, text);
        }
    }
    return g;
}

QByteArray PdfWriterCache::packedSubset(int face, const std::vector<quint32>& glyphs,
                                        qsizetype* length) {
    const auto make = [&] {
        Packed p;
        const QByteArray file = this->face(face).subset(glyphs);
        p.length = file.size();
        if (!file.isEmpty())
            p.data = pack(file, PdfFontLevel);
        return p;
    };
    if (!m_keep) {
        const Packed p = make();
        *length = p.length;
        return p.data;
    }
    auto key = std::make_pair(face, glyphs);
    auto it = m_subsets.find(key);
    if (it == m_subsets.end()) {
        Packed p = make();
        bound();
        m_packedBytes += p.data.size();
        it = m_subsets.emplace(std::move(key), std::move(p)).first;
    }
    *length = it->second.length;
    return it->second.data;
}

QByteArray PdfWriterCache::packed(QByteArrayView data, int level) {
    if (!m_keep)
        return pack(data, level);
    // One table per level would be exact; the writer packs each kind of stream at one level.
    QByteArray key = data.toByteArray();
    key += static_cast<char>(level + 1);
    auto it = m_packed.constFind(key);
    if (it == m_packed.cend()) {
        const QByteArray packed = pack(data, level);
        bound();
        m_packedBytes += key.size() + packed.size();
        it = m_packed.insert(key, packed);
    }
    return *it;
}

// Starts the packed streams again once they hold too much.
void PdfWriterCache::bound() {
    if (m_packedBytes < MaxPackedBytes)
        return;
    m_subsets.clear();
    m_packed.clear();
    m_packedBytes = 0;
}

const PdfImage& PdfWriterCache::image(const QImage& source) {
    auto it = m_images.find(source.cacheKey());
    if (it == m_images.end()) {
        KeptImage kept{source, prepareImage(source, m_packer)};
        if (m_pictureBytes + bytesOf(kept.image) > MaxPictureBytes) {
            m_images.clear();
            m_drawings.clear();
            m_pictureBytes = 0;
        }
        m_pictureBytes += bytesOf(kept.image);
        it = m_images.insert(source.cacheKey(), std::move(kept));
    }
    return it->image;
}

PdfWriterCache::KeptDrawing& PdfWriterCache::drawing(const PagePicture& picture) {
    auto it = m_drawings.find(picture.drawing());
    if (it == m_drawings.end()) {
        if (m_drawings.size() >= 16) {
            m_drawings.clear();
            m_pictureBytes = 0;
            for (const KeptImage& kept : std::as_const(m_images))
                m_pictureBytes += bytesOf(kept.image);
        }
        it = m_drawings.insert(picture.drawing(), KeptDrawing{});
        it->picture = picture;
    }
    return *it;
}

const PdfForm& PdfWriterCache::form(const PagePicture& picture) {
    KeptDrawing& kept = drawing(picture);
    if (kept.formMade)
        return kept.form;
    kept.formMade = true;
    const QSizeF size = picture.viewBox().size();
    QSvgRenderer* drawing = const_cast<QSvgRenderer*>(picture.drawing());
    if (size.isEmpty() || !drawing)
        return kept.form;
    PdfPathRecorder recorder(size);
    {
        QPainter painter(&recorder);
        drawing->render(&painter, QRectF(QPointF(0, 0), size));
    }
    kept.form.size = size;
    kept.form.vector = recorder.supported();
    if (kept.form.vector) {
        kept.form.content = pack(recorder.content(), PdfPictureLevel);
        kept.form.failed = kept.form.content.isEmpty() && !recorder.content().isEmpty();
        m_pictureBytes += kept.form.content.size();
    }
    return kept.form;
}

const PdfImage& PdfWriterCache::drawingImage(const PagePicture& picture, const QSize& pixels) {
    KeptDrawing& kept = drawing(picture);
    const quint64 key = (quint64(quint32(pixels.width())) << 32) | quint32(pixels.height());
    auto it = kept.images.find(key);
    if (it == kept.images.end()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const_cast<QSvgRenderer*>(picture.drawing())
                ->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        PdfImage prepared = prepareImage(image, m_packer);
        m_pictureBytes += bytesOf(prepared);
        it = kept.images.insert(key, std::move(prepared));
    }
    return *it;
}

const std::vector<PdfCaption>& PdfWriterCache::captions(const PagePicture& picture,
                                                        const QRectF& rect,
                                                        const QPaintDevice& device) {
    KeptDrawing& kept = drawing(picture);
    const int dpi = device.logicalDpiY();
    trimTextFonts();
    if (kept.captionFonts == m_textFontsMade && kept.captionRect == rect && kept.captionDpi == dpi)
        return kept.captions;
    kept.captions.clear();
    const std::vector<PagePicture::Caption>& all = picture.captions();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const PagePicture::PlacedCaption placed = picture.placeCaption(all[i], rect, &device);
        const double points = placed.font.pointSizeF();
        if (!(points > 0))
            continue;
        kept.captions.push_back({i, &textFont(placed.font, points), placed.baseline, points});
    }
    kept.captionFonts = m_textFontsMade;
    kept.captionRect = rect;
    kept.captionDpi = dpi;
    return kept.captions;
}

} // namespace velkaro
