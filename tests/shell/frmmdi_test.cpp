#include "about/versiontext.h"
#include "bandeja/ventanabandeja.h"
#include "batch/batchfiles.h"
#include "cfdi/cfdireader.h"
#include "common/fakes.h"
#include "common/fakesat.h"
#include "common/firmante.h"
#include "common/openinvoice.h"
#include "shell/cmdline.h"
#include "shell/frmmdi.h"
#include "shell/frmpreferencias.h"
#include "shell/recentfiles.h"
#include "shell/sellostatus.h"
#include "shell/shellutils.h"
#include "shell/spanish.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Sample = QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml");

class MainWindow : public testing::Test {
protected:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("velkaro.ini")); }

    // Builds the window as the program does at start-up, with commandLine.
    FrmMdi& start(const QString& commandLine = QString()) {
        m_settings = std::make_unique<SettingsStore>(QStringLiteral("frmMDI"), iniPath());
        ShellServices services{messages, dialogs, desktop, *m_settings, m_dir.path()};
        services.showAbout = [this] { ++abouts; };
        m_window = std::make_unique<FrmMdi>(state, services, commandLine);
        m_window->setPreview(&preview);
        return *m_window;
    }

    // Shows the window and lets the first resize run its start-up request.
    void showAndSettle() {
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
    }

    template <class T> T* child(const char* name) {
        return m_window->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* box) { return child<QPlainTextEdit>(box)->toPlainText(); }
    QString pathText() { return child<QLineEdit>("txtFile")->text(); }
    QString stored(const char* word) {
        return QSettings(iniPath(), QSettings::IniFormat)
            .value(QStringLiteral("Settings/frmMDI") + QLatin1String(word))
            .toString();
    }
    void store(const char* word, const QString& value) {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Settings/frmMDI") + QLatin1String(word), value);
    }
    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // A copy of the sample invoice under name.
    QString copyOfSample(const QString& name) {
        QFile f(Sample);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return writeFile(name.toUtf8().constData(), f.readAll());
    }
    // Drags files onto target and drops them there; true when the drag was taken.
    bool drop(QWidget* target, const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
    // The design width, 949 pixels, or less on a screen that does not hold it.
    static int designWidth() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return DesignPlacement(QRect(15, 57, 949, 771), screen).width();
    }
    QStringList recentEntries() {
        QStringList paths;
        for (QAction* a : child<QMenu>("mnuRecent")->actions())
            if (a->objectName() == u"mnuRecentFile")
                paths << a->data().toString();
        return paths;
    }

    QTemporaryDir m_dir;
    AppState state;
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakePreview preview;
    int abouts = 0;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FrmMdi> m_window;
};

TEST_F(MainWindow, FirstStartWithoutSettings) {
    FrmMdi& w = start();
    EXPECT_EQ(w.objectName(), u"frmMDI");
    EXPECT_EQ(w.windowTitle(), u"Lector de Facturas XML");
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.sidePanelVisible());
    EXPECT_TRUE(child<QAction>("mnuViewBar")->isChecked());
    EXPECT_EQ(w.zoomText(), u"100%");
    EXPECT_EQ(child<QComboBox>("cmboZoom")->count(), 10);
    EXPECT_EQ(child<QComboBox>("cmboZoom")->itemText(9), u"Escalar");
    EXPECT_FALSE(w.zoomLocked());
    for (const char* name : {"mnuFileClose", "mnuFilePrint"})
        EXPECT_FALSE(child<QAction>(name)->isEnabled()) << name;
    EXPECT_FALSE(child<QPushButton>("cmdPrint")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("cmboZoom")->isEnabled());
    const auto prc = w.findChildren<QAction*>(QStringLiteral("mnuViewPrc"));
    ASSERT_EQ(prc.size(), 10);
    for (QAction* a : prc)
        EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(child<QLabel>("lblVkr")->toolTip(),
              QStringLiteral("VelkaroXML version ") + ProgramVersionText());
    EXPECT_EQ(child<QLineEdit>("txtFile")->text(), u"Seleccione un archivo de Factura XML");
    EXPECT_EQ(text("txtXML"), u"Codigo XML\n");
    EXPECT_EQ(text("txtData"), u"Datos del Documento\n");
    EXPECT_TRUE(w.aboutPending());

    showAndSettle();
    EXPECT_EQ(abouts, 1);
    EXPECT_FALSE(w.aboutPending());
    w.resize(w.width() - 50, w.height() - 50); // later resizes show nothing more
    QCoreApplication::processEvents();
    EXPECT_EQ(abouts, 1);
}

TEST_F(MainWindow, AbsurdStoredPlacementOpensOnTheScreen) {
    store("WindowState", QStringLiteral("0"));
    store("Left", QStringLiteral("1e30"));    // no screen holds it: the design left
    store("Top", QStringLiteral("900000"));   // 60 000 pixels: the design top
    store("Width", QStringLiteral("-1e30"));  // the design width
    store("Height", QStringLiteral("-3000")); // negative: the smallest window
    FrmMdi& w = start();
    EXPECT_EQ(w.geometry().topLeft(), QPoint(15, 57));
    EXPECT_EQ(w.width(), designWidth());
    EXPECT_EQ(w.height(), MinVisiblePixels);

    store("Left", QStringLiteral("-75000")); // 5 000 pixels left of the screen
    store("Top", QStringLiteral("-3000"));
    store("Height", QStringLiteral("6000"));
    FrmMdi& again = start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(again.geometry().right() - screen.left() + 1, MinVisiblePixels);
    EXPECT_EQ(again.geometry().top(), screen.top());
}

TEST_F(MainWindow, ShortcutsAndCaptions) {
    start();
    EXPECT_EQ(child<QAction>("mnuFileOpen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(child<QAction>("mnuFilePrint")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(child<QAction>("mnuExit")->text(), u"&Salir");
    EXPECT_EQ(child<QAction>("mnuWeb")->text(), u"&Velkaro en Linea");
    EXPECT_EQ(child<QAction>("mnuAbout")->text(), u"&Acerca de ...");
    EXPECT_EQ(child<QLabel>("imgPanel")->toolTip(), u"Mostrar/Ocultar  Panel Lateral");
    EXPECT_EQ(child<QPushButton>("cmdOpen")->text(), u"Abrir");
}

TEST_F(MainWindow, NormalPlacementRoundTrip) {
    store("WindowState", QStringLiteral("0"));
    FrmMdi& w = start();
    showAndSettle();
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    w.setGeometry(40, 60, 800, 600);
    w.toggleSidePanel();
    w.close();
    EXPECT_EQ(stored("WindowState"), u"0");
    EXPECT_EQ(stored("Width"), u"12000"); // 800 pixels in twips
    EXPECT_EQ(stored("Height"), u"9000");
    EXPECT_EQ(stored("PicPanel"), u"False");

    FrmMdi& again = start();
    EXPECT_EQ(again.geometry(), QRect(40, 60, 800, 600));
    EXPECT_FALSE(again.sidePanelVisible());
}

TEST_F(MainWindow, MinimizedOrMaximizedCloseKeepsTheNormalPlacement) {
    for (const Qt::WindowState closing : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        store("WindowState", QStringLiteral("0"));
        store("Left", QStringLiteral("1500"));
        store("PicPanel", QStringLiteral("True"));
        FrmMdi& w = start();
        showAndSettle();
        w.setWindowState(closing);
        w.toggleSidePanel();
        w.close();
        EXPECT_EQ(stored("Left"), u"1500") << closing;
        EXPECT_EQ(stored("PicPanel"), u"False") << closing;
        EXPECT_EQ(stored("WindowState"), closing == Qt::WindowMinimized ? u"0" : u"2");
    }
}

TEST_F(MainWindow, SalirSavesNothing) {
    FrmMdi& w = start();
    showAndSettle();
    w.toggleSidePanel();
    child<QAction>("mnuExit")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(stored("PicPanel").isEmpty());
    EXPECT_TRUE(stored("WindowState").isEmpty());
}

TEST_F(MainWindow, CorruptSettingsFallBackToDefaults) {
    store("Left", QStringLiteral("izquierda"));
    store("Width", QStringLiteral("1e40"));
    store("PicPanel", QStringLiteral("quizá"));
    store("WindowState", QStringLiteral("maximizada"));
    FrmMdi& w = start();
    EXPECT_EQ(w.geometry().x(), 15); // the design left, 225 twips
    EXPECT_EQ(w.width(), designWidth());
    EXPECT_TRUE(w.sidePanelVisible());
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    showAndSettle();
    EXPECT_EQ(abouts, 1);
}

TEST_F(MainWindow, CommandLineOpensTheFileAtTheFirstResize) {
    const QString spaced = writeFile("mi factura.xml", [] {
        QFile f(Sample);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    const struct {
        const char* name;
        QString commandLine;
        bool opens;
    } cases[] = {{"quoted", u'"' + spaced + u'"', true},
                 {"unquoted", spaced, true},
                 {"no_such_file", m_dir.filePath(QStringLiteral("no-existe.xml")), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preview = FakePreview();
        state = AppState();
        messages.shown.clear();
        abouts = 0;
        FrmMdi& w = start(c.commandLine);
        EXPECT_FALSE(w.aboutPending());
        EXPECT_EQ(state.PendingCommandLine, c.commandLine);
        dialogs.calls = 0;
        showAndSettle();
        EXPECT_TRUE(state.PendingCommandLine.isEmpty());
        EXPECT_EQ(abouts, 0);
        if (c.opens) {
            EXPECT_EQ(dialogs.calls, 0);
            EXPECT_TRUE(messages.shown.empty());
        } else {
            // Said, with the path, then the open dialog (cancelled here).
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, u"Error leyendo archivo");
            EXPECT_EQ(messages.shown[0].details, QStringLiteral("Archivo: ") + c.commandLine +
                                                     QStringLiteral("\nMotivo: no existe"));
            EXPECT_EQ(dialogs.calls, 1);
        }
        EXPECT_EQ(preview.shows, c.opens ? 1 : 0);
        EXPECT_EQ(pathText(), c.opens ? spaced : FrmMdi::PromptText);
        EXPECT_EQ(test::FacturaOf(state.invoice).Folio, c.opens ? u"1042" : u"");
        m_window.reset();
    }
}

TEST_F(MainWindow, OpenTypedPathReadsWithoutDialog) {
    start();
    preview.loaded = true; // an earlier invoice is shown
    child<QLineEdit>("txtFile")->setText(Sample);
    QTest::mouseClick(child<QPushButton>("cmdOpen"), Qt::LeftButton);
    EXPECT_EQ(dialogs.calls, 0);
    EXPECT_EQ(preview.unloads, 1);
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(test::FacturaOf(state.invoice).NumConceptos, 8);
    EXPECT_TRUE(text("txtData").startsWith(u"cfdi - http://www.sat.gob.mx/cfd/3\n"));
    EXPECT_TRUE(text("txtXML").contains(u"<cfdi:Comprobante"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, OpenMissingPathAsksAndCancelLeavesTheRecordCleared) {
    start();
    preview.loaded = true;
    Factura earlier;
    ClearFactura(earlier);
    earlier.Folio = QStringLiteral("anterior");
    state.invoice = earlier;
    child<QLineEdit>("txtFile")->setText(m_dir.filePath(QStringLiteral("no-existe.xml")));
    child<QAction>("mnuFileOpen")->trigger();
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_EQ(dialogs.lastStartFolder, QDir::homePath()); // the user's folder at first
    EXPECT_EQ(dialogs.lastFilter, u"(*.xml)");
    EXPECT_EQ(preview.unloads, 1);
    EXPECT_EQ(preview.shows, 0);
    EXPECT_FALSE(state.invoice);
    EXPECT_TRUE(stored("InitDir").isEmpty());
}

TEST_F(MainWindow, OpenChosenFileRemembersItsFolder) {
    start();
    dialogs.answer = Sample;
    child<QAction>("mnuFileOpen")->trigger();
    EXPECT_EQ(pathText(), Sample);
    EXPECT_EQ(stored("InitDir"), QStringLiteral(VELKARO_ASSETS_DIR));
    EXPECT_EQ(preview.shows, 1);
    dialogs.answer.reset();
    child<QLineEdit>("txtFile")->setText(QString());
    child<QAction>("mnuFileOpen")->trigger();
    EXPECT_EQ(dialogs.lastStartFolder, QStringLiteral(VELKARO_ASSETS_DIR));
}

TEST_F(MainWindow, ReaderMessages) {
    start();
    const QString broken = writeFile("rota.xml", "<cfdi:Comprobante total=");
    child<QLineEdit>("txtFile")->setText(broken);
    m_window->openAction();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Error leyendo archivo");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[0].caption, u"Velkaro XML");
    EXPECT_EQ(messages.shown[0].details,
              QStringLiteral("Archivo: ") + broken +
                  QString::fromUtf8("\nMotivo: no es un XML bien formado (línea 1, columna 1)"));
    EXPECT_EQ(pathText(), broken); // Open again retries the same file
    EXPECT_EQ(text("txtData"), u"Datos del Documento\n");

    const QString unstamped =
        writeFile("sin-timbre.xml",
                  "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" total=\"1\"/>");
    child<QLineEdit>("txtFile")->setText(unstamped);
    m_window->openAction();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              QString::fromUtf8("Este archivo no es una Factura Electronica o está dañado"));
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[1].caption, u"Velkaro XML");
    EXPECT_EQ(pathText(), FrmMdi::PromptText);
    EXPECT_TRUE(text("txtData").contains(u"total - 1"));
    EXPECT_EQ(preview.shows, 0);

    // A file that cannot be read leaves nothing of the one read before beside its name.
    child<QLineEdit>("txtFile")->setText(broken);
    m_window->openAction();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(pathText(), broken);
    EXPECT_EQ(text("txtXML"), FrmMdi::XmlCaption + u'\n');
    EXPECT_EQ(text("txtData"), FrmMdi::DataCaption + u'\n');
    messages.shown.pop_back();

    // The render reports more lines than the layout holds.
    preview.shown = PreviewShown{OverflowMessage(8, 5)};
    child<QLineEdit>("txtFile")->setText(Sample);
    m_window->openAction();
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text,
              u"El Archivo XML contiene 8 conceptos\r\nEl Formato solo puede mostrar 5 ");
    EXPECT_EQ(messages.shown[2].icon, MsgIcon::Information);
}

TEST_F(MainWindow, A40OpensThePreviewAndOtherDocumentsSayWhatTheyAre) {
    start();
    const QString cfdi40 =
        writeFile("cfdi40.xml", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                                "Version=\"4.0\" Total=\"987654.33\"><cfdi:Complemento>"
                                "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                                "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/>"
                                "</cfdi:Complemento></cfdi:Comprobante>");
    child<QLineEdit>("txtFile")->setText(cfdi40);
    m_window->openAction();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(preview.shows, 1); // the preview composes it
    EXPECT_TRUE(text("txtData").contains(u"Total - 987654.33"));
    EXPECT_TRUE(text("txtXML").contains(u"UUID=\"U40\""));
    ASSERT_TRUE(test::ComprobanteOf(state.invoice));
    EXPECT_EQ(test::ComprobanteOf(state.invoice)->Total->toString(), u"987654.33");
    EXPECT_EQ(pathText(), cfdi40); // as after a 3.2

    // A Retenciones (here a draft, without its stamp) opens its own page.
    const QString retenciones =
        writeFile("ret.xml", "<retenciones:Retenciones xmlns:retenciones=\"http://www.sat.gob.mx/"
                             "esquemas/retencionpago/2\" Version=\"2.0\" FolioInt=\"R-7\"/>");
    child<QLineEdit>("txtFile")->setText(retenciones);
    m_window->openAction();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(preview.shows, 2);
    ASSERT_TRUE(state.invoice);
    ASSERT_TRUE(std::holds_alternative<cfdi::Retenciones>(*state.invoice));
    EXPECT_EQ(std::get<cfdi::Retenciones>(*state.invoice).FolioInt, u"R-7");
    EXPECT_EQ(pathText(), retenciones);

    const QString cfd = writeFile(
        "cfd.xml", "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/2\" version=\"2.2\"/>");
    child<QLineEdit>("txtFile")->setText(cfd);
    m_window->openAction();
    EXPECT_EQ(preview.unloads, 2); // each preview closes before the next file
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(u"Este archivo es un CFD versión 2.2"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_FALSE(state.invoice); // the Retenciones read before is gone
    EXPECT_EQ(preview.shows, 2);
    EXPECT_EQ(pathText(), FrmMdi::PromptText);
}

// As soon as an invoice opens, a line under the strip says whether its seal holds, in the
// colour of the result; Ayuda > Verificar sello shows every check.
TEST_F(MainWindow, OpeningAnInvoiceShowsItsSeal) {
    if (!QFile::exists(QStringLiteral(VELKARO_CORPUS_DIR)))
        GTEST_SKIP() << "no corpus at " VELKARO_CORPUS_DIR;
    const QString corpus = QStringLiteral(VELKARO_CORPUS_DIR "/");
    QFile real32(corpus + QStringLiteral("cfdi32-real-cfdiutils.xml"));
    ASSERT_TRUE(real32.open(QIODevice::ReadOnly));
    QByteArray sinCertificado = real32.readAll();
    const int at = sinCertificado.indexOf(" certificado=\"");
    ASSERT_GT(at, 0);
    sinCertificado.remove(at, sinCertificado.indexOf('"', at + 14) - at + 1);
    // A certificate with the issuer's RFC and serial that the SAT did not issue.
    const test::Credencial hecho(test::NuevaLlave(), QStringLiteral("EKU9003173C9"),
                                 "30001000000500003416", test::Utc(2023, 1, 1),
                                 test::Utc(2027, 1, 1));
    const QByteArray ajeno = test::Sellar(test::Plantilla40({}), hecho);
    using verify::Resultado;
    // One colour for one meaning, and the text says the same.
    const struct {
        const char* name;
        QString path;
        const char* resultado;
        const char* text;
        Resultado color;
    } cases[] = {
        {"valid", corpus + QStringLiteral("cfdi40-real-cfdiutils.xml"), "valido",
         "✔ Sello digital válido.", Resultado::Valido},
        {"a SAT test certificate", corpus + QStringLiteral("cfdi40-valid-cfdiutils.xml"), "pruebas",
         "⚠ Emitido por el SAT: Es un certificado de pruebas", Resultado::Pruebas},
        {"the bundled sample", Sample, "pruebas",
         "⚠ Emitido por el SAT: Es un certificado de pruebas", Resultado::Pruebas},
        {"modified", corpus + QStringLiteral("cfdi33-pagos10-nodecfdi.xml"), "invalido",
         "✖ Sello digital: El contenido no corresponde al sello", Resultado::Invalido},
        {"not issued by the SAT", writeFile("ajeno.xml", ajeno), "invalido",
         "✖ Emitido por el SAT: No lo emitió el SAT: el sello no prueba quién emitió la factura",
         Resultado::Invalido},
        // A draft opens, and its line says what it is.
        {"draft",
         writeFile("borrador.xml", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                                   "Version=\"4.0\" Total=\"1\"/>"),
         "borrador", "⚠ Este CFDI 4.0 no está timbrado", Resultado::Pruebas},
        {"3.2 without its certificate", writeFile("sin-certificado.xml", sinCertificado),
         "no_verificable", "? Sello no verificable: El comprobante no trae el certificado",
         Resultado::NoVerificable},
    };
    start();
    preview.onShow = [this] { m_window->setCommandsEnabled(true); }; // as the preview does
    auto* line = child<QWidget>("SelloBar");
    auto* label = child<QLabel>("lblSello");
    ASSERT_TRUE(line && label);
    EXPECT_FALSE(child<QAction>("mnuHlpVerificar")->isEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child<QLineEdit>("txtFile")->setText(c.path);
        m_window->openAction();
        EXPECT_FALSE(line->isHidden());
        // The seal is checked off the screen's thread: the line says so until the answer.
        EXPECT_EQ(label->text(), QStringLiteral("Comprobando el sello…"));
        EXPECT_FALSE(m_window->selloBar()->verificacion());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_window->selloBar()->verificacion().has_value(); }));
        EXPECT_EQ(label->property("resultado").toString(), QLatin1String(c.resultado));
        EXPECT_TRUE(label->text().startsWith(QString::fromUtf8(c.text)))
            << label->text().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorVerificacion(c.color));
    }
    // Four colours, none the same.
    const std::set<QRgb> colores{ColorVerificacion(Resultado::Valido).rgb(),
                                 ColorVerificacion(Resultado::Invalido).rgb(),
                                 ColorVerificacion(Resultado::Pruebas).rgb(),
                                 ColorVerificacion(Resultado::NoVerificable).rgb()};
    EXPECT_EQ(colores.size(), 4u);

    child<QLineEdit>("txtFile")->setText(cases[1].path);
    m_window->openAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->selloBar()->verificacion().has_value(); }));
    ASSERT_TRUE(child<QAction>("mnuHlpVerificar")->isEnabled());
    EXPECT_EQ(child<QAction>("mnuHlpVerificar")->text(), QStringLiteral("Verificar &sello…"));
    child<QAction>("mnuHlpVerificar")->trigger();
    auto* details = child<FrmVerificacion>("frmVerificacion");
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isVisible());
    for (const char* expected :
         {"cfdi40-valid-cfdiutils.xml", "Sello digital", "Número de certificado",
          "RFC del certificado", "Vigencia del certificado", "Emitido por el SAT",
          "certificado de pruebas", "Sello del SAT", "ESCUELA KEMPER URGATE SA DE CV",
          "30001000000500003416",
          "https://rdc.sat.gob.mx/rccf/300010/000005/00/00/34/30001000000500003456.cer"})
        EXPECT_TRUE(details->html().contains(QString::fromUtf8(expected))) << expected;
    // The summary in the colour of the whole, each check in its own.
    EXPECT_TRUE(details->html().contains(
        QStringLiteral("color:%1\"><b>⚠").arg(ColorVerificacion(Resultado::Pruebas).name())));
    details->close();
    EXPECT_TRUE(desktop.opened.empty()); // Validar still is the SAT's page, and only it

    // A file that is no invoice leaves no seal line behind.
    child<QLineEdit>("txtFile")->setText(writeFile("otro.xml", "<otro/>"));
    m_window->openAction();
    EXPECT_TRUE(line->isHidden());
    m_window->resetPanels();
    EXPECT_TRUE(line->isHidden());
}

TEST_F(MainWindow, SatStatusIsAskedOnlyWhenToldAndShownWithItsTime) {
    const QByteArray Ok = "S - Comprobante obtenido satisfactoriamente.";
    FakeSat sat(HttpRespuesta(200, RespuestaSat(Ok, "Cancelado", "Cancelable con aceptación",
                                                "Cancelado con aceptación", "100")));
    const QByteArray antes = qgetenv("VELKARO_SAT_ESTADO_URL");
    qputenv("VELKARO_SAT_ESTADO_URL", sat.url().toString().toUtf8());
    FrmMdi& window = start();
    preview.onShow = [this] { m_window->setCommandsEnabled(true); }; // as the preview does
    auto* accion = child<QAction>("mnuHlpEstado");
    ASSERT_TRUE(accion);
    EXPECT_EQ(accion->text(), QStringLiteral("Consultar &estado en el SAT"));
    EXPECT_FALSE(accion->isEnabled()); // no invoice open

    child<QLineEdit>("txtFile")->setText(Sample);
    window.openAction();
    QTest::qWait(50);
    EXPECT_TRUE(sat.peticiones.empty()); // opening an invoice sends nothing
    ASSERT_TRUE(accion->isEnabled());
    accion->trigger();
    SelloBar* bar = window.selloBar();
    EXPECT_EQ(bar->textoEstado(), QStringLiteral("Consultando el estado en el SAT…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->estadoSat().has_value(); }, 5000));
    ASSERT_EQ(sat.peticiones.size(), 1u);
    EXPECT_TRUE(
        sat.peticiones[0].expresion().endsWith(u"&id=2865592D-4284-4295-9EB9-13F8DAC85B7C"));
    const QString linea = bar->textoEstado();
    EXPECT_TRUE(linea.startsWith(
        QStringLiteral("Estado en el SAT: Cancelado (cancelado con aceptación) · cancelable con "
                       "aceptación · EFOS: emisor en la lista del SAT (100) (consultado el ")))
        << linea.toStdString();
    EXPECT_TRUE(linea.contains(bar->estadoSat()->hora.toString(u"dd/MM/yyyy HH:mm:ss")));
    // The details carry it too.
    FrmVerificacion details(*bar->verificacion(), Sample, &*bar->estadoSat());
    EXPECT_TRUE(details.html().contains(u"Estado en el SAT"));
    EXPECT_TRUE(details.html().contains(u"Cancelado (cancelado con aceptación)"));

    // The line's button asks again; another invoice forgets the answer.
    auto* boton = bar->findChild<QToolButton*>(QStringLiteral("cmdEstadoSat"));
    ASSERT_TRUE(boton);
    QTest::mouseClick(boton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sat.peticiones.size() == 2; }, 5000));
    window.openAction();
    EXPECT_FALSE(bar->estadoSat());
    EXPECT_TRUE(bar->textoEstado().isEmpty());
    QTest::qWait(100);
    EXPECT_FALSE(bar->estadoSat()); // the answer for the invoice before does not count

    // A Retenciones is answered by another service: nothing is sent.
    const QString retenciones =
        QStringLiteral(VELKARO_CORPUS_DIR "/satcfdi-retenciones20-min-comps.xml");
    if (QFile::exists(retenciones)) {
        child<QLineEdit>("txtFile")->setText(retenciones);
        window.openAction();
        accion->trigger();
        EXPECT_EQ(bar->textoEstado(),
                  QStringLiteral("Estado en el SAT: no disponible para Retenciones"));
        EXPECT_EQ(sat.peticiones.size(), 2u);
    }
    if (antes.isEmpty())
        qunsetenv("VELKARO_SAT_ESTADO_URL");
    else
        qputenv("VELKARO_SAT_ESTADO_URL", antes);
}

// The SAT's seal of an invoice stamped with a certificate the program does not have: the line
// and the details offer its download; once stored (in the user's folder, XDG_DATA_HOME here)
// the seal is checked again and verifies. A failure is said on the line and the offer stays.
// The file a window opens with before its first paint: the page shows first, the side panel's
// texts and the seal's answer once that paint is on the screen.
TEST_F(MainWindow, AWindowNotPaintedYetFillsItsPanelAndChecksItsSealOncePainted) {
    start();
    m_window->show(); // no event has run: nothing is painted
    m_window->openPath(Sample);
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(text("txtXML"), u"Codigo XML\n");
    EXPECT_EQ(text("txtData"), u"Datos del Documento\n");
    EXPECT_EQ(child<QLabel>("lblSello")->text(), QStringLiteral("Comprobando el sello…"));
    EXPECT_TRUE(recentEntries().isEmpty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->selloBar()->verificacion().has_value(); }));
    EXPECT_TRUE(text("txtXML").contains(u"cfdi:Comprobante"));
    EXPECT_TRUE(text("txtData").contains(u"Total"));
    EXPECT_EQ(recentEntries(), QStringList{QFileInfo(Sample).absoluteFilePath()});
    EXPECT_EQ(stored("Reciente1"), QFileInfo(Sample).absoluteFilePath());

    // Painted once, later files fill the panel at once; a file that fails clears it, and
    // nothing that waited comes back.
    const QString broken = writeFile("rota.xml", "<a");
    child<QLineEdit>("txtFile")->setText(broken);
    m_window->openAction();
    EXPECT_EQ(text("txtXML"), u"Codigo XML\n");
    m_window->openPath(Sample);
    EXPECT_TRUE(text("txtXML").contains(u"cfdi:Comprobante"));

    // A window closed before its first paint still lists the file it opened.
    start();
    m_window->show();
    m_window->openPath(copyOfSample(QStringLiteral("cerrada.xml")));
    m_window->close();
    EXPECT_EQ(stored("Reciente1"), m_dir.filePath(QStringLiteral("cerrada.xml")));

    // Texts that wait for the first paint go with a file that fails before it.
    start();
    m_window->show();
    m_window->openPath(Sample);
    child<QLineEdit>("txtFile")->setText(broken);
    m_window->openAction();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(text("txtXML"), u"Codigo XML\n");
}

TEST_F(MainWindow, MissingSatCertificateIsDownloadedWhenAskedAndTheSealCheckedAgain) {
    const QString numero = QStringLiteral("00001000000999999999");
    const test::Credencial emisor(test::NuevaLlave(), QStringLiteral("EKU9003173C9"),
                                  "30001000000500003416", test::Utc(2020, 1, 1),
                                  test::Utc(2030, 1, 1));
    const test::Credencial ac(test::NuevaLlave(), QString(), "7", test::Utc(2023, 1, 1),
                              test::Utc(2031, 1, 1),
                              QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"), true);
    test::Credencial sello(test::NuevaLlave(), QStringLiteral("SAT970701NN3"), numero.toLatin1(),
                           test::Utc(2023, 6, 1), test::Utc(2027, 6, 1), QStringLiteral("SAT"));
    sello.emitir(ac);
    test::Factura40 f;
    f.noCertificadoSat = numero;
    const QString factura =
        writeFile("timbrada.xml", test::Sellar(test::Plantilla40(f), emisor, &sello));
    QTemporaryDir datos;
    test::FakeSat sat(test::HttpRespuesta(404, "Not Found", "text/html"));
    const QByteArray antesDatos = qgetenv("XDG_DATA_HOME");
    const QByteArray antesUrl = qgetenv("VELKARO_SAT_CERTIFICADOS_URL");
    qputenv("XDG_DATA_HOME", datos.path().toUtf8());
    qputenv("VELKARO_SAT_CERTIFICADOS_URL", sat.base().toString().toUtf8());

    FrmMdi& window = start();
    SelloBar* bar = window.selloBar();
    auto* boton = bar->findChild<QToolButton*>(QStringLiteral("cmdCertificadoSat"));
    ASSERT_TRUE(boton);
    // The sample's certificate is built in: nothing to offer.
    child<QLineEdit>("txtFile")->setText(Sample);
    window.openAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->verificacion().has_value(); }));
    EXPECT_FALSE(bar->ofreceCertificado());

    child<QLineEdit>("txtFile")->setText(factura);
    window.openAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->verificacion().has_value(); }));
    EXPECT_EQ((*bar->verificacion())[verify::Prueba::SelloSat].resultado,
              verify::Resultado::NoVerificable);
    EXPECT_TRUE(bar->ofreceCertificado());
    EXPECT_TRUE(sat.peticiones.empty()); // opening sends nothing
    {
        FrmVerificacion details(*bar->verificacion(), factura);
        auto* descargar = details.findChild<QPushButton*>(QStringLiteral("cmdCertificadoSat"));
        ASSERT_TRUE(descargar);
        EXPECT_EQ(descargar->text(), QStringLiteral("Descargar certificado del SAT"));
        QSignalSpy pedido(&details, &FrmVerificacion::certificadoPedido);
        descargar->click();
        EXPECT_EQ(pedido.size(), 1);
    }

    // Not on the server: said, nothing stored, still offered.
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(bar->textoDescarga(), QStringLiteral("Descargando el certificado del SAT…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return boton->isEnabled(); }, 5000));
    EXPECT_EQ(bar->textoDescarga(),
              QStringLiteral("Certificado del SAT: el SAT no tiene el certificado ") + numero);
    EXPECT_TRUE(bar->ofreceCertificado());

    // On the server: stored, and the seal verifies.
    sat.respuesta = test::HttpRespuesta(200, sello.der(), "application/pkix-cert");
    QTest::mouseClick(boton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->ofreceCertificado(); }, 5000));
    const QString ruta = datos.filePath(QStringLiteral("velkaro-xml/sat/%1.cer").arg(numero));
    EXPECT_TRUE(QFile::exists(ruta));
    EXPECT_EQ(bar->textoDescarga(), QStringLiteral("Certificado del SAT: guardado en ") + ruta);
    EXPECT_EQ((*bar->verificacion())[verify::Prueba::SelloSat].resultado, verify::Resultado::Valido)
        << (*bar->verificacion())[verify::Prueba::SelloSat].motivo.toStdString();
    EXPECT_EQ(sat.peticiones.size(), 2u);
    EXPECT_EQ(sat.peticiones[1].linea,
              "GET /rccf/000010/000009/99/99/99/00001000000999999999.cer HTTP/1.1");

    // Another invoice forgets the note.
    child<QLineEdit>("txtFile")->setText(Sample);
    window.openAction();
    EXPECT_TRUE(bar->textoDescarga().isEmpty());

    const auto restaurar = [](const char* variable, const QByteArray& antes) {
        if (antes.isEmpty())
            qunsetenv(variable);
        else
            qputenv(variable, antes);
    };
    restaurar("XDG_DATA_HOME", antesDatos);
    restaurar("VELKARO_SAT_CERTIFICADOS_URL", antesUrl);
}

TEST_F(MainWindow, PanelToggle) {
    FrmMdi& w = start();
    showAndSettle();
    QTest::mouseClick(child<QLabel>("imgPanel"), Qt::LeftButton);
    EXPECT_FALSE(w.sidePanelVisible());
    EXPECT_FALSE(child<QWidget>("picPanel")->isVisible());
    EXPECT_FALSE(child<QAction>("mnuViewBar")->isChecked());
    child<QAction>("mnuViewBar")->trigger();
    EXPECT_TRUE(w.sidePanelVisible());
    EXPECT_TRUE(child<QWidget>("picPanel")->isVisible());
    EXPECT_TRUE(child<QAction>("mnuViewBar")->isChecked());
}

TEST_F(MainWindow, TypedZoomAppliesAndGetsItsPercentSignOnLeaving) {
    FrmMdi& w = start();
    showAndSettle();
    preview.loaded = true;
    w.setCommandsEnabled(true);
    auto* combo = child<QComboBox>("cmboZoom");
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    combo->setFocus();
    QLineEdit* edit = combo->lineEdit();
    auto type = [edit](const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
    };
    type("150");
    EXPECT_EQ(preview.zooms, (std::vector<int>{1, 15, 150}));
    type("15x");
    EXPECT_EQ(preview.zooms.size(), 5u); // "15x" names no zoom
    type("0");
    EXPECT_EQ(preview.zooms.size(), 5u); // nor does 0
    type("150");
    const auto before = preview.zooms.size();
    child<QLineEdit>("txtFile")->setFocus();
    EXPECT_EQ(w.zoomText(), u"150%");
    EXPECT_EQ(preview.zooms.size(), before); // leaving adds the sign without zooming again
}

TEST_F(MainWindow, ZoomEntriesApplyTheChoiceOnlyWithAPreview) {
    FrmMdi& w = start();
    w.setCommandsEnabled(true);
    const auto prc = w.findChildren<QAction*>(QStringLiteral("mnuViewPrc"));
    prc[5]->trigger();
    EXPECT_EQ(w.zoomText(), u"150%");
    EXPECT_TRUE(preview.zooms.empty());
    preview.loaded = true;
    prc[9]->trigger();
    EXPECT_EQ(w.zoomText(), u"Escalar");
    EXPECT_EQ(preview.zooms, std::vector<int>{0});
    // An entry selected by program (the preview's, before its first page) zooms nothing.
    w.selectZoomEntry(1);
    EXPECT_EQ(w.zoomText(), prc[1]->text().remove(u'&'));
    EXPECT_EQ(preview.zooms.size(), 1u);
    EXPECT_FALSE(w.zoomLocked());
    w.setZoomText(QStringLiteral("80%"));
    EXPECT_EQ(preview.zooms.back(), 80);
}

TEST_F(MainWindow, WebPagesAndAbout) {
    FrmMdi& w = start();
    child<QAction>("mnuHlpValidar")->trigger();
    child<QAction>("mnuWeb")->trigger();
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0],
              QUrl(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/")));
    EXPECT_EQ(desktop.opened[1], QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("ayuda.html"))));
    child<QAction>("mnuAbout")->trigger();
    QTest::mouseClick(child<QLabel>("lblVkr"), Qt::LeftButton);
    QTest::mouseClick(w.mdiArea()->viewport(), Qt::LeftButton);
    EXPECT_EQ(abouts, 3);
}

TEST_F(MainWindow, ReadErrorsNameTheFileAndWhy) {
    start();
    const struct {
        const char* name;
        QString path;   // typed in the path box, or chosen in the dialog when not a file
        QString reason; // the details' second line
    } cases[] = {
        {"not_well_formed", writeFile("rota.xml", "<a>\n<b>\n</a>"),
         QString::fromUtf8("no es un XML bien formado (línea 3, columna 3): una etiqueta de "
                           "cierre no corresponde")},
        {"text", writeFile("texto.xml", "hola"),
         QString::fromUtf8("no es un XML bien formado (línea 1, columna 1)")},
        {"empty", writeFile("vacia.xml", ""), QString::fromUtf8("está vacío")},
        {"folder", m_dir.path(), QStringLiteral("es una carpeta")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        child<QLineEdit>("txtFile")->setText(c.path);
        dialogs.answer = c.path;
        m_window->openAction();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, u"Error leyendo archivo");
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
        EXPECT_EQ(messages.shown[0].details,
                  QStringLiteral("Archivo: ") + c.path + QStringLiteral("\nMotivo: ") + c.reason);
        EXPECT_EQ(preview.shows, 0);
    }
}

TEST_F(MainWindow, EnterInThePathBoxOpensTheTypedPath) {
    FrmMdi& w = start();
    showAndSettle();
    auto* box = child<QLineEdit>("txtFile");
    box->setText(Sample);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialogs.calls, 0);
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(test::FacturaOf(state.invoice).Folio, u"1042");
    // A path that names no file asks, as Abrir does.
    box->setText(m_dir.filePath(QStringLiteral("no-existe.xml")));
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(dialogs.calls, 1);
    (void)w;
}

TEST_F(MainWindow, AFolderOrArchiveOpensTheBandejaWhoseRowsOpenHere) {
    FrmMdi& w = start();
    showAndSettle();
    EXPECT_FALSE(child<QAction>("mnuViewBandeja")->isEnabled());
    const QString folder = m_dir.filePath(QStringLiteral("facturas"));
    QDir().mkpath(folder);
    QFile::copy(Sample, folder + QStringLiteral("/a.xml"));
    const auto loaded = [&](int rows) {
        bandeja::VentanaBandeja* b = w.bandeja();
        if (!b)
            return false;
        QSignalSpy done(b, &bandeja::VentanaBandeja::cargada);
        if (b->leyendo())
            EXPECT_TRUE(done.wait(20000));
        return b->isVisible() && b->modelo()->rowCount() == rows;
    };
    // Dropped on the window.
    EXPECT_TRUE(drop(&w, {folder}));
    ASSERT_TRUE(loaded(1));
    EXPECT_TRUE(child<QAction>("mnuViewBandeja")->isEnabled());

    // Typed in the path box.
    w.bandeja()->close();
    child<QLineEdit>("txtFile")->setText(folder);
    QTest::keyClick(child<QLineEdit>("txtFile"), Qt::Key_Return);
    ASSERT_TRUE(loaded(1));

    // Archivo > Abrir carpeta… asks for the folder.
    dialogs.folderAnswer = folder;
    child<QAction>("mnuFileOpenFolder")->trigger();
    EXPECT_EQ(dialogs.folderCalls, 1);
    ASSERT_TRUE(loaded(1));

    // An archive's entry opens in the main window from its bytes, never among the recent
    // files; its row's name is in the path box.
    QFile sample(Sample);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QString zip =
        WriteZip(m_dir.filePath(QStringLiteral("lote.zip")), {{"enero/a.xml", sample.readAll()}});
    w.openPath(zip);
    ASSERT_TRUE(loaded(1));
    bandeja::VentanaBandeja& b = *w.bandeja();
    b.tabla()->setCurrentIndex(b.vista()->index(0, 0));
    b.abrirSeleccion();
    EXPECT_EQ(pathText(), zip + QStringLiteral(":enero/a.xml"));
    EXPECT_TRUE(state.invoice.has_value());
    EXPECT_EQ(preview.shows, 1);
    EXPECT_FALSE(recentEntries().contains(pathText()));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, DroppingAnXmlOpensIt) {
    FrmMdi& w = start();
    showAndSettle();
    const QString other = writeFile("notas.txt", "hola");
    EXPECT_FALSE(drop(&w, {other})); // not an invoice's name: refused
    EXPECT_EQ(preview.shows, 0);

    // The first .xml among the files is opened, dropped on the window or on the path box.
    const QString copy = copyOfSample(QStringLiteral("Factura & Cía.XML"));
    EXPECT_TRUE(drop(w.mdiArea()->viewport(), {other, copy}));
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(pathText(), copy);
    EXPECT_TRUE(drop(child<QLineEdit>("txtFile"), {Sample}));
    EXPECT_EQ(preview.shows, 2);
    EXPECT_EQ(pathText(), Sample);
    EXPECT_EQ(dialogs.calls, 0);

    // A file that went away meanwhile is said, and no dialog asks.
    const QString gone = copyOfSample(QStringLiteral("se-fue.xml"));
    QFile::remove(gone);
    EXPECT_TRUE(drop(&w, {gone}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].details,
              QStringLiteral("Archivo: ") + gone + QStringLiteral("\nMotivo: no existe"));
    EXPECT_EQ(dialogs.calls, 0);
}

TEST_F(MainWindow, RecentFilesKeepTheLastTenThatExist) {
    start();
    EXPECT_FALSE(child<QMenu>("mnuRecent")->menuAction()->isEnabled()); // nothing opened yet
    QStringList copies;
    for (int i = 0; i < 12; ++i) {
        copies << copyOfSample(QStringLiteral("f%1.xml").arg(i));
        m_window->openPath(copies.back());
    }
    EXPECT_TRUE(child<QMenu>("mnuRecent")->menuAction()->isEnabled());
    QStringList newestFirst;
    for (int i = 11; i >= 2; --i)
        newestFirst << copies[i];
    EXPECT_EQ(recentEntries(), newestFirst);
    // Opening one again moves it to the front, without a second entry.
    m_window->openPath(copies[5]);
    newestFirst.removeAll(copies[5]);
    newestFirst.prepend(copies[5]);
    EXPECT_EQ(recentEntries(), newestFirst);
    // A file that fails to read is not listed.
    child<QLineEdit>("txtFile")->setText(writeFile("rota.xml", "<a"));
    m_window->openAction();
    EXPECT_EQ(recentEntries(), newestFirst);

    // Kept in the settings file, where the next start finds it; files gone are dropped.
    EXPECT_EQ(stored("Reciente1"), copies[5]);
    QFile::remove(copies[11]);
    newestFirst.removeAll(copies[11]);
    start();
    EXPECT_EQ(recentEntries(), newestFirst);
    EXPECT_TRUE(stored("Reciente10").isEmpty());
    const QList<QAction*> entries = child<QMenu>("mnuRecent")->actions();
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 f5.xml  (") + m_dir.path() + u')');
    preview = FakePreview();
    entries[2]->trigger();
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(pathText(), newestFirst[2]);
    EXPECT_EQ(recentEntries().front(), newestFirst[2]);

    child<QAction>("mnuRecentClear")->trigger();
    EXPECT_TRUE(recentEntries().isEmpty());
    EXPECT_FALSE(child<QMenu>("mnuRecent")->menuAction()->isEnabled());
    EXPECT_TRUE(stored("Reciente1").isEmpty());
}

TEST_F(MainWindow, RecentListOrder) {
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(WithRecentFile(abc, QStringLiteral("c"), 10),
              (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(WithRecentFile(abc, QStringLiteral("d"), 3),
              (QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(WithRecentFile({}, QStringLiteral("a"), 10), QStringList{QStringLiteral("a")});
}

TEST_F(MainWindow, ZoomShortcutsAndHelpKey) {
    FrmMdi& w = start();
    showAndSettle();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier); // no preview: nothing
    EXPECT_EQ(w.zoomText(), u"100%");
    EXPECT_TRUE(preview.zooms.empty());

    preview.loaded = true;
    w.setCommandsEnabled(true);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int inForce;
        const char* shown;
    } cases[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 100, "125%"},
        {Qt::Key_Equal, Qt::ControlModifier, 110, "125%"}, // the "+" key without Shift
        {Qt::Key_Plus, Qt::ControlModifier, 300, "400%"},  // past the list's entries
        {Qt::Key_Minus, Qt::ControlModifier, 100, "75%"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 30, "25%"},
        {Qt::Key_0, Qt::ControlModifier, 250, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        preview.inForce = c.inForce;
        preview.zooms.clear();
        QTest::keyClick(&w, c.key, c.modifiers);
        EXPECT_EQ(w.zoomText(), QLatin1String(c.shown));
        // An entry of the list zooms as a click on it (0: read the box), another as typed.
        ASSERT_EQ(preview.zooms.size(), 1u);
        const int entry = child<QComboBox>("cmboZoom")->findText(QLatin1String(c.shown));
        EXPECT_EQ(preview.zooms[0],
                  entry >= 0 ? 0 : QString::fromLatin1(c.shown).chopped(1).toInt());
    }
    preview.inForce = 1000; // the largest zoom: Ctrl++ does nothing more
    preview.zooms.clear();
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(preview.zooms.empty());

    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("ayuda.html"))));
}

TEST_F(MainWindow, ALinkThatDoesNotOpenGivesItsAddress) {
    start();
    desktop.opens = false;
    child<QAction>("mnuHlpValidar")->trigger();
    child<QAction>("mnuWeb")->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, MsgDireccionNoAbierta);
    EXPECT_EQ(messages.shown[0].caption, u"Velkaro XML");
    EXPECT_EQ(messages.shown[0].details, FrmMdi::ValidarUrl);
    EXPECT_EQ(messages.shown[1].details,
              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("ayuda.html"))).toString());
}

// The help page keeps up with the program: every entry of its menus and every option of its
// command line is mentioned there.
TEST_F(MainWindow, TheHelpPageMentionsEveryMenuEntryAndOption) {
    start();
    QFile file(QStringLiteral(VELKARO_ASSETS_DIR "/ayuda.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString page = QString::fromUtf8(file.readAll());
    page.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    page.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QStringList missing;
    for (const QMenu* menu : m_window->menuBar()->findChildren<QMenu*>()) {
        if (menu->objectName() == u"mnuRecent")
            continue; // the files opened lately
        for (const QAction* a : menu->actions()) {
            QString text = a->text().remove(u'&').remove(u'…').trimmed();
            if (a->isSeparator() || text.isEmpty() || text.endsWith(u'%'))
                continue; // the zoom percentages are told as a range
            if (!page.contains(text, Qt::CaseInsensitive))
                missing << text;
        }
    }
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*|-[a-z])\\b"));
    for (const auto& m : option.globalMatch(QString::fromUtf8(CommandLineHelp)))
        if (!page.contains(m.captured(1)) && !missing.contains(m.captured(1)))
            missing << m.captured(1);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u" | ").toStdString();
}

TEST_F(MainWindow, StripControlsNeverOverlap) {
    store("WindowState", QStringLiteral("0"));
    FrmMdi& w = start();
    showAndSettle();
    auto* strip = child<QWidget>("Picture1");
    auto* label = child<QLabel>("lblVkr");
    // The window's smallest width, the widths where the label covered the zoom box and
    // Imprimir, and a wide one.
    for (const int width : {1, 556, 700, 1200}) {
        SCOPED_TRACE(width);
        w.resize(width, 500);
        QCoreApplication::processEvents();
        const QRect inside = strip->rect();
        QList<QWidget*> shown;
        for (const char* name :
             {"txtFile", "cmdOpen", "imgPanel", "lblZoom", "cmboZoom", "cmdPrint", "lblVkr"}) {
            QWidget* c = child<QWidget>(name);
            if (c->isVisible())
                shown << c;
        }
        ASSERT_GE(shown.size(), 6); // only the product label may hide
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(inside.contains(shown[i]->geometry()))
                << shown[i]->objectName().toStdString();
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " "
                    << shown[j]->objectName().toStdString();
        }
        if (label->isVisible()) {
            EXPECT_TRUE(label->text().startsWith(u"Velk"));
        }
    }
    EXPECT_EQ(label->text(), u"Velkaro XML"); // whole where there is room
    EXPECT_EQ(label->geometry().right() + 1, strip->width() - 32);
}

// The toolkit's own texts are Spanish: message boxes' buttons and the file dialog.
TEST_F(MainWindow, ToolkitTextsAreSpanish) {
    ASSERT_TRUE(InstallSpanishTranslations(*QCoreApplication::instance()));
    QtMessages boxes;
    QString button, details;
    int width = 0;
    bool selectable = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        button = box->button(QMessageBox::Ok)->text();
        details = box->informativeText();
        width = box->width();
        // The details can be selected, to copy a path or an address.
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == details)
                selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        box->accept();
    });
    boxes.showDetailed(QStringLiteral("Error leyendo archivo"), MsgIcon::None, AppTitle,
                       QStringLiteral("Archivo: /tmp/a.xml"));
    EXPECT_EQ(button, u"Aceptar");
    EXPECT_EQ(details, u"Archivo: /tmp/a.xml");
    EXPECT_TRUE(selectable);
    QFont title = QApplication::font();
    title.setBold(true);
    EXPECT_GE(width, MessageBoxMinimumWidth(AppTitle, title));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(u"Buscar en:")) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(u"&Nombre de archivo:")) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(u"Archivos de tipo:")) << labels.join(u'|').toStdString();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), u"Cancelar");
    // The kind of a folder in its "Tipo" column.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), u"Carpeta");

    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace

namespace velkaro {
namespace {

// The pixels of image within 24 of colour in each channel.
int pixelsNear(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) < 24 &&
                         std::abs(c.green() - colour.green()) < 24 &&
                         std::abs(c.blue() - colour.blue()) < 24
                     ? 1
                     : 0;
        }
    return n;
}

// Herramientas > Preferencias: the sample page follows the fields as they are typed, tells what the
// look goes without, and Aceptar saves the look and makes it the window's.
TEST_F(MainWindow, PreferenciasDrawTheLookAsTypedAndSaveIt) {
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Estilo/ColorPrincipal"), QStringLiteral("azulito"));
    }
    start();
    // A look that cannot be used is said on the status line.
    EXPECT_TRUE(m_window->statusBar()->currentMessage().contains(u"azulito"))
        << m_window->statusBar()->currentMessage().toStdString();

    FrmPreferencias dialog(dialogs, Estilo{});
    const QImage plain = dialog.sample();
    ASSERT_FALSE(plain.isNull());
    const QColor blue(0x1d, 0x3f, 0x73), wine(0x7a, 0x1f, 0x3d);
    EXPECT_GT(pixelsNear(plain, blue), 200);
    EXPECT_NEAR(double(plain.height()) / plain.width(), PageHeight / PageWidth, 0.01);

    auto* color = dialog.findChild<QLineEdit*>(QStringLiteral("txtColorPrincipal"));
    ASSERT_TRUE(color);
    QTest::keyClicks(color, QStringLiteral("#7a1f3d"));
    // Drawn again a moment after the last keystroke.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixelsNear(dialog.sample(), wine) > 200; }, 3000));
    EXPECT_EQ(pixelsNear(dialog.sample(), blue), 0);
    color->setText(QStringLiteral("azulito"));
    dialog.refreshSample();
    EXPECT_TRUE(dialog.warnings().join(u' ').contains(u"azulito"));
    EXPECT_TRUE(
        dialog.findChild<QLabel*>(QStringLiteral("lblAvisos"))->text().contains(u"azulito"));
    EXPECT_GT(pixelsNear(dialog.sample(), blue), 200); // the page keeps its own colour
    dialog.findChild<QComboBox*>(QStringLiteral("cmbPapel"))->setCurrentIndex(1);
    EXPECT_NEAR(double(dialog.sample().height()) / dialog.sample().width(),
                A4Paper.pageHeight() / A4Paper.pageWidth(), 0.01);
    dialogs.answer = QStringLiteral("/logos/empresa.svg");
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdLogo")), Qt::LeftButton);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("txtLogo"))->text(),
              QStringLiteral("/logos/empresa.svg"));

    // From the menu: Aceptar saves the look and the window draws with it.
    QTimer::singleShot(0, [this] {
        auto* shown = m_window->findChild<FrmPreferencias*>();
        ASSERT_TRUE(shown);
        shown->findChild<QLineEdit*>(QStringLiteral("txtColorPrincipal"))
            ->setText(QStringLiteral("#7a1f3d"));
        shown->findChild<QLineEdit*>(QStringLiteral("txtNotaPie"))
            ->setText(QStringLiteral("Gracias por su preferencia"));
        shown->findChild<QComboBox*>(QStringLiteral("cmbPapel"))->setCurrentIndex(1);
        shown->accept();
    });
    m_window->findChild<QAction*>(QStringLiteral("mnuToolsPreferencias"))->trigger();
    QSettings saved(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("Estilo/ColorPrincipal")).toString(),
              QStringLiteral("#7a1f3d"));
    EXPECT_EQ(saved.value(QStringLiteral("Estilo/NotaPie")).toString(),
              QStringLiteral("Gracias por su preferencia"));
    EXPECT_EQ(saved.value(QStringLiteral("Estilo/Papel")).toString(), QStringLiteral("A4"));
    EXPECT_EQ(state.looks.estilo().colorPrincipal, QStringLiteral("#7a1f3d"));
    EXPECT_TRUE(m_window->statusBar()->currentMessage().isEmpty());

    // What the look goes without in one document (its issuer's logo) is said when it shows.
    preview.shown.lookWarnings = {
        QStringLiteral("Estilo: no se usa el logotipo x.png: no existe.")};
    m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(Sample);
    m_window->openTypedPath();
    EXPECT_TRUE(m_window->statusBar()->currentMessage().contains(u"x.png: no existe"))
        << m_window->statusBar()->currentMessage().toStdString();
}

} // namespace
} // namespace velkaro
