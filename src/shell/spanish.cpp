#include "shell/spanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velkaro {

namespace {

// The toolkit's Spanish is that of Spain ("fichero", "Ver en:"); the program's users read the
// Spanish of Mexico ("archivo", "Buscar en:"). This translator takes the packaged one and
// puts those words in their place.
class MexicanSpanish : public QTranslator {
public:
    explicit MexicanSpanish(QObject* parent) : QTranslator(parent) {}

    bool loadPackaged() {
        return m_packaged.load(QStringLiteral("qtbase_es"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QFileDialog") == 0 && qstrcmp(sourceText, "Look in:") == 0)
            return QStringLiteral("Buscar en:");
        QString text = m_packaged.translate(context, sourceText, disambiguation, n);
        // The file dialog's "Tipo" column names what a file is; the packaged translation
        // leaves these words out.
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            static const struct {
                const char* english;
                const char* spanish;
            } kinds[] = {{"Folder", "Carpeta"}, {"Drive", "Unidad"},
                         {"File", "Archivo"},   {"%1 File", "Archivo %1"},
                         {"Alias", "Alias"},    {"Shortcut", "Acceso directo"}};
            for (const auto& k : kinds)
                if (qstrcmp(sourceText, k.english) == 0)
                    return QString::fromUtf8(k.spanish);
        }
        static const struct {
            const char* spain;
            const char* mexico;
        } words[] = {{"ficheros", "archivos"},
                     {"Ficheros", "Archivos"},
                     {"fichero", "archivo"},
                     {"Fichero", "Archivo"}};
        for (const auto& w : words)
            text.replace(QLatin1String(w.spain), QLatin1String(w.mexico));
        return text;
    }

    bool isEmpty() const override { return m_packaged.isEmpty(); }

private:
    QTranslator m_packaged;
};

} // namespace

void UseMexicanDates() {
    qputenv("LC_TIME", "es_MX.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
}

bool InstallSpanishTranslations(QCoreApplication& app) {
    auto* translator = new MexicanSpanish(&app);
    if (!translator->loadPackaged()) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace velkaro
