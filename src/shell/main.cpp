// Velkaro XML: the viewer and printer of CFDI invoices.
#include "appstate.h"
#include "frmmdi.h"
#include "services.h"
#include "settingsstore.h"

#include <QApplication>
#include <QStringList>

using namespace velkaro;

namespace {

// The invoice path on the command line: the first argument that is not an option.
QString commandLinePath(const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args[i].startsWith(QLatin1String("--")))
            return args[i];
    return QString();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkaro XML"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velkaro XML"));

    AppState state;
    SettingsStore settings(QStringLiteral("frmMDI"));
    QtMessages messages;
    QtFileDialogs dialogs;
    QtDesktop desktop;
    ShellServices services{messages, dialogs, desktop, settings,
                           QCoreApplication::applicationDirPath()};

    FrmMdi window(state, services, commandLinePath(QCoreApplication::arguments()));
    messages.setParent(&window);
    dialogs.setParent(&window);
    window.show();
    return app.exec();
}
