// The print dialog: printers, copies, keys, and real print jobs on the test CUPS queues.
#include "cfdi/cfdireader.h"
#include "common/fakes.h"
#include "common/threepages.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "page/pagesize.h"
#include "preview/printdialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QStringList TestQueues = {QStringLiteral("VelkaroPDF1"), QStringLiteral("VelkaroPDF2")};

// The sample's one-page document, as the preview renders it.
const Documento& sampleDocument() {
    static Documento doc;
    static const bool rendered = [] {
        Factura f;
        ClearFactura(f);
        ReadFactura(Assets + QStringLiteral("/ejemplo-factura.xml"), f);
        doc = RenderDocument(f, RenderOptions{Assets, PageLocale()}).document;
        return true;
    }();
    Q_UNUSED(rendered);
    return doc;
}

struct PrintCall {
    QString printer, title;
    int copies;
    const Documento* doc;
};

class PrintDialogTest : public testing::Test {
protected:
    // A dialog over two fake printers, the second the default; printing is recorded.
    std::unique_ptr<PrintDialog> make(const Documento* doc = &sampleDocument()) {
        PrintServices s{messages, current};
        s.printers = [this] { return printers; };
        s.defaultPrinter = [this] { return defaultPrinter; };
        s.printerSetup = [this](const QString& name) { setups << name; };
        s.print = [this](const Documento& doc, const QString& printer, const QString& title,
                         int copies) {
            calls.push_back({printer, title, copies, &doc});
            return outcome ? *outcome : PrintOutcome{copies, QString()};
        };
        return std::make_unique<PrintDialog>(doc, QStringLiteral("ejemplo-factura.xml"), s);
    }
    template <class T> static T* child(QWidget& w, const char* name) {
        return w.findChild<T*>(QLatin1String(name));
    }
    static QPushButton* cmd(QWidget& w, int index) {
        for (auto* b : w.findChildren<QPushButton*>(QStringLiteral("cmd")))
            if (b->property("Index").toInt() == index)
                return b;
        return nullptr;
    }

    RecordingMessages messages;
    CurrentPrinter current;
    QStringList printers = {QStringLiteral("Oficina"), QStringLiteral("Recepcion")};
    QString defaultPrinter = QStringLiteral("Recepcion");
    QStringList setups;
    std::vector<PrintCall> calls;
    std::optional<PrintOutcome> outcome; // what printing returns; unset: every copy went
};

TEST_F(PrintDialogTest, OpensOnTheDefaultPrinterAndRemembersThePickedOne) {
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    EXPECT_EQ(dlg->windowTitle(), u"Imprimir Factura");
    auto* list = child<QListWidget>(*dlg, "lstPrinter");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem()->text(), u"Recepcion");
    EXPECT_EQ(child<QLabel>(*dlg, "lblPrinter")->text(), u"Recepcion");
    EXPECT_FALSE(list->item(0)->icon().isNull());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(child<QLabel>(*dlg, "lblPrinter")->text(), u"Oficina");
    EXPECT_EQ(current.picked, u"Oficina");

    auto again = make();
    ASSERT_TRUE(again->load());
    EXPECT_EQ(child<QListWidget>(*again, "lstPrinter")->currentItem()->text(), u"Oficina");
}

TEST_F(PrintDialogTest, EnterPrintsAndEscapeCancels) {
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(calls.empty());

    auto dlg2 = make();
    ASSERT_TRUE(dlg2->load());
    dlg2->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg2.get()));
    QTest::keyClick(dlg2.get(), Qt::Key_Return);
    EXPECT_EQ(dlg2->result(), QDialog::Accepted);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].printer, u"Recepcion");
    EXPECT_EQ(calls[0].copies, 1);
    EXPECT_EQ(calls[0].title, u"ejemplo-factura.xml");
    EXPECT_EQ(calls[0].doc, &sampleDocument()); // the whole document, every page
}

TEST_F(PrintDialogTest, CopiesRoundHalfToEven) {
    const struct {
        const char* typed;
        int printed; // -1: nothing printed
        bool closes;
    } cases[] = {{"2.5", 2, true}, {"3.5", 4, true},   {"5000", 5000, true}, {"0", -1, true},
                 {"-3", -1, true}, {"dos", -1, false}, {"40000", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        calls.clear();
        messages.shown.clear();
        auto dlg = make();
        ASSERT_TRUE(dlg->load());
        dlg->show();
        auto* text = child<QLineEdit>(*dlg, "txtCopies");
        text->setText(QString::fromUtf8(c.typed));
        cmd(*dlg, 0)->click();
        if (c.printed < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].copies, c.printed);
        }
        EXPECT_EQ(dlg->isVisible(), !c.closes);
        EXPECT_EQ(messages.shown.empty(), c.closes);
    }
}

TEST_F(PrintDialogTest, TheBarAndTheTextFollowEachOther) {
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* bar = child<QScrollBar>(*dlg, "VScroll1");
    auto* text = child<QLineEdit>(*dlg, "txtCopies");
    EXPECT_EQ(text->text(), u"1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3)); // the up arrow
    EXPECT_EQ(text->text(), u"2");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(text->text(), u"1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(text->text(), u"1"); // not below one copy
    text->setText(QStringLiteral("7"));
    const int atSeven = bar->value();
    text->setText(QStringLiteral("5000")); // outside the bar: it stays, the text too
    EXPECT_EQ(bar->value(), atSeven);
    EXPECT_EQ(text->text(), u"5000");
}

TEST_F(PrintDialogTest, DoubleClickRunsThePrinterSetupThenFollowsTheDefault) {
    current.picked = QStringLiteral("Oficina");
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* list = child<QListWidget>(*dlg, "lstPrinter");
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(setups, QStringList{QStringLiteral("Oficina")});
    EXPECT_EQ(list->currentItem()->text(), u"Recepcion");
    EXPECT_EQ(child<QLabel>(*dlg, "lblPrinter")->text(), u"Recepcion");
}

TEST_F(PrintDialogTest, NothingToPrintOrNoPrinter) {
    auto none = make(nullptr);
    EXPECT_FALSE(none->load());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Primero debe abrir un Archivo");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[0].caption, u"Imprimir");

    const Documento empty;
    auto noPages = make(&empty);
    EXPECT_FALSE(noPages->load());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, u"Primero debe abrir un Archivo");

    printers.clear();
    auto noPrinter = make();
    EXPECT_FALSE(noPrinter->load());
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_TRUE(messages.shown[2].text.contains(u"No hay ninguna impresora"));
}

TEST_F(PrintDialogTest, TellsHowManyCopiesWentAndWhichWait) {
    const struct {
        int copies;
        PrintOutcome outcome;
        MsgIcon icon; // None: no message
        QStringList says;
    } cases[] = {
        {2,
         {0, QStringLiteral("Falla."), 0},
         MsgIcon::Critical,
         {QStringLiteral("No se imprimió ninguna de las 2 copias. Falla.")}},
        {1,
         {0, QStringLiteral("Falla."), 0},
         MsgIcon::Critical,
         {QStringLiteral("No se imprimió la factura. Falla.")}},
        {3,
         {1, QStringLiteral("Falla."), 0},
         MsgIcon::Critical,
         {QStringLiteral("Se imprimieron 1 de 3 copias. Falla.")}},
        {2,
         {2, QString(), 2},
         MsgIcon::Exclamation,
         {QStringLiteral("«Recepcion» está en pausa"),
          QStringLiteral("2 copias quedaron en espera")}},
        {1, {1, QString(), 1}, MsgIcon::Exclamation, {QStringLiteral("1 copia quedó en espera")}},
        {3,
         {2, QStringLiteral("Falla."), 1},
         MsgIcon::Critical,
         {QStringLiteral("Se imprimieron 2 de 3 copias. Falla. "),
          QStringLiteral("1 copia quedó en espera")}},
        {2, {2, QString(), 0}, MsgIcon::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.join(u'|').toStdString());
        messages.shown.clear();
        outcome = c.outcome;
        auto dlg = make();
        ASSERT_TRUE(dlg->load());
        child<QLineEdit>(*dlg, "txtCopies")->setText(QString::number(c.copies));
        cmd(*dlg, 0)->click();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        if (c.icon == MsgIcon::None) {
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, c.icon);
        for (const QString& part : c.says)
            EXPECT_TRUE(messages.shown[0].text.contains(part))
                << messages.shown[0].text.toStdString();
    }
}

// Real printing: the queues that the test script creates on the local CUPS server.
class RealPrinting : public testing::Test {
protected:
    void SetUp() override { requireQueues(TestQueues); }
    void requireQueues(const QStringList& queues) {
        const QStringList installed = InstalledPrinters();
        for (const QString& q : queues) {
            if (!installed.contains(q)) {
                if (qEnvironmentVariableIsSet("VELKARO_REQUIRE_CUPS"))
                    FAIL() << "the test printer " << q.toStdString() << " is not installed";
                GTEST_SKIP() << "no test printers (scripts/cups-test-queues start)";
            }
        }
    }
    void TearDown() override {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            admin(it->first, it->second);
        for (const QString& path : m_written)
            QFile::remove(path);
    }

    // Runs a CUPS command (cupsreject, cupsenable, ...), which is to succeed.
    static void admin(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0)
            << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    }
    // Runs program on queue now, and undo when the test ends, however it ends; the last
    // change is undone first.
    void change(const QString& program, const QString& queue, const QString& undo) {
        m_restore.push_back({undo, {queue}});
        admin(program, {queue});
    }
    // Every job the queue holds or held, of any user.
    static QStringList jobIds(const QString& queue) {
        const QString list =
            run(QStringLiteral("lpstat"),
                {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue});
        QStringList ids;
        auto it = QRegularExpression(u'^' + QRegularExpression::escape(queue) +
                                         QStringLiteral("-(\\d+) "),
                                     QRegularExpression::MultilineOption)
                      .globalMatch(list);
        while (it.hasNext())
            ids << it.next().captured(1);
        return ids;
    }

    // cups-pdf writes a job to PDF/ in the home folder of the job's owner, as the system
    // knows it (whatever HOME says).
    static QString outputFolder() {
        const passwd* user = getpwuid(getuid());
        return QString::fromLocal8Bit(user ? user->pw_dir : qgetenv("HOME").constData()) +
               QStringLiteral("/PDF");
    }
    static QStringList outputFiles() {
        return QDir(outputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    // A dialog that prints doc, its printer list loaded. Its jobs carry a title of this test
    // alone, so that jobs printed meanwhile by other tests are told apart.
    std::unique_ptr<PrintDialog> makeDialog(const Documento& doc) {
        auto dlg = std::make_unique<PrintDialog>(&doc, m_title, PrintServices{messages, current});
        EXPECT_TRUE(dlg->load());
        return dlg;
    }

    // Picks queue in the dialog and accepts it for copies.
    static void printOn(PrintDialog& dlg, const QString& queue, int copies) {
        auto* list = dlg.findChild<QListWidget*>(QStringLiteral("lstPrinter"));
        const auto items = list->findItems(queue, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items[0]);
        dlg.lstPrinterClick();
        dlg.findChild<QLineEdit*>(QStringLiteral("txtCopies"))->setText(QString::number(copies));
        dlg.cmdClick(0);
    }

    // Accepts the dialog for copies on the first test queue; the files cups-pdf writes for
    // the jobs.
    QStringList printOnTheFirstQueue(PrintDialog& dlg, int copies) {
        const QStringList before = outputFiles();
        printOn(dlg, TestQueues[0], copies);
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
        return awaitOutput(before, copies);
    }
    // The files of this test's jobs that cups-pdf writes beside before, once there are copies
    // of them (or after 30 s).
    QStringList awaitOutput(const QStringList& before, int copies) {
        QStringList fresh;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            fresh.clear();
            for (const QString& f : outputFiles())
                if (!before.contains(f) && f.contains(m_title))
                    fresh << outputFolder() + u'/' + f;
            if (fresh.size() >= copies)
                break;
            QTest::qWait(200);
        }
        QTest::qWait(300); // let cups-pdf finish writing
        m_written << fresh;
        return fresh;
    }

    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int pageCount(const QString& pdf) {
        const auto match = QRegularExpression(QStringLiteral("Pages: +(\\d+)\\n"))
                               .match(run(QStringLiteral("pdfinfo"), {pdf}));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // One printed sheet (page from 1) as an image at 40 dots per inch.
    static QImage sheet(const QString& pdf, int page) {
        // Of this process alone: tests running beside it read their own sheets.
        const QString png = QDir::temp().filePath(
            QStringLiteral("velkaro-copia-%1").arg(QCoreApplication::applicationPid()));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), pdf, png});
        const QImage image(png + QStringLiteral(".png"));
        QFile::remove(png + QStringLiteral(".png"));
        return image;
    }

    RecordingMessages messages;
    CurrentPrinter current;
    QStringList m_written;
    std::vector<std::pair<QString, QStringList>> m_restore; // commands for TearDown
    const QString m_title =
        QStringLiteral("prueba-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(RealPrinting, TwoCopiesAreTwoJobsOfOnePageEach) {
    auto dlg = makeDialog(sampleDocument());
    auto* list = dlg->findChild<QListWidget*>(QStringLiteral("lstPrinter"));
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lblPrinter"))->text(), TestQueues[1]);
    EXPECT_EQ(list->currentItem()->text(), TestQueues[1]);

    const QStringList jobs = printOnTheFirstQueue(*dlg, 2);
    ASSERT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    EXPECT_NE(jobs[0], jobs[1]);
    for (const QString& path : jobs) {
        EXPECT_TRUE(QFileInfo(path).fileName().contains(QLatin1String("job_")))
            << path.toStdString();
        EXPECT_EQ(pageCount(path), 1);
        // The printed sheet shows the page: the red folio, the blue frames and much text.
        const QImage page = sheet(path, 1);
        ASSERT_FALSE(page.isNull());
        int red = 0, blue = 0, dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 70 && c.blue() < 70;
                blue += c.blue() > 90 && c.red() < 60 && c.green() < 90;
                dark += qGray(c.rgb()) < 100;
            }
        EXPECT_GT(red, 5);
        EXPECT_GT(blue, 200);
        EXPECT_GT(dark, 1000);
    }

    auto again = makeDialog(sampleDocument());
    EXPECT_EQ(again->findChild<QListWidget*>(QStringLiteral("lstPrinter"))->currentItem()->text(),
              TestQueues[0]);
}

TEST_F(RealPrinting, EachCopyOfSeveralPagesIsOneJobWithEveryPageInOrder) {
    const Documento doc = ThreePages();
    auto dlg = makeDialog(doc);
    const QStringList jobs = printOnTheFirstQueue(*dlg, 2);
    ASSERT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    for (const QString& path : jobs) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(pageCount(path), 3);
        for (int i = 0; i < 3; ++i) {
            // Each sheet holds its own page: the black band at that page's height, printed
            // at half the page's units from the top of the printable area.
            const QImage page = sheet(path, i + 1);
            ASSERT_FALSE(page.isNull());
            const double pixelsPerUnit = 40.0 / 1440 / ZoomFactor;
            const QRectF band = ThreePagesBand(i);
            const int x = qRound(band.center().x() * pixelsPerUnit);
            int top = -1, bottom = -1;
            for (int y = 0; y < page.height(); ++y)
                if (qGray(page.pixel(x, y)) < 60) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            EXPECT_NEAR(bottom - top + 1, band.height() * pixelsPerUnit, 3) << "page " << i + 1;
            // The printable area starts a little inside the sheet: no more than half an inch.
            EXPECT_GE(top, qRound(band.top() * pixelsPerUnit)) << "page " << i + 1;
            EXPECT_LE(top, qRound(band.top() * pixelsPerUnit) + 20) << "page " << i + 1;
        }
    }
}

// Queues that refuse or fail jobs. Each test changes only a queue of its own, so that tests
// running beside it print as usual, and puts it back as it was.
class TroubledQueue : public RealPrinting {
protected:
    void SetUp() override {
        requireQueues({RejectingQueue, PausedQueue, UnansweredQueue, FailingFilterQueue});
    }
    const QString RejectingQueue = QStringLiteral("VelkaroPDF3");
    const QString PausedQueue = QStringLiteral("VelkaroPDF4");
    const QString UnansweredQueue = QStringLiteral("VelkaroSinRespuesta");
    const QString FailingFilterQueue = QStringLiteral("VelkaroFalloFiltro");
};

TEST_F(TroubledQueue, AQueueThatRejectsJobsGetsNoCopy) {
    change(QStringLiteral("cupsreject"), RejectingQueue, QStringLiteral("cupsaccept"));
    const QStringList jobsBefore = jobIds(RejectingQueue);
    const QStringList filesBefore = outputFiles();
    auto dlg = makeDialog(sampleDocument());
    printOn(*dlg, RejectingQueue, 2);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[0].text,
              u"No se imprimió ninguna de las 2 copias. La impresora «VelkaroPDF3» no está "
              u"aceptando trabajos.");
    EXPECT_EQ(jobIds(RejectingQueue), jobsBefore);
    for (const QString& f : outputFiles())
        EXPECT_TRUE(filesBefore.contains(f) || !f.contains(m_title)) << f.toStdString();
}

TEST_F(TroubledQueue, APausedQueueHoldsTheCopiesUntilItIsResumed) {
    change(QStringLiteral("cupsdisable"), PausedQueue, QStringLiteral("cupsenable"));
    // Copies left waiting are dropped before the queue is resumed.
    m_restore.push_back({QStringLiteral("cancel"), {QStringLiteral("-a"), PausedQueue}});
    const QStringList filesBefore = outputFiles();
    auto dlg = makeDialog(sampleDocument());
    printOn(*dlg, PausedQueue, 2);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].text,
              u"La impresora «VelkaroPDF4» está en pausa: 2 copias quedaron en espera y se "
              u"imprimirán cuando se reanude la impresora.");
    const QString waiting = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), PausedQueue});
    EXPECT_EQ(waiting.count(PausedQueue + u'-'), 2) << waiting.toStdString();

    admin(QStringLiteral("cupsenable"), {PausedQueue});
    const QStringList jobs = awaitOutput(filesBefore, 2);
    EXPECT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    for (const QString& path : jobs)
        EXPECT_EQ(pageCount(path), 1) << path.toStdString();
}

TEST_F(TroubledQueue, JobsThePrinterFailsAreNotCountedAsPrinted) {
    const struct {
        QString queue, says;
    } cases[] = {
        {UnansweredQueue, QStringLiteral("La impresora «VelkaroSinRespuesta» interrumpió la "
                                         "copia 1 por un error.")},
        {FailingFilterQueue,
         QStringLiteral("La impresora «VelkaroFalloFiltro» detuvo la copia 1 por un error.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        messages.shown.clear();
        const QStringList jobsBefore = jobIds(c.queue);
        auto dlg = makeDialog(sampleDocument());
        printOn(*dlg, c.queue, 2);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("No se imprimió ninguna de las 2 copias. ") + c.says);
        QStringList fresh = jobIds(c.queue);
        for (const QString& id : jobsBefore)
            fresh.removeOne(id);
        EXPECT_EQ(fresh.size(), 1); // the second copy is not sent
        // cups-pdf still writes a file of what the failing filter left, an empty page.
        for (const QString& id : fresh)
            for (const QString& f : outputFiles())
                if (f.endsWith(QStringLiteral("job_%1.pdf").arg(id)))
                    m_written << outputFolder() + u'/' + f;
    }
}

} // namespace
