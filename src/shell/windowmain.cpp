// The program's window: the main window, its preview, printing and the About box.
#include "shell/windowmain.h"

#include "about/frmabout.h"
#include "about/sysinfo.h"
#include "bandeja/ventanabandeja.h"
#include "document/filecontrol.h"
#include "document/nativepath.h"
#include "preview/centerform.h"
#include "preview/previewwindow.h"
#include "preview/printdialog.h"
#include "preview/vistaanticipada.h"
#include "shell/appicon.h"
#include "shell/appstate.h"
#include "shell/frmmdi.h"
#include "shell/iconosdiferidos.h"
#include "shell/primerapagina.h"
#include "shell/services.h"
#include "shell/settingsstore.h"
#include "shell/shellutils.h"
#include "shell/spanish.h"

#include <QApplication>
#include <QFileInfo>
#include <future>

using namespace velkaro;

int VelkaroWindowMain(int argc, char* argv[]) {
    UseMexicanDates();
    QApplication app(argc, argv);
    // The program's icon is drawn on a thread of its own while the window is built.
    std::future<QList<QImage>> icon = DrawAppIconAhead();
    QApplication::setStyle(new EstiloIconosDiferidos);
    QApplication::setApplicationName(QStringLiteral("Velkaro XML"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velkaro XML"));
    // The desktop matches the windows to the installed menu entry by its name.
    QGuiApplication::setDesktopFileName(QStringLiteral("mx.velkaro.VelkaroXML"));
    InstallSpanishTranslations(app);

    AppState state;
    SettingsStore settings(QStringLiteral("frmMDI"));
    QtMessages messages;
    QtFileDialogs dialogs;
    QtDesktop desktop;
    ShellServices services{messages, dialogs, desktop, settings,
                           ProgramFilesFolder(QCoreApplication::applicationDirPath())};
    // The file named on the command line is read, composed and its first page drawn on a
    // thread of its own while the window is being built.
    std::optional<VistaAnticipada> anticipada;
    if (argc > 1) {
        const QString path = StripCommandLineQuotes(DecodePath(argv[1]));
        if (!bandeja::AbreBandeja(path) && FileExists(path))
            anticipada.emplace(VistaAnticipada::Entrada{path, services.programFolder,
                                                        ReadEstilo(settings.store()),
                                                        app.devicePixelRatio()});
    }
    state.anticipada = anticipada ? &*anticipada : nullptr;
    FrmMdi* mainWindow = nullptr;
    PreviewWindow* previewWindow = nullptr;
    services.showPrint = [&] {
        PreviewForm* form = previewWindow ? previewWindow->form() : nullptr;
        PrintServices print{messages, state.printer};
        print.printerSetup = [mainWindow](const QString& name) {
            ShowPrinterSetup(name, mainWindow);
        };
        PrintDialog dialog(form ? &form->documento() : nullptr,
                           QFileInfo(mainWindow->pathText()).fileName(), print, mainWindow);
        if (dialog.load())
            dialog.exec();
    };

    services.printDocument = [&](const Documento& doc, const QString& title) {
        PrintServices print{messages, state.printer};
        print.printerSetup = [mainWindow](const QString& name) {
            ShowPrinterSetup(name, mainWindow);
        };
        QWidget* parent = mainWindow && mainWindow->bandeja()
                              ? static_cast<QWidget*>(mainWindow->bandeja())
                              : mainWindow;
        PrintDialog dialog(&doc, title, print, parent);
        if (dialog.load())
            dialog.exec();
    };

    services.document = [&]() -> const Documento* {
        PreviewForm* form = previewWindow ? previewWindow->form() : nullptr;
        return form ? &form->documento() : nullptr;
    };

    services.showAbout = [&] {
        auto* about = new FrmAbout(AboutServices{messages, desktop,
                                                 WithTrailingSeparator(services.programFolder) +
                                                     QStringLiteral("ayuda.html"),
                                                 DefaultSystemKeysFile},
                                   mainWindow);
        about->show();
        CenterForm(*about);
        about->activateWindow();
    };

    // Options never reach the window (they ask for work without one): the only argument
    // left is the invoice's path.
    FrmMdi window(state, services, argc > 1 ? DecodePath(argv[1]) : QString());
    mainWindow = &window;
    messages.setParent(&window);
    dialogs.setParent(&window);
    PreviewWindow preview(window,
                          PreviewContext{state.invoice, state.layout, messages,
                                         services.programFolder, &state.looks, state.anticipada});
    window.setPreview(&preview);
    previewWindow = &preview;
    SalirTrasPrimeraPagina quitAfterPaint(QStringLiteral("HojaLrg"));
    if (qEnvironmentVariableIsSet("VELKARO_QUIT_AFTER_FIRST_PAINT"))
        app.installEventFilter(&quitAfterPaint);
    // Every window, the preview included, shows the program's icon.
    QApplication::setWindowIcon(AppIconFrom(icon.get()));
    window.show();
    return app.exec();
}
