// Archivo > Convertir carpeta a PDF: its dialog, the run in the background and its summary.
#include "common/cfdi40sample.h"
#include "common/fakes.h"
#include "common/openinvoice.h"
#include "shell/batchprogress.h"
#include "shell/folderconversion.h"
#include "shell/frmconvertir.h"
#include "shell/frmmdi.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Sample = Assets + QStringLiteral("/ejemplo-factura.xml");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Messages recorded together with what the conversion's progress window said at that moment.
class SnapshotMessages : public RecordingMessages {
public:
    // The hook runs before the base class records the message, so it sees the windows as they are
    // when the summary appears, and messages.shown does not yet hold that summary.
    void show(const QString& text, MsgIcon icon, const QString& caption) override {
        if (onShow)
            onShow();
        RecordingMessages::show(text, icon, caption);
    }
    // Left empty unless a test sets it; show checks it first, so a test that never sets it only
    // records.
    std::function<void()> onShow;
};

// The dialog on its own.
class ConversionDialog : public testing::Test {
protected:
    // Each call destroys the previous dialog and builds a new one. child() and the two box
    // accessors search whichever dialog was made last, so make must come before them.
    FrmConvertir& make(const QString& folder) {
        m_dialog = std::make_unique<FrmConvertir>(dialogs, messages, folder);
        return *m_dialog;
    }
    // Searches the dialog's descendants by objectName and type and returns null when none matches;
    // the tests dereference the result unchecked.
    template <class T> T* child(const char* name) {
        return m_dialog->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* folder() { return child<QLineEdit>("txtCarpeta"); }
    QLineEdit* output() { return child<QLineEdit>("txtSalida"); }
    // Types text into box as the user does, over what it held.
    static void type(QLineEdit* box, const QString& text) {
        // Clears the box by selecting everything and pressing Delete, then types key by key, so
        // the dialog reacts as it does to keyboard input rather than to setText. With empty text
        // only the clearing happens.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // Gives the tests a folder that really exists and a place to put a plain file; it is removed
    // with the fixture.
    QTemporaryDir m_dir;
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    // Declared last, so it is destroyed before the messages and dialogs objects passed to its
    // constructor.
    std::unique_ptr<FrmConvertir> m_dialog;
};

TEST_F(ConversionDialog, OutputFollowsTheInvoicesUntilTheUserNamesOne) {
    // The trailing slash is dropped from the folder box, and the output then derives from it:
    // "/facturas/2024/" becomes "/facturas/2024" and "/facturas/2024/PDF".
    FrmConvertir& d = make(QStringLiteral("/facturas/2024/"));
    EXPECT_EQ(d.objectName(), u"frmConvertir");
    EXPECT_EQ(d.windowTitle(), u"Convertir carpeta a PDF");
    EXPECT_EQ(folder()->text(), u"/facturas/2024");
    EXPECT_EQ(output()->text(), u"/facturas/2024/PDF");
    EXPECT_FALSE(child<QCheckBox>("chkSubcarpetas")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("chkReemplazar")->isChecked());
    EXPECT_EQ(child<QCheckBox>("chkSubcarpetas")->text().remove(u'&'), u"Incluir subcarpetas");
    EXPECT_EQ(child<QCheckBox>("chkReemplazar")->text().remove(u'&'),
              u"Reemplazar los PDF que ya existan");

    // The output has not been named by the user yet, so it follows: "/otras" gives "/otras/PDF".
    type(folder(), QStringLiteral("/otras"));
    EXPECT_EQ(output()->text(), u"/otras/PDF");
    // The scripted answer is what the folder chooser returns. The chooser starts from the folder
    // box's current text, here "/otras".
    dialogs.folderAnswer = QStringLiteral("/elegida");
    QTest::mouseClick(child<QPushButton>("cmdExaminar"), Qt::LeftButton);
    EXPECT_EQ(dialogs.lastFolderStart, u"/otras");
    EXPECT_EQ(folder()->text(), u"/elegida");
    EXPECT_EQ(output()->text(), u"/elegida/PDF");

    type(output(), QStringLiteral("/salida"));
    type(folder(), QStringLiteral("/mas"));
    EXPECT_EQ(output()->text(), u"/salida"); // the user's choice stays
    type(output(), QString());
    EXPECT_TRUE(output()->text().isEmpty()); // the user is about to type another
    type(folder(), QStringLiteral("/mas"));
    EXPECT_EQ(output()->text(), u"/mas/PDF"); // emptied, it follows again

    // Examinar of the output starts from the invoices' folder while the output is not made.
    dialogs.folderAnswer.reset();
    // With no scripted answer the chooser counts as cancelled.
    QTest::mouseClick(child<QPushButton>("cmdExaminarSalida"), Qt::LeftButton);
    EXPECT_EQ(dialogs.lastFolderStart, u"/mas");
    EXPECT_EQ(output()->text(), u"/mas/PDF"); // cancelled: unchanged
    // A folder chosen with Examinar counts as named by the user, so changing the invoices' folder
    // afterwards leaves it in place.
    dialogs.folderAnswer = m_dir.path();
    QTest::mouseClick(child<QPushButton>("cmdExaminarSalida"), Qt::LeftButton);
    type(folder(), QStringLiteral("/otra vez"));
    EXPECT_EQ(output()->text(), m_dir.path());
}

TEST_F(ConversionDialog, ConvertirNeedsAnExistingFolderAndAnOutput) {
    FrmConvertir& d = make(QString());
    auto* convertir = child<QPushButton>("cmdConvertir");
    EXPECT_TRUE(folder()->text().isEmpty());
    EXPECT_TRUE(output()->text().isEmpty());
    EXPECT_FALSE(convertir->isEnabled());

    // open() shows the dialog without blocking, so the test can keep typing and clicking.
    // isVisible and result are checked against it.
    d.open();
    const QString missing = m_dir.filePath(QStringLiteral("no-existe"));
    type(folder(), missing);
    // Convertir is enabled once the folder box has text, since the output follows it. Whether the
    // folder exists is checked only on the click.
    EXPECT_TRUE(convertir->isEnabled());
    QTest::mouseClick(convertir, Qt::LeftButton);
    // One message per failed press. The dialog stays open and its result stays Rejected.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("No existe la carpeta\n") + missing);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // An output folder no PDF can go into is said with the dialog and its paths still there.
    type(folder(), m_dir.path());
    EXPECT_EQ(output()->text(), m_dir.filePath(QStringLiteral("PDF")));
    // A plain file named "archivo" makes archivo/PDF a path whose parent is not a folder, which is
    // the second refusal.
    const QString archivo = m_dir.filePath(QStringLiteral("archivo"));
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    type(output(), archivo + QStringLiteral("/PDF"));
    QTest::mouseClick(convertir, Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              QStringLiteral("No se pueden guardar los PDF en\n%1/PDF\n%1 no "
                             "es una carpeta.")
                  .arg(archivo));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(output()->text(), archivo + QStringLiteral("/PDF"));
    EXPECT_EQ(folder()->text(), m_dir.path());

    // An output of only spaces counts as empty and disables Convertir.
    type(output(), QStringLiteral("  "));
    EXPECT_FALSE(convertir->isEnabled());
    // A relative output is resolved against the current directory when the request is made, as the
    // expectation on outputFolder shows.
    type(output(), QStringLiteral("salida"));
    child<QCheckBox>("chkSubcarpetas")->setChecked(true);
    QTest::mouseClick(convertir, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const ConversionRequest r = d.request();
    EXPECT_EQ(r.folder, m_dir.path());
    EXPECT_EQ(r.outputFolder, QDir::current().absoluteFilePath(QStringLiteral("salida")));
    EXPECT_TRUE(r.recursive);
    EXPECT_FALSE(r.replace);
}

// The window's summary with tenths of a second, the command line's progress with whole ones.
TEST(ConversionSummary, ElapsedTime) {
    // decimals 1 is the window's form and 0 the command line's. 59.94 gives "59.9 s", but 59.96
    // rounds to 60.0 and turns into "1 min 00 s". -1 gives "0.0 s". 3725 s is 1 h 2 min 5 s, shown
    // as "1 h 02 min" without its seconds. 90061 s stays "25 h 01 min".
    const struct {
        double seconds;
        int decimals;
        const char* text;
    } cases[] = {{0, 1, "0.0 s"},
                 {-1, 1, "0.0 s"},
                 {4.24, 1, "4.2 s"},
                 {59.94, 1, "59.9 s"},
                 {59.96, 1, "1 min 00 s"},
                 {185, 1, "3 min 05 s"},
                 {3599.4, 1, "59 min 59 s"},
                 {3725, 1, "1 h 02 min"},
                 {90061, 1, "25 h 01 min"},
                 {4.6, 0, "5 s"},
                 {59.4, 0, "59 s"},
                 {59.6, 0, "1 min 00 s"},
                 {185, 0, "3 min 05 s"}};
    // The seconds are streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.seconds, c.decimals), QLatin1String(c.text)) << c.seconds;
}

TEST(ConversionSummary, CountsEveryOutcomeAndNamesTheFirstProblems) {
    // The counts add up to done: 7+2+1+11+3 = 24. Fifteen problems are given, the first ten are
    // listed, and the text ends with "… y 5 más" (15 − 10).
    batch::Summary s;
    s.counts[int(batch::Outcome::Written)] = 7;
    s.counts[int(batch::Outcome::Exists)] = 2;
    s.counts[int(batch::Outcome::NotInvoice)] = 1;
    s.counts[int(batch::Outcome::Unreadable)] = 11;
    s.counts[int(batch::Outcome::WriteFailed)] = 3;
    s.done = 24;
    s.seconds = 2.5;
    QStringList problems;
    for (int i = 1; i <= 15; ++i)
        problems << QStringLiteral("f%1.xml: Error leyendo archivo").arg(i);
    const QString text = ConversionSummaryText(s, 24, problems);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Conversión terminada en 2.5 s.\n\n"
                                                  "PDF escritos: 7\n"
                                                  "Ya existían: 2\n"
                                                  "No son facturas: 1\n"
                                                  "No se pudieron leer: 11\n"
                                                  "No se pudieron escribir: 3\n\n"
                                                  "Archivos sin PDF:\n"
                                                  "f1.xml: Error leyendo archivo\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"f10.xml"));
    EXPECT_FALSE(text.contains(u"f11.xml"));
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("… y 5 más")));
    EXPECT_EQ(ConversionSummaryIcon(s), MsgIcon::Exclamation);

    // With no failures and no problems the icon is Information and no "Archivos sin PDF" section
    // is written.
    batch::Summary good;
    good.counts[int(batch::Outcome::Written)] = 3;
    good.counts[int(batch::Outcome::Exists)] = 1;
    good.done = 4;
    EXPECT_EQ(ConversionSummaryIcon(good), MsgIcon::Information);
    EXPECT_FALSE(ConversionSummaryText(good, 4, {}).contains(u"Archivos sin PDF"));

    // A cancelled summary reports done against the total: 4 of 40. seconds keeps its default,
    // hence "(0.0 s)".
    good.cancelled = true;
    EXPECT_TRUE(ConversionSummaryText(good, 40, {})
                    .startsWith(QString::fromUtf8(
                        "Conversión cancelada después de 4 de 40 facturas (0.0 s).")));
    EXPECT_TRUE(
        ConversionSummaryText(good, -1, {})
            .startsWith(QString::fromUtf8("Conversión cancelada después de 4 facturas (0.0 s).")));

    // A run stopped by its output folder shows only the message behind a fixed first line, with no
    // counts, and uses the Critical icon.
    batch::Summary stopped;
    stopped.stop = batch::Summary::Stop::OutputFolder;
    stopped.message = QStringLiteral("/solo-lectura/PDF: permiso denegado");
    EXPECT_EQ(ConversionSummaryText(stopped, -1, {}),
              u"No se pudo convertir la carpeta:\n/solo-lectura/PDF: permiso denegado");
    EXPECT_EQ(ConversionSummaryIcon(stopped), MsgIcon::Critical);
}

// The whole conversion from the main window's menu.
class FolderConversionRun : public testing::Test {
protected:
    void SetUp() override {
        // facturas/sub exists before any test writes files, so sub/c.xml can be written and found
        // with subfolders on.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("facturas/sub")));
        m_settings = std::make_unique<SettingsStore>(QStringLiteral("frmMDI"),
                                                     m_dir.filePath(QStringLiteral("s.ini")));
        // The program folder holds the layout a 3.2 page needs.
        ShellServices services{messages, dialogs, desktop, *m_settings, Assets};
        // The window is built from the fixture's members, and Assets is passed as the program
        // folder. qWaitForWindowExposed and processEvents let the window settle before the menu is
        // triggered.
        m_window = std::make_unique<FrmMdi>(state, services, QString());
        m_window->setPreview(&preview);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
    }

    // The invoices' folder, or a file in it.
    QString folder(const QString& name = QString()) const {
        // An empty name gives the invoices' folder itself. Names may carry subpaths such as
        // "sub/c.xml" or "PDF/a.pdf".
        const QString root = m_dir.filePath(QStringLiteral("facturas"));
        return name.isEmpty() ? root : root + u'/' + name;
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        // WriteOnly truncates, so writing an existing name replaces its contents.
        QFile f(folder(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Opens the dialog from the menu, fills it and presses Convertir.
    void startRun(bool subfolders, bool replace) {
        // The output box is left alone, so it follows the folder to facturas/PDF, the folder
        // outputs() reads. A non-null conversion() after the click means the run has started.
        m_window->findChild<QAction*>(QStringLiteral("mnuFileConvert"))->trigger();
        auto* dialog = m_window->findChild<FrmConvertir*>(QStringLiteral("frmConvertir"));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("txtCarpeta"))->setText(folder());
        dialog->findChild<QCheckBox*>(QStringLiteral("chkSubcarpetas"))->setChecked(subfolders);
        dialog->findChild<QCheckBox*>(QStringLiteral("chkReemplazar"))->setChecked(replace);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdConvertir")),
                          Qt::LeftButton);
        ASSERT_TRUE(m_window->conversion());
    }
    // Waits for the summary of the run and returns it.
    ShownMessage summary() {
        // Waits up to 120000 ms for the next message and expects exactly one. If none came it
        // returns an empty ShownMessage instead of calling back() on an empty list.
        const auto before = messages.shown.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() > before; }, 120000));
        EXPECT_EQ(messages.shown.size(), before + 1);
        return messages.shown.empty() ? ShownMessage{} : messages.shown.back();
    }
    // Every file under the output folder, by its path there.
    QStringList outputs() const {
        // Hidden files are included, so a leftover dot-named temporary would show. Paths are
        // relative to the output folder and sorted, so they can be compared with a fixed list.
        QStringList found;
        QDirIterator it(folder(QStringLiteral("PDF")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder(QStringLiteral("PDF"))).relativeFilePath(it.next());
        found.sort();
        return found;
    }
    // A PDF file written to its end.
    static void expectWholePdf(const QString& path) {
        // A file that starts with "%PDF-" and ends with "%%EOF", once trailing whitespace is
        // trimmed, was written to its end rather than cut short.
        const QByteArray bytes = readAll(path);
        EXPECT_TRUE(bytes.startsWith("%PDF-")) << path.toStdString();
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF")) << path.toStdString();
    }

    QTemporaryDir m_dir;
    AppState state;
    SnapshotMessages messages;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    FakePreview preview;
    std::unique_ptr<SettingsStore> m_settings;
    // Declared last and destroyed first, before the state, settings and services it was built
    // from.
    std::unique_ptr<FrmMdi> m_window;
};

// rota.xml is cut off mid-attribute and notas.txt is not an .xml, so it is never counted.
// sub/c.xml is skipped without subfolders. That leaves three inputs: "3 de 3".
TEST_F(FolderConversionRun, WritesTheInvoicesAndCountsTheRest) {
    const QByteArray sample = readAll(Sample);
    writeFile(QStringLiteral("a.xml"), sample);
    writeFile(QStringLiteral("b.xml"), bench::Invoice40(3));
    writeFile(QStringLiteral("rota.xml"), "<cfdi:Comprobante total=");
    writeFile(QStringLiteral("notas.txt"), "no es XML"); // not an input at all
    writeFile(QStringLiteral("sub/c.xml"), sample);

    // What the progress window says when the summary comes.
    QString progressAtEnd;
    // Reading lblCuenta when the summary is shown proves the progress window still exists at that
    // moment with its final count.
    messages.onShow = [&] {
        if (auto* label = m_window->findChild<QLabel*>(QStringLiteral("lblCuenta")))
            progressAtEnd = label->text();
    };

    startRun(false, false);
    auto* progress = m_window->findChild<FrmProgreso*>(QStringLiteral("frmProgreso"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("lblEstado"))->text(),
              QString::fromUtf8("Convirtiendo facturas…"));
    ShownMessage m = summary();
    EXPECT_EQ(progressAtEnd, u"3 de 3");
    EXPECT_TRUE(m.text.startsWith(u"Conversión terminada en ")) << m.text.toStdString();
    for (const char* line : {"PDF escritos: 2\n", "Ya existían: 0\n", "No se pudieron leer: 1\n",
                             "No se pudieron escribir: 0\n", "rota.xml: "})
        EXPECT_TRUE(m.text.contains(QString::fromUtf8(line))) << line << "\n"
                                                              << m.text.toStdString();
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    EXPECT_EQ(m.caption, u"Velkaro XML");
    // Every seal checked and counted: the sample's is of a SAT test certificate, the 4.0's
    // certificate is no certificate at all.
    const QString informe = folder(QStringLiteral("PDF/") + ConversionReportName);
    for (const QString& line : {QStringLiteral("Sellos válidos: 0\n"),
                                QStringLiteral("Certificados de pruebas del SAT: 1\n"),
                                QStringLiteral("Informe: ") + informe})
        EXPECT_TRUE(m.text.contains(line)) << line.toStdString() << "\n" << m.text.toStdString();
    // The report beside the PDF files: a row per input, with its seal.
    const QStringList filas = QString::fromUtf8(readAll(informe).mid(3))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(filas.size(), 4) << filas.join(u'\n').toStdString();
    EXPECT_EQ(filas[0], u"Archivo,Resultado,PDF,Sello,UUID,Motivo");
    EXPECT_GE(filas.indexOf(QRegularExpression(QStringLiteral(
                  "^a\\.xml,escrito,[^,]*a\\.pdf,certificado de pruebas,2865592D.*"))),
              1)
        << filas.join(u'\n').toStdString();
    EXPECT_GE(filas.indexOf(QRegularExpression(QStringLiteral("^rota\\.xml,ilegible,.*"))), 1);
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                                      ConversionReportName}));
    for (const QString& pdf : outputs())
        if (pdf.endsWith(u".pdf"))
            expectWholePdf(folder(QStringLiteral("PDF/") + pdf));
    // The run reports no conversion once the summary is up, but the object is deleted only after
    // events are processed.
    EXPECT_FALSE(m_window->conversion());
    QCoreApplication::processEvents(); // the finished run is deleted
    EXPECT_FALSE(m_window->findChild<FrmProgreso*>());

    // Again with the subfolders: what is there stays, the subfolder's invoice is added.
    startRun(true, false);
    // The second run includes sub. a.pdf and b.pdf already exist and replace is off, so they count
    // as existing (2) and only sub/c.pdf is written (1).
    m = summary();
    EXPECT_TRUE(m.text.contains(u"PDF escritos: 1\n")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromUtf8("Ya existían: 2\n"))) << m.text.toStdString();
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                                      ConversionReportName, QStringLiteral("sub/c.pdf")}));
    expectWholePdf(folder(QStringLiteral("PDF/sub/c.pdf")));

    // Replacing: every one written again.
    QFile::remove(folder(QStringLiteral("PDF/a.pdf")));
    writeFile(QStringLiteral("PDF/a.pdf"), "viejo");
    startRun(true, true);
    m = summary();
    EXPECT_TRUE(m.text.contains(u"PDF escritos: 3\n")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromUtf8("Ya existían: 0\n")));
    expectWholePdf(folder(QStringLiteral("PDF/a.pdf")));
}

TEST_F(FolderConversionRun, CancelledAtOnceLeavesOnlyWholeFilesAndAUsableWindow) {
    // Forty copies of one invoice give the run enough work to be cancelled before it ends.
    const QByteArray invoice = bench::Invoice40(40);
    constexpr int Inputs = 40;
    for (int i = 0; i < Inputs; ++i)
        writeFile(QStringLiteral("f%1.xml").arg(i, 2, 10, QLatin1Char('0')), invoice);

    startRun(false, false);
    QPointer<FrmProgreso> progress =
        m_window->findChild<FrmProgreso*>(QStringLiteral("frmProgreso"));
    ASSERT_TRUE(progress);
    // Cancelling does not close the window at once. The label changes, the button is disabled, and
    // the window stays until the run stops.
    QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancelar")),
                      Qt::LeftButton);
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("lblEstado"))->text(),
              QString::fromUtf8("Cancelando…"));
    EXPECT_FALSE(progress->findChild<QPushButton*>(QStringLiteral("cmdCancelar"))->isEnabled());
    EXPECT_TRUE(progress->isVisible()); // until the run has stopped

    const ShownMessage m = summary();
    EXPECT_TRUE(m.text.startsWith(u"Conversión cancelada después de ")) << m.text.toStdString();
    const QStringList written = outputs();
    // Fewer than 40 outputs remain, each a whole .pdf with no dot-named temporary beside it, and
    // the summary's count equals what is on disk.
    EXPECT_LT(written.size(), Inputs);
    for (const QString& name : written) {
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString(); // no temporary file left
        EXPECT_TRUE(name.endsWith(u".pdf")) << name.toStdString();
        expectWholePdf(folder(QStringLiteral("PDF/") + name));
    }
    EXPECT_TRUE(m.text.contains(QStringLiteral("PDF escritos: %1\n").arg(written.size())))
        << m.text.toStdString();

    // The window goes on as before: an invoice opens, and another conversion can start.
    EXPECT_FALSE(m_window->conversion());
    // Opening goes through the file box and openAction, as from the window, and reaches the
    // preview exactly once.
    m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(Sample);
    m_window->openAction();
    EXPECT_EQ(preview.shows, 1);
    EXPECT_EQ(test::FacturaOf(state.invoice).Folio, u"1042");
    // replace is on, so all 40 are written whatever the cancelled run left behind.
    startRun(false, true);
    EXPECT_TRUE(summary().text.contains(QStringLiteral("PDF escritos: %1\n").arg(Inputs)));
}

TEST_F(FolderConversionRun, ClosingTheWindowStopsTheRun) {
    const QByteArray invoice = bench::Invoice40(40);
    for (int i = 0; i < 40; ++i)
        writeFile(QStringLiteral("f%1.xml").arg(i), invoice);
    startRun(false, false);
    // Closing the window ends the run at once. After events are processed no summary is shown, and
    // any output left is a whole PDF.
    m_window->close();
    EXPECT_FALSE(m_window->conversion());
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown.empty()); // no summary after the window has gone
    for (const QString& name : outputs()) {
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
        expectWholePdf(folder(QStringLiteral("PDF/") + name));
    }
}

} // namespace
