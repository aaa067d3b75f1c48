// The print dialog: printers, copies, keys, and real print jobs on the test CUPS queues.
#include "cfdi/cfdireader.h"
#include "cfdi/invoicefile.h"
#include "common/cfdi40sample.h"
#include "common/fakes.h"
#include "common/threepages.h"
#include "compose/estilo.h"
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
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace velkaro;
using namespace velkaro::test;

namespace {

// Tests the print dialog in two layers. With fakes, a PrintServices whose callbacks read fixture
// fields and record each print request lets the tests check printer choice, copies parsing, page
// ranges and confirmation messages without printing anything. Against the CUPS test queues, the
// dialog prints through cups-pdf, and the PDFs it writes are inspected with pdfinfo and pdftoppm.
// RealPrinting skips, or fails under VELKARO_REQUIRE_CUPS, when its queues are missing; it undoes
// queue changes in reverse order and deletes the PDFs it collected. Jobs are told apart by a title
// made of the process id and the test name.
const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
// The default printer is expected to be the second queue, and printOnTheFirstQueue prints on the
// first, so the tests can tell a picked printer from the default.
const QStringList TestQueues = {QStringLiteral("VelkaroPDF1"), QStringLiteral("VelkaroPDF2")};

// The sample's one-page document, as the preview renders it.
const Documento& sampleDocument() {
    // Both statics are function-local, so the invoice is read and rendered once per process. Every
    // call returns the same object, which lets tests compare its address with the one the fake
    // print service recorded.
    static Documento doc;
    // The lambda runs only once, when rendered is first initialised; its value matters only for
    // that, and Q_UNUSED silences the warning about it.
    static const bool rendered = [] {
        Factura f;
        ClearFactura(f);
        ReadFactura(Assets + QStringLiteral("/ejemplo-factura.xml"), f);
        // Only the document is kept from the rendering result; it is what the preview and the
        // dialog print.
        doc = RenderDocument(f, RenderOptions{Assets, PageLocale()}).document;
        return true;
    }();
    Q_UNUSED(rendered);
    return doc;
}

// One request the dialog made through the fake service. doc is the address it passed, which tests
// compare with the document given to make, and range is the PageRange exactly as sent.
struct PrintCall {
    QString printer, title;
    int copies;
    const Documento* doc;
    PageRange range;
};

// Fixture for the dialog over fake services. Each test changes the fields below before calling
// make to shape what the next dialog sees.
class PrintDialogTest : public testing::Test {
protected:
    // A dialog over two fake printers, the second the default; printing is recorded.
    std::unique_ptr<PrintDialog> make(const Documento* doc = &sampleDocument()) {
        // messages and current are fields, so they outlive each dialog. This is how a second
        // dialog in one test opens on the printer picked in the first, and how messages from
        // several dialogs pile up in one list.
        PrintServices s{messages, current};
        // Each callback captures this and reads the field when called, not when make runs, so a
        // field changed after make still reaches an existing dialog.
        s.printers = [this] { return printers; };
        s.defaultPrinter = [this] { return defaultPrinter; };
        s.printerSetup = [this](const QString& name) { setups << name; };
        s.serviceRunning = [this] { return serviceRunning; };
        s.print = [this](const Documento& doc, const QString& printer, const QString& title,
                         int copies, PageRange range) {
            calls.push_back({printer, title, copies, &doc, range});
            // With outcome unset, every requested copy is reported as printed with no error text,
            // and the third member keeps its default.
            return outcome ? *outcome : PrintOutcome{copies, QString()};
        };
        return std::make_unique<PrintDialog>(doc, QStringLiteral("ejemplo-factura.xml"), s);
    }
    // Finds a child by object name; the result is null when there is none, so tests dereference it
    // only for widgets the dialog is known to have.
    template <class T> static T* child(QWidget& w, const char* name) {
        return w.findChild<T*>(QLatin1String(name));
    }
    // The command buttons share the object name "cmd" and are told apart by their Index property;
    // index 0 is the one that prints. Returns null when no button has that index.
    static QPushButton* cmd(QWidget& w, int index) {
        for (auto* b : w.findChildren<QPushButton*>(QStringLiteral("cmd")))
            if (b->property("Index").toInt() == index)
                return b;
        return nullptr;
    }

    // Records each message box the dialog shows (text, icon, caption); table-driven tests clear it
    // before each case.
    RecordingMessages messages;
    // Remembers the printer last picked; a dialog made afterwards opens on it instead of the
    // default.
    CurrentPrinter current;
    QStringList printers = {QStringLiteral("Oficina"), QStringLiteral("Recepcion")};
    QString defaultPrinter = QStringLiteral("Recepcion");
    // Names given to printerSetup, one entry per double-click.
    QStringList setups;
    std::vector<PrintCall> calls;
    std::optional<PrintOutcome> outcome; // what printing returns; unset: every copy went
    // Read by the dialog only when the printer list is empty, as NothingToPrintOrNoPrinter checks
    // at its end.
    bool serviceRunning = true;
};

// With nothing remembered, the default printer is preselected. A click on the first item updates
// the label and stores the pick in current, and a fresh dialog over the same current opens on that
// pick.
TEST_F(PrintDialogTest, OpensOnTheDefaultPrinterAndRemembersThePickedOne) {
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    EXPECT_EQ(dlg->windowTitle(), u"Imprimir Factura");
    auto* list = child<QListWidget>(*dlg, "lstPrinter");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem()->text(), u"Recepcion");
    EXPECT_EQ(child<QLabel>(*dlg, "lblPrinter")->text(), u"Recepcion");
    // Each listed printer carries an icon.
    EXPECT_FALSE(list->item(0)->icon().isNull());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // A real mouse click on the viewport, not setCurrentItem, so the dialog's own click handling
    // runs and records the pick.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(child<QLabel>(*dlg, "lblPrinter")->text(), u"Oficina");
    EXPECT_EQ(current.picked, u"Oficina");

    auto again = make();
    ASSERT_TRUE(again->load());
    EXPECT_EQ(child<QListWidget>(*again, "lstPrinter")->currentItem()->text(), u"Oficina");
}

// Escape rejects without printing. Return triggers the default button, which prints one copy on
// the preselected printer, with the file name given to the dialog as job title and the whole
// document as range.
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
    EXPECT_TRUE(calls[0].range.all());
}

// Typed copies are rounded half to even: 2.5 gives 2 and 3.5 gives 4. Zero and negative counts
// close the dialog without printing. A word or 40000 is refused and keeps the dialog open; 5000 is
// still accepted.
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
        // The print button is clicked directly, so no wait for exposure is needed.
        cmd(*dlg, 0)->click();
        if (c.printed < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].copies, c.printed);
        }
        EXPECT_EQ(dlg->isVisible(), !c.closes);
        // A refused number is told; copies sent are confirmed.
        EXPECT_EQ(messages.shown.empty(), c.closes && c.printed < 0);
    }
}

// The scroll bar and the copies text stay in step. The bar's arrows change the count by one, but
// never below one. Typing moves the bar, except for a number beyond its range, which leaves the
// bar where it was and the text as typed.
TEST_F(PrintDialogTest, TheBarAndTheTextFollowEachOther) {
    auto dlg = make();
    ASSERT_TRUE(dlg->load());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* bar = child<QScrollBar>(*dlg, "VScroll1");
    auto* text = child<QLineEdit>(*dlg, "txtCopies");
    EXPECT_EQ(text->text(), u"1");
    // Three pixels in from either end lands on the arrow buttons; the one at the top raises the
    // count.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 3)); // the up arrow
    EXPECT_EQ(text->text(), u"2");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(text->text(), u"1");
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    EXPECT_EQ(text->text(), u"1"); // not below one copy
    text->setText(QStringLiteral("7"));
    // The bar's value for seven copies is kept, to show that 5000 does not move it.
    const int atSeven = bar->value();
    text->setText(QStringLiteral("5000")); // outside the bar: it stays, the text too
    EXPECT_EQ(bar->value(), atSeven);
    EXPECT_EQ(text->text(), u"5000");
}

// With Oficina remembered, a click and then a double-click on it runs printerSetup once for that
// printer. Afterwards the list and the label move to the printer the defaultPrinter callback
// reports, Recepcion.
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

// load refuses a null document and one with no pages using the same critical message captioned
// Imprimir, and refuses an empty printer list with a no-printer message. Because messages is
// shared across the dialogs, each check reads the next index.
TEST_F(PrintDialogTest, NothingToPrintOrNoPrinter) {
    auto none = make(nullptr);
    EXPECT_FALSE(none->load());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, u"Primero debe abrir un Archivo");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(messages.shown[0].caption, u"Imprimir");

    // A default-constructed Documento has no pages, so it counts as nothing opened.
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

    // No printer listed because the print service is not running: that is what is said.
    serviceRunning = false;
    auto noService = make();
    EXPECT_FALSE(noService->load());
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_TRUE(messages.shown[3].text.startsWith(
        u"No se puede imprimir: el servicio de impresión (CUPS) no está funcionando."))
        << messages.shown[3].text.toStdString();
    // When the service is down, the message says so instead of suggesting that no printer is
    // installed.
    EXPECT_FALSE(messages.shown[3].text.contains(u"impresora instalada"));
    EXPECT_EQ(messages.shown[3].icon, MsgIcon::Critical);

    // With printers listed the service is not asked about.
    printers = {QStringLiteral("Oficina")};
    // serviceRunning is still false here, so the count staying at four shows that load did not ask
    // about the service once printers were listed.
    auto listed = make();
    EXPECT_TRUE(listed->load());
    EXPECT_EQ(messages.shown.size(), 4u);
}

TEST_F(PrintDialogTest, PrintsTheRangeOfPagesAskedForAndRefusesPagesItHasNot) {
    // With three pages the dialog offers the From and To fields, preset to 1 and 3.
    const Documento doc = ThreePages();
    // The sample's one page: no choice of pages.
    auto one = make();
    // The single-page sample gets no page-choice widget at all.
    EXPECT_EQ(one->findChild<QWidget*>(QStringLiteral("picPages")), nullptr);

    const struct {
        const char *from, *to;
        bool pickRange;   // the range chosen with its button, not by typing
        PageRange sent;   // from 0: every page; from -1: nothing printed
        const char* says; // what the message starts with
    } cases[] = {
        {nullptr, nullptr, false, {0, 0}, "Se envió 1 copia a «Recepcion»."},
        {"2", "3", false, {2, 3}, "Se envió 1 copia de las páginas 2 a 3 a «Recepcion»."},
        {nullptr, "2", true, {1, 2}, "Se envió 1 copia de las páginas 1 a 2 a «Recepcion»."},
        {"3", " 3", false, {3, 3}, "Se envió 1 copia de la página 3 a «Recepcion»."},
        {"2", "5", false, {-1, 0}, "El documento tiene 3 páginas: no tiene página 5."},
        {"4", "3", false, {-1, 0}, "El documento tiene 3 páginas: no tiene página 4."},
        {"3", "2", false, {-1, 0}, "La página inicial (3) va después de la final (2)."},
        {"0", "2", false, {-1, 0}, "El número de página «0» no es válido."},
        {"1", "dos", false, {-1, 0}, "El número de página «dos» no es válido."},
        {"1", "", false, {-1, 0}, "El número de página «» no es válido."},
    };
    // Sent ranges are 1-based and inclusive: typing 2 and 3 sends {2, 3}. Leading spaces are
    // accepted (" 3" gives page 3). An empty field, zero or a word is named as invalid. A page
    // past the last is named; for 4 to 3 that is page 4, before the order is checked. A start
    // after the end is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        calls.clear();
        messages.shown.clear();
        auto dlg = make(&doc);
        ASSERT_TRUE(dlg->load());
        dlg->show();
        EXPECT_EQ(child<QLineEdit>(*dlg, "txtDesde")->text(), u"1");
        EXPECT_EQ(child<QLineEdit>(*dlg, "txtHasta")->text(), u"3");
        if (c.pickRange)
            child<QRadioButton>(*dlg, "optDesde")->click();
        const std::pair<const char*, const char*> typed[] = {{"txtDesde", c.from},
                                                             {"txtHasta", c.to}};
        for (const auto& [name, text] : typed) {
            if (!text)
                continue;
            auto* edit = child<QLineEdit>(*dlg, name);
            // Clearing and then typing through key events, not setText, makes the edit arrive as
            // user input, which is what switches the dialog to a page range.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, QString::fromUtf8(text)); // typing picks the range
        }
        // optDesde ends up checked exactly when a From page was typed or the button was clicked.
        // With nothing typed, the whole document is sent as range {0, 0}.
        EXPECT_TRUE(child<QRadioButton>(*dlg, "optDesde")->isChecked() == (c.from || c.pickRange));
        cmd(*dlg, 0)->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith(QString::fromUtf8(c.says)))
            << messages.shown[0].text.toStdString();
        // A refused range keeps the dialog open with an exclamation. An accepted one closes it,
        // prints once, and confirms with an information icon.
        if (c.sent.from < 0) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(dlg->isVisible()); // to correct the pages
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].doc, &doc);
            EXPECT_EQ(calls[0].range.from, c.sent.from);
            EXPECT_EQ(calls[0].range.to, c.sent.to);
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
        }
    }
}

// The fake's outcome drives the message. Fewer copies printed than asked, with error text, is
// critical and ends with that text. Copies left waiting make it an exclamation naming the paused
// printer, unless there is also an error, which stays critical. Everything printed with nothing
// waiting is information. The count agrees in number: "1 copia", "2 copias", and "la factura" when
// a single copy fails.
TEST_F(PrintDialogTest, TellsHowManyCopiesWentAndWhichWait) {
    const struct {
        int copies;
        // As the expected messages show, the three members are copies printed, error text and
        // copies left waiting.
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
         {QStringLiteral("Se enviaron 2 copias a «Recepcion». La impresora «Recepcion» está en "
                         "pausa"),
          QStringLiteral("2 copias quedaron en espera")}},
        {1,
         {1, QString(), 1},
         MsgIcon::Exclamation,
         {QStringLiteral("Se envió 1 copia a «Recepcion»."),
          QStringLiteral("1 copia quedó en espera")}},
        {3,
         {2, QStringLiteral("Falla."), 1},
         MsgIcon::Critical,
         {QStringLiteral("Se imprimieron 2 de 3 copias. Falla. "),
          QStringLiteral("1 copia quedó en espera")}},
        {2,
         {2, QString(), 0},
         MsgIcon::Information,
         {QStringLiteral("Se enviaron 2 copias a «Recepcion».")}},
        {1,
         {1, QString(), 0},
         MsgIcon::Information,
         {QStringLiteral("Se envió 1 copia a «Recepcion».")}},
        {0, {}, MsgIcon::None, {}}, // no copy asked for, nothing to confirm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.join(u'|').toStdString());
        messages.shown.clear();
        // Set before make, so the fake print callback of this case's dialog returns it.
        outcome = c.outcome;
        auto dlg = make();
        ASSERT_TRUE(dlg->load());
        // The dialog is never shown here; printing does not need it visible.
        child<QLineEdit>(*dlg, "txtCopies")->setText(QString::number(c.copies));
        cmd(*dlg, 0)->click();
        // The dialog is accepted in every case, even when nothing was printed.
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
    // Every RealPrinting test needs both queues; subclasses replace this with their own list.
    void SetUp() override { requireQueues(TestQueues); }
    // Stops at the first missing queue. FAIL and GTEST_SKIP return only from this helper, but
    // gtest does not run the test body after SetUp has failed or skipped. Callers outside SetUp
    // check IsSkipped themselves.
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
    // Undo commands run last-in first-out, so a later change that depends on an earlier one is
    // undone before it. Then the PDFs this test collected are deleted.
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
        // getpwuid gives the account's home directory as the system records it; HOME is used only
        // when that lookup returns null.
        const passwd* user = getpwuid(getuid());
        return QString::fromLocal8Bit(user ? user->pw_dir : qgetenv("HOME").constData()) +
               QStringLiteral("/PDF");
    }
    // Bare file names, not paths, and only PDFs directly in the folder.
    static QStringList outputFiles() {
        return QDir(outputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    // A dialog that prints doc, its printer list loaded. Its jobs carry a title of this test
    // alone, so that jobs printed meanwhile by other tests are told apart.
    std::unique_ptr<PrintDialog> makeDialog(const Documento& doc) {
        // Only the message sink and the printer memory are given, so printing, listing and the
        // default printer come from PrintServices itself. load is only expected to succeed, so the
        // dialog is returned even when it does not.
        auto dlg = std::make_unique<PrintDialog>(&doc, m_title, PrintServices{messages, current});
        EXPECT_TRUE(dlg->load());
        return dlg;
    }

    // Picks queue in the dialog, and range unless it is every page, and accepts it for copies.
    static void printOn(PrintDialog& dlg, const QString& queue, int copies, PageRange range = {}) {
        auto* list = dlg.findChild<QListWidget*>(QStringLiteral("lstPrinter"));
        const auto items = list->findItems(queue, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items[0]);
        // setCurrentItem sends no click, so the click handler is called directly to make the queue
        // the dialog's printer.
        dlg.lstPrinterClick();
        dlg.findChild<QLineEdit*>(QStringLiteral("txtCopies"))->setText(QString::number(copies));
        if (!range.all()) {
            dlg.findChild<QRadioButton*>(QStringLiteral("optDesde"))->setChecked(true);
            dlg.findChild<QLineEdit*>(QStringLiteral("txtDesde"))
                ->setText(QString::number(range.from));
            dlg.findChild<QLineEdit*>(QStringLiteral("txtHasta"))
                ->setText(QString::number(range.to));
        }
        dlg.cmdClick(0);
    }

    // Accepts the dialog for copies on the first test queue; the files cups-pdf writes for
    // the jobs.
    QStringList printOnTheFirstQueue(PrintDialog& dlg, int copies) {
        const QStringList before = outputFiles();
        printOn(dlg, TestQueues[0], copies);
        // Once the queue took them the copies are confirmed.
        EXPECT_EQ(messages.shown.size(), 1u);
        for (const auto& m : messages.shown) {
            EXPECT_EQ(m.icon, MsgIcon::Information);
            EXPECT_EQ(m.text, copies == 1
                                  ? QStringLiteral("Se envió 1 copia a «%1».").arg(TestQueues[0])
                                  : QStringLiteral("Se enviaron %1 copias a «%2».")
                                        .arg(copies)
                                        .arg(TestQueues[0]));
        }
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

    // Only standard output is returned. Exit status and standard error are ignored, and after a 30
    // s timeout whatever was read so far is returned.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The size of the first sheet, in points.
    static QSizeF pageSize(const QString& pdf) {
        // pdfinfo reports sizes such as "Page size: 612 x 792 pts"; an empty QSizeF comes back
        // when no such line is found.
        const auto match =
            QRegularExpression(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+) pts"))
                .match(run(QStringLiteral("pdfinfo"), {pdf}));
        return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                                : QSizeF();
    }
    static int pageCount(const QString& pdf) {
        const auto match = QRegularExpression(QStringLiteral("Pages: +(\\d+)\\n"))
                               .match(run(QStringLiteral("pdfinfo"), {pdf}));
        // -1 when pdfinfo gives no page count, which no expected value matches.
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // One printed sheet (page from 1) as an image at 40 dots per inch.
    static QImage sheet(const QString& pdf, int page) {
        // Of this process alone: tests running beside it read their own sheets.
        const QString png = QDir::temp().filePath(
            QStringLiteral("velkaro-copia-%1").arg(QCoreApplication::applicationPid()));
        // With -singlefile, pdftoppm writes to the given base name plus ".png". The file is read
        // into memory and removed at once, and the image is null if nothing was written.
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
    // Paths of PDFs to delete in TearDown.
    QStringList m_written;
    std::vector<std::pair<QString, QStringList>> m_restore; // commands for TearDown
    // gtest builds a new fixture for each test, so the name read here is the current test's. The
    // pid and the name make this title differ from the titles of other processes and tests, and
    // awaitOutput matches files by it.
    const QString m_title =
        QStringLiteral("prueba-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(testing::UnitTest::GetInstance()->current_test_info()->name()));
};

// The dialog opens on the default queue, prints two copies on the first queue, and each copy must
// be a separate one-page file. A later dialog opens on the queue used.
TEST_F(RealPrinting, TwoCopiesAreTwoJobsOfOnePageEach) {
    auto dlg = makeDialog(sampleDocument());
    auto* list = dlg->findChild<QListWidget*>(QStringLiteral("lstPrinter"));
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lblPrinter"))->text(), TestQueues[1]);
    EXPECT_EQ(list->currentItem()->text(), TestQueues[1]);

    const QStringList jobs = printOnTheFirstQueue(*dlg, 2);
    ASSERT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    EXPECT_NE(jobs[0], jobs[1]);
    for (const QString& path : jobs) {
        // cups-pdf puts the job id in its file name as job_<id>.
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
                // Each test adds 0 or 1 to its counter, counting pixels that are strongly red,
                // blue or dark.
                red += c.red() > 150 && c.green() < 70 && c.blue() < 70;
                blue += c.blue() > 90 && c.red() < 60 && c.green() < 90;
                dark += qGray(c.rgb()) < 100;
            }
        EXPECT_GT(red, 5);
        EXPECT_GT(blue, 200);
        EXPECT_GT(dark, 1000);
    }

    // current is shared with the first dialog, so this one opens on the queue that was printed on.
    auto again = makeDialog(sampleDocument());
    EXPECT_EQ(again->findChild<QListWidget*>(QStringLiteral("lstPrinter"))->currentItem()->text(),
              TestQueues[0]);
}

// The window prints through its printing module: the printers it lists, the default one and
// a copy printed are those of the printing code itself.
TEST_F(RealPrinting, TheWindowPrintsThroughItsPrintingModule) {
    // RTLD_NOW resolves every symbol at load, so a module with an unresolvable dependency fails
    // here with dlerror's reason.
    void* module = dlopen(VELKARO_IMPRESION_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    // Each lookup is cast to the signature it is used with; a name that is not found gives null,
    // which the ASSERT below catches.
    const auto impresoras =
        reinterpret_cast<void (*)(QStringList*)>(dlsym(module, "VelkaroImpresoras"));
    const auto predeterminada =
        reinterpret_cast<void (*)(QString*)>(dlsym(module, "VelkaroImpresoraPredeterminada"));
    const auto servicio = reinterpret_cast<bool (*)()>(dlsym(module, "VelkaroServicioImpresion"));
    const auto imprimir =
        reinterpret_cast<void (*)(const Documento*, const QString*, const QString*, int, PageRange,
                                  PrintOutcome*)>(dlsym(module, "VelkaroImprimir"));
    // VelkaroConfigurarImpresora is only required to exist; nothing here calls it.
    ASSERT_TRUE(impresoras && predeterminada && servicio && imprimir &&
                dlsym(module, "VelkaroConfigurarImpresora"));

    EXPECT_TRUE(servicio());
    PrintServices services{messages, current};
    // The module's out-parameter functions are wrapped as callbacks, so the dialog lists, defaults
    // and prints through the module alone.
    services.printers = [&] {
        QStringList printers;
        impresoras(&printers);
        return printers;
    };
    services.defaultPrinter = [&] {
        QString printer;
        predeterminada(&printer);
        return printer;
    };
    services.print = [&](const Documento& doc, const QString& printer, const QString& title,
                         int copies, PageRange range) {
        PrintOutcome outcome;
        imprimir(&doc, &printer, &title, copies, range, &outcome);
        return outcome;
    };
    // The module must list the same printers as InstalledPrinters and report the second test queue
    // as default.
    EXPECT_EQ(services.printers(), InstalledPrinters());
    EXPECT_EQ(services.defaultPrinter(), TestQueues[1]);
    PrintDialog dlg(&sampleDocument(), m_title, services);
    ASSERT_TRUE(dlg.load());
    const QStringList jobs = printOnTheFirstQueue(dlg, 1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(pageCount(jobs[0]), 1);
    EXPECT_FALSE(sheet(jobs[0], 1).isNull());
}

// Two copies of three pages give two files, and each must hold the three pages in order.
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
            // Document units are turned into pixels of the 40 dpi image by dividing by ZoomFactor
            // and taking 1440 per inch.
            const double pixelsPerUnit = 40.0 / 1440 / ZoomFactor;
            const QRectF band = ThreePagesBand(i);
            // The band is looked for in the column under its centre; the first and last dark rows
            // give its printed top and height.
            const int x = qRound(band.center().x() * pixelsPerUnit);
            int top = -1, bottom = -1;
            for (int y = 0; y < page.height(); ++y)
                if (qGray(page.pixel(x, y)) < 60) {
                    // top keeps the first dark row; bottom moves to each later one.
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            EXPECT_NEAR(bottom - top + 1, band.height() * pixelsPerUnit, 3) << "page " << i + 1;
            // The printable area starts a little inside the sheet: no more than half an inch.
            EXPECT_GE(top, qRound(band.top() * pixelsPerUnit)) << "page " << i + 1;
            // 20 pixels at 40 dpi is half an inch.
            EXPECT_LE(top, qRound(band.top() * pixelsPerUnit) + 20) << "page " << i + 1;
        }
    }
}

// Pages 2 to 3 are printed. On VelkaroA4 they land on Letter (612 by 792 points), the size the
// queue offers besides A4. On VelkaroSoloA5 they land on A5 (421 by 595), the only paper that
// queue has.
TEST_F(RealPrinting, PagesTwoToThreeOnLetterOrWholeOnTheOnlyPaper) {
    const struct {
        QString queue;
        QSizeF paper; // points
    } cases[] = {
        {QStringLiteral("VelkaroA4"), {612, 792}},     // defaults to A4, offers Letter
        {QStringLiteral("VelkaroSoloA5"), {421, 595}}, // offers A5 alone
    };
    // These two queues are not among those SetUp requires, so they are checked here, and the test
    // ends if that skipped it.
    requireQueues({cases[0].queue, cases[1].queue});
    if (IsSkipped())
        return;
    const Documento doc = ThreePages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        messages.shown.clear();
        const QStringList before = outputFiles();
        auto dlg = makeDialog(doc);
        printOn(*dlg, c.queue, 1, {2, 3});
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("Se envió 1 copia de las páginas 2 a 3 a «%1».").arg(c.queue));
        const QStringList jobs = awaitOutput(before, 1);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(pageCount(jobs[0]), 2);
        const QSizeF paper = pageSize(jobs[0]);
        EXPECT_NEAR(paper.width(), c.paper.width(), 1);
        EXPECT_NEAR(paper.height(), c.paper.height(), 1);
        // On Letter the page keeps its printed size; on A5 it is reduced, its proportions kept,
        // until its width fits (A5 is narrower for it than it is short). Centred either way,
        // on these queues that print on the whole sheet.
        const double fit = std::min(1.0, c.paper.width() * 20 / PageWidth);
        const double pixelsPerUnit = 40.0 / 1440 / ZoomFactor * fit;
        // Margins on each side of the centred page, in points, converted to 40 dpi pixels by 40 /
        // 72.
        const QPointF offset((c.paper.width() - PageWidth / 20 * fit) / 2 * 40 / 72,
                             (c.paper.height() - PageHeight / 20 * fit) / 2 * 40 / 72);
        for (int sheetIndex = 0; sheetIndex < 2; ++sheetIndex) {
            SCOPED_TRACE(sheetIndex);
            const QImage page = sheet(jobs[0], sheetIndex + 1);
            ASSERT_FALSE(page.isNull());
            // Sheets 0 and 1 of the job hold pages 2 and 3, so the band index is one more than the
            // sheet index.
            const QRectF band = ThreePagesBand(sheetIndex + 1); // pages 2 and 3, in order
            int top = -1, bottom = -1, right = -1;
            const int column = qRound(offset.x() + band.center().x() * pixelsPerUnit);
            for (int y = 0; y < page.height(); ++y)
                if (qGray(page.pixel(column, y)) < 60) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            const int middle = qRound(offset.y() + band.center().y() * pixelsPerUnit);
            // The guard skips the row scan when the expected middle row falls below the image.
            // right ends at the last dark pixel in that row.
            for (int x = 0; middle < page.height() && x < page.width(); ++x)
                if (qGray(page.pixel(x, middle)) < 60)
                    right = x;
            EXPECT_NEAR(top, offset.y() + band.top() * pixelsPerUnit, 2);
            EXPECT_NEAR(bottom - top + 1, band.height() * pixelsPerUnit, 2);
            // The band's end is on the sheet, where the reduced page puts it: nothing is cut.
            EXPECT_NEAR(right + 1, offset.x() + band.right() * pixelsPerUnit, 2);
        }
    }
}

// A document composed on A4 asks for A4 paper and is printed at its own size, whole; on Letter
// (a queue without A4) it is reduced to fit.
TEST_F(RealPrinting, AnA4DocumentIsPrintedOnA4) {
    // Setting the style's paper to A4 makes the renderer compose A4 pages.
    Estilo estilo;
    estilo.papel = QStringLiteral("A4");
    LookSource looks(estilo);
    RenderOptions options;
    options.looks = &looks;
    const cfdi::InvoiceRead read =
        cfdi::ReadInvoiceBytes(bench::Invoice40(3), cfdi::PanelTexts::Skip);
    ASSERT_TRUE(read.invoice);
    const Rendering r = RenderDocument(*read.invoice, options);
    // A page as wide as A4's page width times ZoomFactor shows that the document really is on A4.
    ASSERT_EQ(r.document.page(0).width(), A4Paper.pageWidth() * ZoomFactor);
    const QStringList before = outputFiles();
    auto dlg = makeDialog(r.document);
    printOn(*dlg, TestQueues[0], 1);
    const QStringList jobs = awaitOutput(before, 1);
    ASSERT_EQ(jobs.size(), 1);
    const QSizeF paper = pageSize(jobs[0]);
    // 595 by 842 points is A4, so the first queue printed on A4 rather than its other paper.
    EXPECT_NEAR(paper.width(), 595, 1);
    EXPECT_NEAR(paper.height(), 842, 1);
}

// At 1440 dpi, an A4 page on an A4 sheet gets scale 0.5, its printed size, and is centred. On
// Letter, the 15840 height is shorter than the page, so the height sets the scale, the page
// touches the top, and the reduced width still fits the 12240 width.
TEST(PlacePage, AnA4PageAtItsSizeOnA4AndReducedOnLetter) {
    const QSizeF a4Page(A4Paper.pageWidth(), A4Paper.pageHeight());
    const PagePlacement onA4 = PlacePage({A4Paper.sheetWidth, A4Paper.sheetHeight}, 1440, a4Page);
    EXPECT_NEAR(onA4.scale, 0.5, 1e-9);
    EXPECT_NEAR(onA4.offset.x(), (A4Paper.sheetWidth - a4Page.width()) / 2, 1e-6);
    EXPECT_NEAR(onA4.offset.y(), (A4Paper.sheetHeight - a4Page.height()) / 2, 1e-6);
    // Letter is shorter than the A4 page: its height limits.
    const PagePlacement onLetter = PlacePage({12240, 15840}, 1440, a4Page);
    EXPECT_NEAR(onLetter.scale, 0.5 * 15840 / a4Page.height(), 1e-9);
    EXPECT_NEAR(onLetter.offset.y(), 0, 1e-6);
    EXPECT_LE(onLetter.offset.x() * 2 + a4Page.width() * ZoomFactor * onLetter.scale, 12240 + 1e-6);
}

TEST(PlacePage, PrintedSizeWhereItFitsOtherwiseTheLargestThatFitsWholeAndCentred) {
    // At 1440 dots per inch a dot is a twip: the printed size is half a dot per page unit.
    const double a5 = 8391.0 / PageWidth; // what A5's width leaves of the page
    const struct {
        QSizeF printable; // twips
        double scale;
        QPointF offset;
    } cases[] = {
        {{12240, 15840}, 0.5, {206.5, 192}},                           // Letter
        {{PageWidth, PageHeight}, 0.5, {0, 0}},                        // exactly the page
        {{8391, 11906}, 0.5 * a5, {0, (11906 - PageHeight * a5) / 2}}, // A5: its width limits
        {{20000, 7728}, 0.25, {(20000 - PageWidth / 2) / 2, 0}},       // its height limits
        {{PageWidth / 2, PageHeight / 4}, 0.125, {PageWidth / 8, 0}},  // both short
        {{}, 0.5, {0, 0}},                                             // nothing known of it
    };
    // The Letter area holds the page at printed size, so only centring remains: 206.5 on each side
    // horizontally and 192 vertically. On A5 the width limits; at 20000 by 7728 the height halves
    // the scale to 0.25. When both sides are short, the quarter height wins, leaving PageWidth / 8
    // on each side. An empty area falls back to scale 0.5 at the origin.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printable.width());
        // Without a page size PlacePage takes the PageWidth by PageHeight page, the one the bounds
        // below use.
        const PagePlacement place = PlacePage(c.printable, 1440);
        EXPECT_NEAR(place.scale, c.scale, 1e-9);
        EXPECT_NEAR(place.offset.x(), c.offset.x(), 1e-6);
        EXPECT_NEAR(place.offset.y(), c.offset.y(), 1e-6);
        // The containment checks are skipped for the empty area, since nothing can fit inside it.
        if (!c.printable.isEmpty()) { // whole inside the area
            EXPECT_GE(place.offset.x(), 0);
            EXPECT_GE(place.offset.y(), 0);
            EXPECT_LE(place.offset.x() + PageWidth * ZoomFactor * place.scale,
                      c.printable.width() + 1e-6);
            EXPECT_LE(place.offset.y() + PageHeight * ZoomFactor * place.scale,
                      c.printable.height() + 1e-6);
        }
    }
    // The scale follows the resolution: at 600 dpi it is 600 / 1440 of the 0.5 used at 1440 dpi.
    EXPECT_NEAR(PlacePage({5100, 6600}, 600).scale, 600 / 1440.0 / 2, 1e-9); // Letter, 600 dpi
}

TEST_F(RealPrinting, ThePrintServiceAnswersWhileCupsRuns) {
    EXPECT_TRUE(PrintServiceRunning());
}

TEST(PrintService, IsNotRunningWhereNoSchedulerListens) {
    // Nothing listens on port 1. CUPS reads where its scheduler is once in each thread: a new
    // thread reads it from CUPS_SERVER.
    const bool had = qEnvironmentVariableIsSet("CUPS_SERVER");
    const QByteArray saved = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    bool running = true;
    // The call runs on a fresh thread so that CUPS reads the changed CUPS_SERVER there. The thread
    // is joined before the variable is restored.
    std::thread([&] { running = PrintServiceRunning(); }).join();
    // The variable is put back as it was, set to its old value or unset, so later tests on this
    // process reach the real scheduler.
    if (had)
        qputenv("CUPS_SERVER", saved);
    else
        qunsetenv("CUPS_SERVER");
    EXPECT_FALSE(running);
}

// Queues that refuse or fail jobs. Each test changes only a queue of its own, so that tests
// running beside it print as usual, and puts it back as it was.
class TroubledQueue : public RealPrinting {
protected:
    // Replaces RealPrinting's SetUp, so only these four queues are required.
    void SetUp() override {
        requireQueues({RejectingQueue, PausedQueue, UnansweredQueue, FailingFilterQueue});
    }
    const QString RejectingQueue = QStringLiteral("VelkaroPDF3");
    const QString PausedQueue = QStringLiteral("VelkaroPDF4");
    const QString UnansweredQueue = QStringLiteral("VelkaroSinRespuesta");
    const QString FailingFilterQueue = QStringLiteral("VelkaroFalloFiltro");
};

TEST_F(TroubledQueue, AQueueThatRejectsJobsGetsNoCopy) {
    // The queue is made to reject jobs, and cupsaccept is recorded to undo that at TearDown.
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
    // jobIds includes completed jobs, so the same list shows that no job was even created, not
    // merely that none finished.
    EXPECT_EQ(jobIds(RejectingQueue), jobsBefore);
    for (const QString& f : outputFiles())
        EXPECT_TRUE(filesBefore.contains(f) || !f.contains(m_title)) << f.toStdString();
}

TEST_F(TroubledQueue, APausedQueueHoldsTheCopiesUntilItIsResumed) {
    // Being added after the cupsenable undo, the cancel runs first at TearDown, so held copies are
    // dropped before the queue resumes.
    change(QStringLiteral("cupsdisable"), PausedQueue, QStringLiteral("cupsenable"));
    // Copies left waiting are dropped before the queue is resumed.
    m_restore.push_back({QStringLiteral("cancel"), {QStringLiteral("-a"), PausedQueue}});
    const QStringList filesBefore = outputFiles();
    auto dlg = makeDialog(sampleDocument());
    printOn(*dlg, PausedQueue, 2);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.shown[0].text,
              u"Se enviaron 2 copias a «VelkaroPDF4». La impresora «VelkaroPDF4» está en pausa: "
              u"2 copias quedaron en espera y se imprimirán cuando se reanude la impresora.");
    // Without -W all, lpstat -o lists only jobs not yet completed, so counting "<queue>-" counts
    // the copies held.
    const QString waiting = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), PausedQueue});
    EXPECT_EQ(waiting.count(PausedQueue + u'-'), 2) << waiting.toStdString();

    // Resuming lets the held copies print, and both must arrive as one-page files.
    admin(QStringLiteral("cupsenable"), {PausedQueue});
    const QStringList jobs = awaitOutput(filesBefore, 2);
    EXPECT_EQ(jobs.size(), 2) << jobs.join(u' ').toStdString();
    for (const QString& path : jobs)
        EXPECT_EQ(pageCount(path), 1) << path.toStdString();
}

// On both failing queues the first copy fails, and the dialog reports that no copy printed, with
// the queue's reason.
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
        // New job ids are those listed now minus those listed before; removeOne drops one
        // occurrence of each.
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
