#include "page/pagefonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace velkaro {

namespace {

// How many times this process asked fontconfig for a file.
std::atomic<int> fontconfigMatches{0};

// FreeType's objects are not to be used by two threads at once: every call into them holds
// this lock. Measuring takes it once per character and size (the pages keep what it gave).
std::mutex& freetypeLock() {
    static std::mutex lock;
    return lock;
}

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            made = nullptr;
        return made;
    }();
    return lib;
}

struct FileKey {
    QString family;
    bool bold;
    bool italic;
    bool operator==(const FileKey&) const = default;
    friend size_t qHash(const FileKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.family, k.bold, k.italic);
    }
};

// What fontconfig gives for the family, weight and slant: the file and face, when it is one
// Qt would draw as it is (no bold or italic made up from another face).
struct Match {
    QString path;
    int index = 0;
    QString family;
    QString style;
};

std::optional<Match> matchFile(const QString& family, bool bold, bool italic) {
    ++fontconfigMatches;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return std::nullopt;
    std::optional<Match> match;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    int weight = 0;
    int slant = 0;
    FcBool scalable = FcFalse;
    FcBool embolden = FcFalse;
    FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(found, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch &&
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch &&
        FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch &&
        FcPatternGetBool(found, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
        !embolden) {
        const QByteArray kind(reinterpret_cast<const char*>(format));
        const bool weightOwn = bold ? weight >= FC_WEIGHT_BOLD : weight <= FC_WEIGHT_MEDIUM;
        const bool slantOwn = italic ? slant != FC_SLANT_ROMAN : slant == FC_SLANT_ROMAN;
        FcChar8* familyName = nullptr;
        FcChar8* styleName = nullptr;
        FcPatternGetString(found, FC_FAMILY, 0, &familyName);
        FcPatternGetString(found, FC_STYLE, 0, &styleName);
        if ((kind == "TrueType" || kind == "CFF") && weightOwn && slantOwn)
            match = Match{QFile::decodeName(reinterpret_cast<const char*>(file)), index,
                          QString::fromUtf8(reinterpret_cast<const char*>(familyName)),
                          QString::fromUtf8(reinterpret_cast<const char*>(styleName))};
    }
    FcPatternDestroy(found);
    return match;
}

// A time of a file or folder (nanoseconds), -1 when it is not there.
qint64 stampOf(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void addStrings(FcStrList* list, QSet<QByteArray>& into) {
    if (!list)
        return;
    while (FcChar8* item = FcStrListNext(list))
        into.insert(QByteArray(reinterpret_cast<const char*>(item)));
    FcStrListDone(list);
}

// What fontconfig answered before, kept in the user's cache folder with what the answers
// depend on: the configuration's files and their folders, the font folders, each with its
// time, and the variables that choose them. While none of those has changed a family is
// found without starting fontconfig, whose first call reads every configuration file and
// font cache (most of what exporting one invoice took).
class KnownMatches {
public:
    // The answer kept for the key, if any (which may be "no file").
    std::optional<std::optional<Match>> lookup(const FileKey& key) {
        load();
        auto it = m_matches.constFind(key);
        if (it == m_matches.cend())
            return std::nullopt;
        return *it;
    }

    // Keeps fontconfig's answer and writes the cache again (fontconfig is running by now).
    void remember(const FileKey& key, const std::optional<Match>& match) {
        load();
        if (key.family.contains(u'\t') || key.family.contains(u'\n') || key.family.contains(u'\r'))
            return;
        m_matches.insert(key, match);
        if (!m_stamped)
            stamp();
        write();
    }

    void forget() {
        m_loaded = false;
        m_stamped = false;
        m_matches.clear();
        m_stamps.clear();
    }

private:
    static QString cacheFile() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
               QStringLiteral("/velkaro-xml/fuentes");
    }

    // The variables that choose fontconfig's configuration and the user's folders.
    static QByteArray environment() {
        QByteArray e;
        for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                 "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            e += QByteArray(name) + '=' + qgetenv(name) + ';';
        return e;
    }

    // The files and folders the answers depend on, with their times now.
    void stamp() {
        QSet<QByteArray> paths;
        QSet<QByteArray> files;
        addStrings(FcConfigGetConfigFiles(nullptr), files);
        for (const QByteArray& f : std::as_const(files)) {
            paths.insert(f);
            const qsizetype slash = f.lastIndexOf('/');
            if (slash > 0)
                paths.insert(f.left(slash));
        }
        addStrings(FcConfigGetConfigDirs(nullptr), paths);
        addStrings(FcConfigGetFontDirs(nullptr), paths);
        // The user's own configuration, which may appear later.
        const QByteArray home = qgetenv("HOME");
        QByteArray config = qgetenv("XDG_CONFIG_HOME");
        if (config.isEmpty() && !home.isEmpty())
            config = home + "/.config";
        if (!config.isEmpty()) {
            paths.insert(config + "/fontconfig");
            paths.insert(config + "/fontconfig/conf.d");
            paths.insert(config + "/fontconfig/fonts.conf");
        }
        if (!home.isEmpty()) {
            paths.insert(home + "/.fonts.conf");
            paths.insert(home + "/.fonts.conf.d");
            paths.insert(home + "/.fonts");
        }
        m_stamps.clear();
        for (const QByteArray& path : std::as_const(paths))
            m_stamps.emplace_back(path, stampOf(path));
        std::sort(m_stamps.begin(), m_stamps.end());
        m_stamped = true;
    }

    void load() {
        if (m_loaded)
            return;
        m_loaded = true;
        QFile file(cacheFile());
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.size() < 2 || lines[0] != "velkaro-fuentes\t1" ||
            lines[1] != "entorno\t" + environment())
            return;
        std::vector<std::pair<QByteArray, qint64>> stamps;
        QHash<FileKey, std::optional<Match>> matches;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split('\t');
            if (f.size() == 3 && f[0] == "sello") {
                bool ok = false;
                const qint64 time = f[1].toLongLong(&ok);
                // Anything changed since: every answer may be wrong now.
                if (!ok || stampOf(f[2]) != time)
                    return;
                stamps.emplace_back(f[2], time);
            } else if (f.size() == 8 && f[0] == "fuente") {
                const FileKey key{QString::fromUtf8(f[1]), f[2] == "1", f[3] == "1"};
                std::optional<Match> match;
                if (!f[4].isEmpty())
                    match = Match{QFile::decodeName(f[4]), f[5].toInt(), QString::fromUtf8(f[6]),
                                  QString::fromUtf8(f[7])};
                matches.insert(key, match);
            }
        }
        if (stamps.empty())
            return;
        m_stamps = std::move(stamps);
        m_stamped = true;
        m_matches = std::move(matches);
    }

    void write() const {
        QByteArray out = "velkaro-fuentes\t1\nentorno\t" + environment() + '\n';
        for (const auto& [path, time] : m_stamps)
            out += "sello\t" + QByteArray::number(time) + '\t' + path + '\n';
        for (auto it = m_matches.cbegin(); it != m_matches.cend(); ++it) {
            const std::optional<Match>& m = it.value();
            out += "fuente\t" + it.key().family.toUtf8() + '\t' + (it.key().bold ? "1" : "0") +
                   '\t' + (it.key().italic ? "1" : "0") + '\t' +
                   (m ? QFile::encodeName(m->path) : QByteArray()) + '\t' +
                   QByteArray::number(m ? m->index : 0) + '\t' + (m ? m->family.toUtf8() : "") +
                   '\t' + (m ? m->style.toUtf8() : "") + '\n';
        }
        const QString path = cacheFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(out) == out.size())
            file.commit();
    }

    bool m_loaded = false;
    bool m_stamped = false;
    std::vector<std::pair<QByteArray, qint64>> m_stamps;
    QHash<FileKey, std::optional<Match>> m_matches;
};

KnownMatches& knownMatches() {
    static KnownMatches known;
    return known;
}

// A value of the file's tables (font units) at pixelSize, as Qt keeps it: in 1/64 pixel,
// rounded half up.
double scaled(int units, int pixelSize, int unitsPerEm) {
    const qint64 n = qint64(units) * pixelSize * 64;
    const qint64 d = unitsPerEm;
    const qint64 sixtyFourths = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
    return sixtyFourths / 64.0;
}

} // namespace

namespace {

std::mutex& foundLock() {
    static std::mutex lock;
    return lock;
}

QHash<FileKey, std::shared_ptr<const PageFontFile>>& found() {
    // The files found close their faces under FreeType's lock when the process ends: the lock
    // is made first, so that it goes last.
    freetypeLock();
    static QHash<FileKey, std::shared_ptr<const PageFontFile>> files;
    return files;
}

} // namespace

void PageFontFile::forgetFound() {
    const std::lock_guard<std::mutex> hold(foundLock());
    found().clear();
    knownMatches().forget();
}

int PageFontFile::fontconfigMatchesMade() {
    return fontconfigMatches;
}

struct PageFontFile::Face {
    FT_Face face = nullptr;
    int pixelSize = 0; // the size the face is set to
    ~Face() {
        if (face)
            FT_Done_Face(face);
    }
};

PageFontFile::~PageFontFile() {
    const std::lock_guard<std::mutex> hold(freetypeLock());
    m_face.reset();
}

std::shared_ptr<const PageFontFile> PageFontFile::find(const QString& family, bool bold,
                                                       bool italic) {
    std::mutex& cacheLock = foundLock();
    QHash<FileKey, std::shared_ptr<const PageFontFile>>& files = found();
    const FileKey key{family, bold, italic};
    {
        const std::lock_guard<std::mutex> hold(cacheLock);
        auto it = files.constFind(key);
        if (it != files.cend())
            return *it;
    }
    std::shared_ptr<PageFontFile> file;
    std::optional<Match> match;
    {
        const std::lock_guard<std::mutex> hold(cacheLock);
        if (const auto known = knownMatches().lookup(key)) {
            match = *known;
        } else {
            match = matchFile(family, bold, italic);
            knownMatches().remember(key, match);
        }
    }
    if (match) {
        const std::lock_guard<std::mutex> hold(freetypeLock());
        FT_Face face = nullptr;
        const QByteArray path = QFile::encodeName(match->path);
        if (library() && FT_New_Face(library(), path.constData(), match->index, &face) == 0) {
            // The line's height as Qt takes it: the horizontal header's ascender and
            // descender, or the OS/2 table's typographic ones where the file asks for them.
            const auto* hhea =
                static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            const bool styleOwn = (((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) == bold) &&
                                  (((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) == italic);
            int ascender = 0;
            int descender = 0;
            if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
                ascender = hhea->Ascender;
                descender = -hhea->Descender;
            }
            constexpr unsigned UseTypoMetrics = 0x80;
            if (os2 && os2->version != 0xFFFF && (os2->fsSelection & UseTypoMetrics) &&
                (os2->sTypoAscender != 0 || os2->sTypoDescender != 0)) {
                ascender = os2->sTypoAscender;
                descender = -os2->sTypoDescender;
            }
            if (FT_IS_SCALABLE(face) && FT_IS_SFNT(face) && face->units_per_EM > 0 &&
                (ascender != 0 || descender != 0) && styleOwn) {
                file.reset(new PageFontFile);
                file->m_face = std::make_unique<Face>();
                file->m_face->face = face;
                file->m_path = match->path;
                file->m_faceIndex = match->index;
                file->m_family = match->family;
                file->m_style = match->style;
                file->m_bold = bold;
                file->m_italic = italic;
                file->m_unitsPerEm = face->units_per_EM;
                file->m_ascender = ascender;
                file->m_descender = descender;
                if (os2 && os2->version != 0xFFFF && os2->version >= 2)
                    file->m_capHeight = os2->sCapHeight;
            } else {
                // Left to Qt: the face is closed here, under the lock already held.
                FT_Done_Face(face);
            }
        }
    }
    const std::lock_guard<std::mutex> hold(cacheLock);
    return *files.insert(key, file);
}

unsigned PageFontFile::glyph(char32_t character) const {
    const std::lock_guard<std::mutex> hold(freetypeLock());
    FT_UInt glyph = FT_Get_Char_Index(m_face->face, character);
    if (glyph == 0 && (character == 0xA0 || character == 0x09))
        glyph = FT_Get_Char_Index(m_face->face, 0x20);
    return glyph;
}

double PageFontFile::advance(unsigned glyph, int pixelSize) const {
    const std::lock_guard<std::mutex> hold(freetypeLock());
    FT_Face face = m_face->face;
    if (m_face->pixelSize != pixelSize) {
        const FT_F26Dot6 size = FT_F26Dot6(pixelSize) * 64;
        if (FT_Set_Char_Size(face, size, size, 0, 0) != 0)
            return 0;
        m_face->pixelSize = pixelSize;
    }
    // The unhinted advance scaled to the size (16.16 pixels), kept to 1/64 of a pixel.
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING, &advance) != 0)
        return 0;
    return (advance >> 10) / 64.0;
}

QByteArray PageFontFile::table(const char* tag) const {
    const std::lock_guard<std::mutex> hold(freetypeLock());
    const FT_ULong name = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(m_face->face, name, 0, nullptr, &length) != 0 || length == 0)
        return {};
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(m_face->face, name, 0, reinterpret_cast<FT_Byte*>(bytes.data()),
                           &length) != 0)
        return {};
    return bytes;
}

double PageFontFile::advanceUnits(unsigned glyph) const {
    const std::lock_guard<std::mutex> hold(freetypeLock());
    FT_Fixed advance = 0;
    if (FT_Get_Advance(m_face->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return 0;
    return static_cast<double>(advance);
}

double PageFontFile::ascent(int pixelSize) const {
    return scaled(m_ascender, pixelSize, m_unitsPerEm);
}

double PageFontFile::descent(int pixelSize) const {
    return scaled(m_descender, pixelSize, m_unitsPerEm);
}

void PrepareFontconfig() {
    FcInit();
}

void SpareFontconfigAtExit() {
    if (FcConfig* empty = FcConfigCreate()) {
        FcConfigSetCurrent(empty);
        FcConfigDestroy(empty); // the current configuration holds its own reference
    }
}

int PagePixelSize(double points, int dpi) {
    if (!(points > 0) || dpi <= 0)
        return 0;
    const double pixels = std::floor(points * dpi / 72 * 100 + 0.5) / 100;
    return pixels < 1 || pixels > 1e6 ? 0 : static_cast<int>(std::lround(pixels));
}

} // namespace velkaro
