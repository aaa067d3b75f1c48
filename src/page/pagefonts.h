#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace velkaro {

// A font file as pages measure text with it, read straight from the file with FreeType: the
// file is the one fontconfig gives for the family, weight and slant asked, and its advances
// and line metrics are computed as Qt's font engine computes them for an unhinted font, so a
// text measures here exactly what it measures when Qt draws it. Measuring this way needs
// neither Qt's font database (which reads every installed font's description and matches a
// font engine for every size) nor a font engine per size: one file serves every size.
// Safe to use from several threads.
class PageFontFile {
public:
    ~PageFontFile();
    PageFontFile(const PageFontFile&) = delete;
    PageFontFile& operator=(const PageFontFile&) = delete;

    // The file for family in that weight and slant: found once per process, and kept in the
    // user's cache folder ("velkaro-xml/fuentes") for the processes to come while the font
    // configuration and the font folders stay as they were. Null where Qt's
    // own font matching is left to do it: the file fontconfig gives is not a scalable
    // TrueType or OpenType font of that weight and slant of its own (a bold or italic made by
    // thickening or slanting another), or it cannot be read.
    static std::shared_ptr<const PageFontFile> find(const QString& family, bool bold, bool italic);

    // Forgets the files found and the answers read from the user's cache (for tests).
    static void forgetFound();
    // How many times this process asked fontconfig for a file.
    static int fontconfigMatchesMade();

    const QString& path() const { return m_path; }
    // The face within the file (a collection holds several).
    int faceIndex() const { return m_faceIndex; }
    // Its family and style as fontconfig names them ("Liberation Sans", "Bold").
    const QString& family() const { return m_family; }
    const QString& style() const { return m_style; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // Ascent, descent and the capitals' height in font units; the last is 0 when the file
    // does not say it (an OS/2 table before version 2).
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; }
    int capHeight() const { return m_capHeight; }

    // One of the file's tables as it stands (tag "glyf", "head"...); empty when it has none.
    QByteArray table(const char* tag) const;
    // The glyph's advance in font units.
    double advanceUnits(unsigned glyph) const;

    // The file's glyph for the character, 0 when it has none. A tab or a no-break space the
    // file lacks is drawn as its space, as Qt does.
    unsigned glyph(char32_t character) const;
    // The glyph's advance at pixelSize pixels per em, in pixels (to 1/64 of a pixel).
    double advance(unsigned glyph, int pixelSize) const;
    // Height above and depth below the baseline at pixelSize pixels per em, in pixels (to
    // 1/64), as Qt reads them from the file's tables.
    double ascent(int pixelSize) const;
    double descent(int pixelSize) const;

private:
    PageFontFile() = default;
    struct Face;
    std::unique_ptr<Face> m_face;
    QString m_path;
    int m_faceIndex = 0;
    QString m_family;
    QString m_style;
    bool m_bold = false;
    bool m_italic = false;
    int m_capHeight = 0;
    int m_unitsPerEm = 0;
    int m_ascender = 0;  // font units
    int m_descender = 0; // font units, positive below the baseline
};

// Reads fontconfig's configuration and font list: for a thread of its own, started when a
// window is about to open (its text is drawn through Qt's font database, which asks
// fontconfig first), so that the reading takes place while the window's code loads.
void PrepareFontconfig();

// Called once all the work is done, before the application object goes: gives fontconfig an
// empty configuration to close, so that Qt's clean-up (which asks for the current
// configuration in order to destroy it) does not read the whole configuration first when
// this process never needed it.
void SpareFontconfigAtExit();

// The whole pixel size Qt loads a font of points at dpi dots per inch with; 0 for none.
int PagePixelSize(double points, int dpi);

// The largest pixel size measured from the file; past it (fonts of hundreds of points on a
// 1440 dpi device) Qt's font engine does the measuring.
inline constexpr int MaxFilePixelSize = 8000;

} // namespace velkaro
