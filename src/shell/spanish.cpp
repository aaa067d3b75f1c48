#include "shell/spanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
