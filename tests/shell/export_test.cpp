// Archivo > Exportar a PDF and Exportar imagen, on the document the real preview window shows.
#include "common/cfdi40sample.h"
#include "common/fakes.h"
#include "export/pageexport.h"
#include "preview/previewwindow.h"
#include "shell/exports.h"
#include "shell/frmmdi.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Sample = Assets + QStringLiteral("/ejemplo-factura.xml");
const QString SampleUuid = QStringLiteral("2865592D-4284-4295-9EB9-13F8DAC85B7C");

// The output of a program, or nothing when it is not installed.
std::optional<QString> runTool(const QString& program, const QStringList& args, int* status) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

class Export : public testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<SettingsStore>(QStringLiteral("frmMDI"),
                                                     m_dir.filePath(QStringLiteral("s.ini")));
        ShellServices services{messages, dialogs, desktop, *m_settings, Assets};
        services.document = [this]() -> const Documento* {
            if (replacement)
                return replacement;
            return m_preview->form() ? &m_preview->form()->documento() : nullptr;
        };
        m_window = std::make_unique<FrmMdi>(state, services, QString());
        m_preview = std::make_unique<PreviewWindow>(
            *m_window, PreviewContext{state.invoice, state.layout, messages, Assets});
        m_window->setPreview(m_preview.get());
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(1000, 760);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
    }

    // Opens path: typed into the path box, and chosen in the dialog, which the Open action
    // shows when a preview was open (closing it puts the prompt back in the box).
    void open(const QString& path) {
        m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(path);
        dialogs.answer = path;
        m_window->openAction();
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_preview->isLoaded()) << path.toStdString();
    }
    QAction* action(const char* name) const {
        return m_window->findChild<QAction*>(QLatin1String(name));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // What the temporary folder holds, hidden files included, but for the settings.
    QStringList files() const {
        QStringList names =
            QDir(m_dir.path())
                .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name);
        names.removeAll(QStringLiteral("s.ini"));
        return names;
    }
    const Documento& shown() const { return m_preview->form()->documento(); }

    QTemporaryDir m_dir;
    AppState state;
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    const Documento* replacement = nullptr; // a document given in place of the preview's
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FrmMdi> m_window;
    std::unique_ptr<PreviewWindow> m_preview;
};

TEST_F(Export, MenuEntriesSitAfterImprimirAndFollowTheOpenInvoice) {
    const auto* file = m_window->findChild<QMenu*>(QStringLiteral("mnuFile"));
    QStringList order;
    for (const QAction* a : file->actions())
        order << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(
        order.join(u' '),
        u"mnuFileOpen mnuFileOpenFolder mnuRecent mnuFileClose - mnuFilePrint - mnuFileExportPdf "
        u"mnuFileExportPng mnuFileConvert - mnuExit");
    EXPECT_EQ(action("mnuFileExportPdf")->text(), QString::fromUtf8("&Exportar a PDF…"));
    EXPECT_EQ(action("mnuFileExportPng")->text(), QString::fromUtf8("Exportar i&magen…"));

    const auto exportsEnabled = [this] {
        const bool pdf = action("mnuFileExportPdf")->isEnabled();
        EXPECT_EQ(action("mnuFileExportPng")->isEnabled(), pdf);
        EXPECT_EQ(action("mnuFilePrint")->isEnabled(), pdf); // exactly as Imprimir
        return pdf;
    };
    EXPECT_FALSE(exportsEnabled());
    // A folder is converted from its files: no invoice need be open.
    EXPECT_TRUE(action("mnuFileConvert")->isEnabled());
    // Even triggered by program, an export with nothing open asks nothing.
    action("mnuFileExportPdf")->trigger();
    action("mnuFileExportPng")->trigger();
    EXPECT_EQ(dialogs.saveCalls, 0);

    open(Sample);
    EXPECT_TRUE(exportsEnabled());
    action("mnuFileClose")->trigger();
    EXPECT_FALSE(exportsEnabled());
    open(Sample);
    dialogs.answer = writeFile(QStringLiteral("rota.xml"), "<cfdi:Comprobante");
    messages.shown.clear();
    m_window->openAction(); // closes the preview, then cannot read the file
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Error leyendo archivo");
    EXPECT_FALSE(exportsEnabled());
    dialogs.saveAnswer = path(QStringLiteral("rota.pdf"));
    action("mnuFileExportPdf")->trigger(); // the invoice before is not exported either
    EXPECT_EQ(dialogs.saveCalls, 0);
}

TEST_F(Export, PdfOfTheSampleIsTheInvoice) {
    open(Sample);
    dialogs.saveAnswer = path(QStringLiteral("factura.pdf"));
    // The path box is only a text box: the export follows the invoice shown, not its edits.
    m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(QStringLiteral("otra"));
    action("mnuFileExportPdf")->trigger();
    EXPECT_EQ(dialogs.lastSavePath, Assets + QStringLiteral("/ejemplo-factura.pdf"));
    EXPECT_EQ(dialogs.lastSaveFilter, u"PDF (*.pdf)");
    // What was written is told.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Se guardó el archivo\n") + path(QStringLiteral("factura.pdf")));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(files(), QStringList{QStringLiteral("factura.pdf")});

    QFile pdf(path(QStringLiteral("factura.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    int status = 0;
    if (const auto check =
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf.fileName()}, &status)) {
        EXPECT_EQ(status, 0) << check->toStdString();
    }
    const auto text =
        runTool(QStringLiteral("pdftotext"), {pdf.fileName(), QStringLiteral("-")}, &status);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text->contains(SampleUuid));
    EXPECT_TRUE(text->contains(QStringLiteral("$8,136.07")));
}

TEST_F(Export, CancelledSaveDialogWritesNothing) {
    open(Sample);
    action("mnuFileExportPdf")->trigger();
    action("mnuFileExportPng")->trigger();
    EXPECT_EQ(dialogs.saveCalls, 2);
    EXPECT_EQ(dialogs.lastSavePath, Assets + QStringLiteral("/ejemplo-factura.png"));
    EXPECT_EQ(dialogs.lastSaveFilter, u"Imagen PNG (*.png)");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(Export, UnwritableTargetIsToldAndLeavesNothing) {
    // The invoice is opened from the temporary folder, so it can be chosen as a target too.
    QFile::copy(Sample, path(QStringLiteral("factura.xml")));
    const QByteArray invoice = [&] {
        QFile f(Sample);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    open(path(QStringLiteral("factura.xml")));
    QDir(m_dir.path()).mkdir(QStringLiteral("carpeta.pdf"));
    writeFile(QStringLiteral("archivo"), "no es carpeta");
    const QStringList before = files();
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"missing_folder", path(QStringLiteral("no-existe/factura.pdf"))},
        {"target_is_a_folder", path(QStringLiteral("carpeta.pdf"))},
        {"parent_is_a_file", path(QStringLiteral("archivo/factura.pdf"))},
        {"the_invoice_itself", path(QStringLiteral("factura.xml"))},
    };
    for (const char* menu : {"mnuFileExportPdf", "mnuFileExportPng"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(menu) + " " + c.name);
            messages.shown.clear();
            dialogs.saveAnswer = c.target;
            action(menu)->trigger();
            ASSERT_EQ(messages.shown.size(), 1u);
            const ShownMessage& m = messages.shown[0];
            EXPECT_TRUE(
                m.text.startsWith(QStringLiteral("No se pudo escribir el archivo\n") + c.target))
                << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(u"Motivo: ")) << m.text.toStdString();
            EXPECT_EQ(m.icon, MsgIcon::Critical);
            EXPECT_EQ(m.caption, u"Velkaro XML");
            EXPECT_EQ(files(), before);
        }
    }
    EXPECT_TRUE(QDir(path(QStringLiteral("carpeta.pdf"))).isEmpty());
    QFile f(path(QStringLiteral("factura.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), invoice);
}

TEST_F(Export, ExistingFileIsReplaced) {
    open(Sample);
    const QString target = writeFile(QStringLiteral("factura.pdf"), "viejo");
    dialogs.saveAnswer = target;
    action("mnuFileExportPdf")->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Se guardó el archivo\n") + target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_EQ(files(), QStringList{QStringLiteral("factura.pdf")});
}

TEST_F(Export, ImagesOnePerPage) {
    const struct {
        const char* name;
        QString invoice;
    } cases[] = {
        {"one_page_3.2", Sample},
        {"long_4.0", writeFile(QStringLiteral("larga.xml"), bench::Invoice40(60))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).mkdir(QLatin1String(c.name));
        const QString target = path(QLatin1String(c.name) + QStringLiteral("/pagina.png"));
        open(c.invoice);
        const int pages = shown().pageCount();
        dialogs.saveAnswer = target;
        messages.shown.clear();
        action("mnuFileExportPng")->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        const QString folder = path(QLatin1String(c.name)) + u'/';
        EXPECT_EQ(messages.shown[0].text,
                  pages == 1
                      ? QStringLiteral("Se guardó el archivo\n") + target
                      : QStringLiteral("Se guardaron %1 imágenes, una por página:\n%2\n…\n%3")
                            .arg(pages)
                            .arg(folder + QStringLiteral("pagina-1.png"),
                                 folder + QStringLiteral("pagina-%1.png").arg(pages)));
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
        QStringList expected;
        if (pages == 1) {
            expected << QStringLiteral("pagina.png");
        } else {
            for (int i = 1; i <= pages; ++i)
                expected << QStringLiteral("pagina-%1.png").arg(i);
        }
        QStringList written =
            QDir(path(QLatin1String(c.name))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        written.sort();
        expected.sort();
        EXPECT_EQ(written, expected);
        for (int i = 0; i < pages; ++i) {
            const QImage image(path(QLatin1String(c.name) + u'/' + expected[i]));
            EXPECT_EQ(image.size(), QSize(1232, 1610)) << i; // 150 dpi
        }
    }
    // The long invoice has to be long enough to show the naming of several pages.
    EXPECT_GE(shown().pageCount(), 3);
    // The same page from the file and from the preview's document.
    const QImage first(path(QStringLiteral("long_4.0/pagina-1.png")));
    EXPECT_EQ(first.convertToFormat(QImage::Format_RGB32),
              RenderPageImage(shown().page(0), 150).convertToFormat(QImage::Format_RGB32));
}

TEST_F(Export, ImagesPastThePixelBudgetAreRefusedBeforeAsking) {
    open(Sample);
    // Empty pages are enough: the budget counts pages, not what is on them.
    Documento tooLong;
    const int pages = 101; // 1232 × 1610 pixels each: 200.3 millions
    ASSERT_EQ(PageImagePixels(ImageExportDpi), 1232 * 1610);
    for (int i = 0; i < pages; ++i)
        tooLong.addPage(11827, 15456);
    replacement = &tooLong;
    dialogs.saveAnswer = path(QStringLiteral("pagina.png"));
    action("mnuFileExportPng")->trigger();
    EXPECT_EQ(dialogs.saveCalls, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QString::fromUtf8("Las imágenes de este documento sumarían 201 millones de píxeles "
                          "(101 páginas a 150 ppp) y el máximo es 200 millones")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(ExportImages(tooLong, path(QStringLiteral("pagina.png")), Sample),
              messages.shown[0].text);
    EXPECT_TRUE(files().isEmpty());

    // One page fewer is within it.
    Documento longest;
    for (int i = 0; i < pages - 1; ++i)
        longest.addPage(11827, 15456);
    EXPECT_TRUE(ImageExportRefusal(longest, ImageExportDpi).isEmpty());
}

TEST(ExportPath, ProposedBesideTheInvoice) {
    const struct {
        const char* invoice;
        const char* proposed;
    } cases[] = {
        {"/facturas/2024/F-1042.xml", "/facturas/2024/F-1042.pdf"},
        {"/facturas/FACTURA.XML", "/facturas/FACTURA.pdf"},
        {"/facturas/a.b.xml", "/facturas/a.b.pdf"},
        {"/facturas/sin extension", "/facturas/sin extension.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedExportPath(QString::fromUtf8(c.invoice), QStringLiteral("pdf")),
                  QString::fromUtf8(c.proposed))
            << c.invoice;
}

} // namespace
