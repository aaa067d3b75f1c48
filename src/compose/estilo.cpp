/*
 * Loads and stores the user's look in the "Estilo" group of settings or of an INI file, and
 * resolves a file's relative picture paths beside it. It derives colour palettes from a main
 * colour by contrast ratio and makes background pictures faint by drawing them over white.
 * LookSource turns an Estilo into a base Look once and collects a warning for each part it cannot
 * use. After that, lookFor copies the base for each issuer and swaps in that issuer's logo from
 * the folder, reading each file only the first time. CheckEstilo builds a LookSource only to
 * collect those warnings.
 */
#include "compose/estilo.h"

#include "compose/composerflow.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace velkaro {

namespace {

// ReadEstilo and WriteEstilo share these keys, so a written group reads back into the same Estilo.
const QString KeyLogo = QStringLiteral("Logo");
const QString KeyLogosPorRfc = QStringLiteral("LogosPorRfc");
const QString KeyColorPrincipal = QStringLiteral("ColorPrincipal");
const QString KeyFondo = QStringLiteral("Fondo");
const QString KeyNotaPie = QStringLiteral("NotaPie");
const QString KeyPapel = QStringLiteral("Papel");

// The picture extensions a folder of logos is searched for, in order of preference.
const QStringList LogoSuffixes{QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("jpg"),
                               QStringLiteral("jpeg")};

double channel(double c) {
    c /= 255.0;
    // Converts a 0–255 sRGB channel to linear light. 255 gives 1.0. Values at or below 0.03928,
    // about 10 of 255, take the straight segment, so 5 gives about 0.0015.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    // Relative luminance from the weighted linear channels: white gives 1.0 and black gives 0.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// c mixed with white: share of c's own colour.
QColor overWhite(const QColor& c, double share) {
    // For example, share 0.10 over a channel of 0 gives 255 − 255 × 0.1 = 229.5, which rounds to
    // 230. A share of 1 keeps the colour and 0 gives white.
    const auto mix = [share](int v) { return qRound(255 - (255 - v) * share); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// c darkened step by step until it reads on white at ratio.
QColor readableOnWhite(QColor c, double ratio) {
    // Each pass keeps 9/10 of every channel by integer division, for example 200 → 180 → 162. A
    // channel of 1 drops to 0, so the loop ends at black at the latest. Black against white is
    // 21:1, which meets any ratio used here.
    while (ContrastRatio(c, Qt::white) < ratio && (c.red() || c.green() || c.blue()))
        c = QColor(c.red() * 9 / 10, c.green() * 9 / 10, c.blue() * 9 / 10);
    return c;
}

// The value of key in the group settings is in, trimmed.
QString text(const QSettings& settings, const QString& key) {
    // A missing key reads as an empty string.
    return settings.value(key).toString().trimmed();
}

Estilo readGroup(const QSettings& settings) {
    Estilo e;
    e.logo = text(settings, KeyLogo);
    e.logosPorRfc = text(settings, KeyLogosPorRfc);
    e.colorPrincipal = text(settings, KeyColorPrincipal);
    e.fondo = text(settings, KeyFondo);
    e.notaPie = text(settings, KeyNotaPie);
    e.papel = text(settings, KeyPapel);
    return e;
}

// A picture of the look, or why not.
std::optional<PagePicture> readPicture(const QString& what, const QString& path,
                                       QStringList* warnings) {
    QString reason;
    // PagePicture::read fills reason, and the warning names what the picture was for and its path.
    // A caller that passes no list gets only the empty result.
    auto picture = PagePicture::read(path, &reason);
    if (!picture && warnings)
        *warnings << QStringLiteral("Estilo: no se usa %1 %2: %3").arg(what, path, reason);
    return picture;
}

} // namespace

Estilo ReadEstilo(QSettings& settings) {
    // The group is closed again, so the caller's settings are left in the group they were in.
    settings.beginGroup(EstiloGroup);
    Estilo e = readGroup(settings);
    settings.endGroup();
    return e;
}

Estilo ReadUserEstilo() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velkaro XML"),
                       QString());
    return ReadEstilo(settings);
}

void WriteEstilo(QSettings& settings, const Estilo& estilo) {
    settings.beginGroup(EstiloGroup);
    // Blank values remove their key instead of storing an empty one. Reading the group back then
    // gives empty fields, which isDefault compares against.
    const auto put = [&](const QString& key, const QString& value) {
        if (value.trimmed().isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value.trimmed());
    };
    put(KeyLogo, estilo.logo);
    put(KeyLogosPorRfc, estilo.logosPorRfc);
    put(KeyColorPrincipal, estilo.colorPrincipal);
    put(KeyFondo, estilo.fondo);
    put(KeyNotaPie, estilo.notaPie);
    put(KeyPapel, estilo.papel);
    settings.endGroup();
}

std::optional<Estilo> ReadEstiloFile(const QString& path, QString* why) {
    const auto refuse = [&](const QString& reason) -> std::optional<Estilo> {
        if (why)
            *why = QStringLiteral("No se puede leer el estilo %1: %2").arg(path, reason);
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("no existe."));
    if (!info.isFile() || !info.isReadable())
        return refuse(QStringLiteral("no es un archivo que se pueda leer."));
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return refuse(QStringLiteral("no es un archivo INI."));
    // A readable INI file without the group is refused, so it cannot pass as an Estilo with
    // nothing set.
    if (!settings.childGroups().contains(EstiloGroup))
        return refuse(QStringLiteral("no tiene el grupo [Estilo]."));
    Estilo e = ReadEstilo(settings);
    // Pictures named by a relative path are beside the file.
    const QDir beside = info.absoluteDir();
    // Only the three picture paths are resolved. For example, "logo.png" in dir/estilo.ini becomes
    // dir/logo.png, while absolute paths stay as written.
    for (QString* p : {&e.logo, &e.logosPorRfc, &e.fondo})
        if (!p->isEmpty() && QDir::isRelativePath(*p))
            *p = QDir::cleanPath(beside.filePath(*p));
    return e;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of a and b does not matter. White against black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Palette Palette::standard() {
    using namespace composer;
    // Builds the palette from the composer's look constants in field order: ink, band, onBand,
    // caption, fill, stripe, rule.
    return Palette{look::Ink,  look::Ink,    Qt::white, look::Caption,
                   look::Fill, look::Stripe, look::Rule};
}

Palette Palette::fromMain(const QColor& main) {
    const QColor colour = main.toRgb();
    Palette p;
    // The band is rebuilt from red, green and blue alone, so any transparency in the main colour
    // is dropped.
    p.band = QColor(colour.red(), colour.green(), colour.blue());
    // White on the band where it reads (4.5:1), else the page's dark text.
    p.onBand = ContrastRatio(Qt::white, p.band) >= 4.5 ? QColor(Qt::white) : composer::look::Text;
    // Ink must read at 7:1 on white. Captions start from ink at 85% over white and are darkened
    // back to at least 4.5:1.
    p.ink = readableOnWhite(p.band, 7.0);
    p.caption = readableOnWhite(overWhite(p.ink, 0.85), 4.5);
    p.fill = overWhite(p.band, 0.10);
    p.stripe = overWhite(p.band, 0.05);
    p.rule = overWhite(p.band, 0.32);
    return p;
}

const Look& Look::standard() {
    // Built once on the first call and shared by every later call.
    static const Look look;
    return look;
}

PagePicture FaintPicture(const PagePicture& picture) {
    QSizeF natural = picture.naturalSize();
    // A picture with no natural size is drawn into a square of MaxBackgroundPixels.
    if (natural.isEmpty())
        natural = QSizeF(MaxBackgroundPixels, MaxBackgroundPixels);
    QSize pixels = natural.toSize();
    // An SVG is always fitted to MaxBackgroundPixels; a raster is only ever shrunk. For example,
    // 3200×1600 becomes 1600×800. The 1×1 floor keeps an extreme aspect ratio from giving an empty
    // image.
    if (picture.isSvg() || std::max(pixels.width(), pixels.height()) > MaxBackgroundPixels)
        pixels = natural.scaled(MaxBackgroundPixels, MaxBackgroundPixels, Qt::KeepAspectRatio)
                     .toSize()
                     .expandedTo(QSize(1, 1));
    QImage faint(pixels, QImage::Format_RGB32);
    faint.fill(Qt::white);
    QPainter painter(&faint);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painting on white at this opacity mixes the picture with white at BackgroundStrength. The
    // RGB32 image keeps no transparency.
    painter.setOpacity(BackgroundStrength);
    picture.paint(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    return PagePicture::fromImage(faint);
}

LookSource::LookSource(const Estilo& estilo, QStringList* warnings) : m_estilo(estilo) {
    const QString papel = estilo.papel;
    // A4 is matched ignoring case. Empty and Carta keep the Letter default; any other value warns
    // and also keeps Letter.
    if (papel.compare(u"A4", Qt::CaseInsensitive) == 0)
        m_base.paper = A4Paper;
    else if (!papel.isEmpty() && papel.compare(u"Carta", Qt::CaseInsensitive) != 0 && warnings)
        *warnings
            << QStringLiteral("Estilo: el papel «%1» no es Carta ni A4; se usa Carta.").arg(papel);
    if (!estilo.colorPrincipal.isEmpty()) {
        const QColor main = QColor::fromString(estilo.colorPrincipal);
        // An invalid colour leaves the standard palette in m_base.
        if (main.isValid())
            m_base.palette = Palette::fromMain(main);
        else if (warnings)
            *warnings << QStringLiteral("Estilo: el color principal «%1» no es un color (se "
                                        "escribe #RRGGBB o con su nombre en inglés, como "
                                        "darkgreen); se usa el azul de siempre.")
                             .arg(estilo.colorPrincipal);
    }
    if (!estilo.logo.isEmpty())
        m_base.logo = readPicture(QStringLiteral("el logotipo"), estilo.logo, warnings);
    if (!estilo.fondo.isEmpty())
        if (auto fondo = readPicture(QStringLiteral("el fondo"), estilo.fondo, warnings))
            m_base.background = FaintPicture(*fondo);
    // Newlines and runs of spaces become single spaces, so the note stays on one line.
    m_base.note = estilo.notaPie.simplified();
    if (!estilo.logosPorRfc.isEmpty()) {
        const QFileInfo folder(estilo.logosPorRfc);
        if (!folder.isDir()) {
            if (warnings)
                *warnings << QStringLiteral("Estilo: no se usa la carpeta de logotipos %1: %2")
                                 .arg(estilo.logosPorRfc, folder.exists()
                                                              ? QStringLiteral("no es una carpeta.")
                                                              : QStringLiteral("no existe."));
        } else {
            // Listed once: an RFC takes its picture of the preferred kind.
            const QFileInfoList files = QDir(estilo.logosPorRfc).entryInfoList(QDir::Files);
            // The outer loop walks suffixes in order of preference, and the first file found for
            // an RFC is kept. So AAA010101AAA.svg wins over AAA010101AAA.png, and the key is the
            // name before the last dot, upper-cased.
            for (const QString& suffix : LogoSuffixes)
                for (const QFileInfo& f : files)
                    if (f.suffix().compare(suffix, Qt::CaseInsensitive) == 0) {
                        const QString rfc = f.completeBaseName().toUpper();
                        if (!m_logoFiles.contains(rfc))
                            m_logoFiles.insert(rfc, f.filePath());
                    }
        }
    }
}

Look LookSource::lookFor(const QString& rfc, QStringList* warnings) {
    Look look = m_base;
    const QString key = rfc.trimmed().toUpper();
    const auto file = m_logoFiles.constFind(key);
    // An empty RFC, or one with no file in the folder, gets the base look with its default logo.
    if (key.isEmpty() || file == m_logoFiles.cend())
        return look;
    auto it = m_logos.find(key);
    // A failed read is cached as an empty optional. A broken file then warns once and is not read
    // again.
    if (it == m_logos.end())
        it = m_logos.insert(key, readPicture(QStringLiteral("el logotipo"), *file, warnings));
    // Only a logo that was read replaces the default one.
    if (*it)
        look.logo = *it;
    return look;
}

QStringList CheckEstilo(const Estilo& estilo) {
    QStringList warnings;
    // The source is built only for its warnings and then discarded.
    LookSource source(estilo, &warnings);
    return warnings;
}

} // namespace velkaro
