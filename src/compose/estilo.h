#pragma once

#include "page/pagepicture.h"
#include "page/pagesize.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

// The user's own look ("Estilo") for the pages the composer draws: a logo, a main colour, a
// faint background, a note at the foot and the paper. The 3.2 layout page keeps its own look.
namespace velkaro {

// The look as the user set it, every value as written: the settings' group "Estilo", or the
// same group of the INI file given with --estilo.
struct Estilo {
    QString logo;           // Logo: a picture file (PNG, JPEG or SVG)
    QString logosPorRfc;    // LogosPorRfc: a folder of pictures named by RFC (AAA010101AAA.png)
    QString colorPrincipal; // ColorPrincipal: "#7a1f3d", "darkgreen"…
    QString fondo;          // Fondo: a picture drawn faint behind the content
    QString notaPie;        // NotaPie: a short note at the foot of every page
    QString papel;          // Papel: "Carta" or "A4"; empty is Carta

    // Nothing set: the pages are drawn as they always were.
    bool isDefault() const { return *this == Estilo{}; }
    bool operator==(const Estilo&) const = default;
};

inline const QString EstiloGroup = QStringLiteral("Estilo");

// The Estilo of settings' group "Estilo" (values trimmed; missing ones empty).
Estilo ReadEstilo(QSettings& settings);
// The Estilo of the user's settings (application "Velkaro XML").
Estilo ReadUserEstilo();
// Writes estilo into settings' group "Estilo"; empty values take their key out.
void WriteEstilo(QSettings& settings, const Estilo& estilo);
// The Estilo of an INI file (its "Estilo" group); empty with why (in Spanish) when the file
// cannot be read or has no such group.
std::optional<Estilo> ReadEstiloFile(const QString& path, QString* why);

// The colours of a composed page, each for one role.
struct Palette {
    QColor ink;     // frames, headings, the legend: text on white
    QColor band;    // the fill of title bands and table headings
    QColor onBand;  // text on a band
    QColor caption; // captions: text on white and on the light fills
    QColor fill;    // light panels
    QColor stripe;  // alternate table rows
    QColor rule;    // thin rules
    bool operator==(const Palette&) const = default;

    // Today's blue.
    static Palette standard();
    // The palette of a main colour: bands in the colour itself with white text, or dark text
    // when white would not read on it; text in the colour, darkened until it reads on white;
    // the light fills, stripes and rules the colour mixed with white.
    static Palette fromMain(const QColor& main);
};

// WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// What one composed document is drawn with.
struct Look {
    Paper paper = LetterPaper;
    Palette palette = Palette::standard();
    std::optional<PagePicture> logo;       // in the issuer's box, its aspect kept
    std::optional<PagePicture> background; // made faint already; behind the content
    QString note;                          // at the foot of every page

    // Today's look: Letter, the blue, no pictures, no note.
    static const Look& standard();
};

// How faint a background is drawn: the share of its own colour over white.
inline constexpr double BackgroundStrength = 0.14;
// A picture made faint for a background: drawn over white at BackgroundStrength, as an image
// (an SVG drawing is rasterised, its longer side MaxBackgroundPixels).
inline constexpr int MaxBackgroundPixels = 1600;
PagePicture FaintPicture(const PagePicture& picture);

// An Estilo made ready to draw with on one thread: its pictures read and its colours derived
// once, its folder of logos listed once; each issuer's logo read the first time it is asked
// for. Holds Qt objects of the thread it is made on (see PageResources).
class LookSource {
public:
    // What the look goes without (a picture that is missing or cannot be read, a colour that
    // is none, a paper that is neither Carta nor A4) goes to *warnings, each once, with its
    // reason; that part of the look stays as it always was.
    explicit LookSource(const Estilo& estilo, QStringList* warnings = nullptr);

    const Estilo& estilo() const { return m_estilo; }
    // The look of a document of the issuer rfc: its logo from the folder of logos when the
    // folder has one for rfc, else the default logo. A logo of the folder that cannot be read
    // goes to *warnings the first time.
    Look lookFor(const QString& rfc, QStringList* warnings);

private:
    Estilo m_estilo;
    Look m_base;
    QHash<QString, QString> m_logoFiles; // RFC in upper case → its picture in the folder
    QHash<QString, std::optional<PagePicture>> m_logos;
};

// The warnings of an Estilo, found once before many documents are drawn with it (a batch).
QStringList CheckEstilo(const Estilo& estilo);

} // namespace velkaro
