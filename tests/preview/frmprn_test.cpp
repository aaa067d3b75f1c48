// The preview window inside the main window, driven as a user drives it.
#include "fakes.h"
#include "frmmdi.h"
#include "loadformato.h"
#include "pageview.h"
#include "previewwindow.h"
#include "scramble.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Sample = Assets + QStringLiteral("/ejemplo-factura.xml");

// Each test gets its own main window and preview, which save their settings to a file in a
// temporary folder.
class Preview : public testing::Test {
protected:
    void SetUp() override { start(Assets); }

    // The preview is reset before the window because it was built on *m_window. A second call
    // tears down the first pair and builds a new one on another program folder.
    void start(const QString& programFolder) {
        m_preview.reset();
        m_window.reset();
        // The settings file lives in m_dir, so no test sees settings another test saved.
        m_settings = std::make_unique<SettingsStore>(QStringLiteral("frmMDI"),
                                                     m_dir.filePath(QStringLiteral("s.ini")));
        ShellServices services{messages, dialogs, desktop, *m_settings, programFolder};
        m_window = std::make_unique<FrmMdi>(state, services, QStringLiteral("--sin-about"));
        // The preview shares the fixture's messages recorder, so whatever it shows lands in
        // messages.shown for the checks.
        m_preview = std::make_unique<PreviewWindow>(
            *m_window, PreviewContext{state.factura, state.formato, state.ClipWidth, state.ZoomLock,
                                      state.ExcedeMaxProd, messages, programFolder});
        m_window->setPreview(m_preview.get());
        // A normal, unmaximised 1000 × 760 window gives every test the same area, which the
        // geometry expectations depend on.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(1000, 760);
        m_window->show();
        // Geometry is read only once the window is exposed; before that, sizes and scroll ranges
        // are not final.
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
    }

    FrmPrn* form() const { return m_preview->form(); }
    QString text(const char* box) const {
        return m_window->findChild<QPlainTextEdit*>(QLatin1String(box))->toPlainText();
    }
    bool commandsEnabled() const {
        return m_window->findChild<QPushButton*>(QStringLiteral("cmdPrint"))->isEnabled() &&
               m_window->findChild<QComboBox*>(QStringLiteral("cmboZoom"))->isEnabled() &&
               m_window->findChild<QAction*>(QStringLiteral("mnuFileClose"))->isEnabled();
    }
    QAction* zoomEntry(int i) const {
        return m_window->findChildren<QAction*>(QStringLiteral("mnuViewPrc"))[i];
    }
    // HojaLrg's width in twips.
    double pageWidth() const { return form()->hojaLrg()->width() * 15.0; }

    // Members are destroyed in reverse order. The preview goes first and the temporary folder
    // last, after everything that uses its files.
    QTemporaryDir m_dir;
    AppState state;
    RecordingMessages messages;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FrmMdi> m_window;
    std::unique_ptr<PreviewWindow> m_preview;
};

TEST_F(Preview, OpeningTheSampleShowsItsPageAtOneHundredPercent) {
    EXPECT_FALSE(commandsEnabled());
    open(Sample);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->objectName(), u"frmPrn");
    EXPECT_EQ(m_preview->frame()->windowTitle(), QString::fromUtf8("Representación Impresa"));
    EXPECT_EQ(m_window->zoomText(), u"100%");
    EXPECT_TRUE(commandsEnabled());
    // With a tolerance of 15 twips the width may be off by one pixel of rounding.
    EXPECT_NEAR(pageWidth(), 11827, 15);
    EXPECT_NEAR(form()->hojaLrg()->height() * 15.0, 15456, 15);
    EXPECT_TRUE(form()->hojaLrg()->hasCachedImage());
    EXPECT_EQ(form()->tag(), u"fondo-factura.svg");
    EXPECT_FALSE(form()->hoja().items().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Preview, EveryOpenStartsAgainAtOneHundredPercent) {
    open(Sample);
    zoomEntry(7)->trigger(); // 200%
    EXPECT_EQ(m_window->zoomText(), u"200%");
    EXPECT_NEAR(pageWidth(), 2 * 11827, 30);
    open(Sample);
    // The first open takes the typed path; the second, made with a preview showing, goes through
    // the dialog. That gives exactly one dialog call.
    EXPECT_EQ(dialogs.calls, 1);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(m_window->zoomText(), u"100%");
    EXPECT_NEAR(pageWidth(), 11827, 15);
}

TEST_F(Preview, EscalarWritesTheFitPercentage) {
    open(Sample);
    zoomEntry(9)->trigger();
    // The fit is worked out from the width left of the vertical bar, converted to twips.
    const int fit = FitPercent(form()->vScroll()->x() * 15.0);
    EXPECT_EQ(m_window->zoomText(), QString::number(fit) + u'%');
    ASSERT_TRUE(form()->layout().has_value());
    // 118.27 twips is one percent of the 11827-twip page width.
    EXPECT_NEAR(pageWidth(), fit * 118.27, 15);
}

TEST_F(Preview, KeysMoveTheRightBarByTheRightAmount) {
    open(Sample);
    zoomEntry(8)->trigger(); // 300%: both bars in use
    QScrollBar* v = form()->vScroll();
    QScrollBar* h = form()->hScroll();
    ASSERT_TRUE(v->isEnabled());
    ASSERT_TRUE(h->isEnabled());
    QTest::keyClick(form(), Qt::Key_Down);
    // One arrow step adds 100 to the bar. The page moves up 1000 twips, so one bar unit is 10
    // twips: 1000 / 15 gives a y of −67 pixels.
    EXPECT_EQ(v->value(), 100);
    EXPECT_EQ(form()->hojaLrg()->y(), qRound(-1000 / 15.0));
    QTest::keyClick(form(), Qt::Key_PageDown);
    EXPECT_EQ(v->value(), v->maximum());
    // The page's bottom edge meets the bottom of the visible area.
    EXPECT_NEAR(form()->hojaLrg()->geometry().bottom() + 1, h->y(), 2);
    QTest::keyClick(form(), Qt::Key_Up);
    EXPECT_EQ(v->value(), v->maximum() - 100);
    QTest::keyClick(form(), Qt::Key_End); // Home and End move across, not down
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_EQ(v->value(), v->maximum() - 100);
    QTest::keyClick(form(), Qt::Key_Left);
    EXPECT_EQ(h->value(), h->maximum() - 100);
    QTest::keyClick(form(), Qt::Key_Home);
    EXPECT_EQ(h->value(), 0);
    QTest::keyClick(form(), Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 0);

    // At 25 % the page is smaller than the visible area. The keys have nothing to scroll, so the
    // page keeps its place.
    zoomEntry(0)->trigger(); // 25%: the page fits, both bars disabled
    EXPECT_FALSE(v->isEnabled());
    EXPECT_FALSE(h->isEnabled());
    const QPoint at = form()->hojaLrg()->pos();
    for (const auto key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right})
        QTest::keyClick(form(), key);
    EXPECT_EQ(form()->hojaLrg()->pos(), at);
    EXPECT_GT(at.x(), 0); // centred
}

TEST_F(Preview, ZoomsThePreviewCannotShowAreRefused) {
    open(Sample);
    zoomEntry(4)->trigger(); // 125%
    const QSize size = form()->hojaLrg()->size();
    // None of these values can be shown. After each one, the page must keep its 125 % size.
    for (const char* typed : {"0", "5000%", "-20", "doble"}) {
        m_window->setZoomText(QLatin1String(typed));
        form()->ApplyZoom(0);
        EXPECT_EQ(form()->hojaLrg()->size(), size) << typed;
    }
    // The largest zoom is too big to keep as an image: it is drawn where it shows.
    form()->ApplyZoom(1000);
    // 1000 % is ten times the 11827-twip page, that is 118270 twips.
    EXPECT_NEAR(pageWidth(), 118270, 15);
    EXPECT_FALSE(form()->hojaLrg()->hasCachedImage());
    // Without a cached image, a repaint draws straight from the page's items.
    form()->hojaLrg()->repaint();
}

TEST_F(Preview, ClosingResetsThePanelsAndKeepsTheRecord) {
    open(Sample);
    EXPECT_TRUE(text("txtData").startsWith(u"cfdi - "));
    m_window->findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_preview->isLoaded());
    EXPECT_FALSE(commandsEnabled());
    EXPECT_EQ(m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"))->text(),
              u"Seleccione un archivo de Factura XML");
    EXPECT_EQ(text("txtXML"), u"Codigo XML");
    EXPECT_EQ(text("txtData"), u"Datos del Documento");
    // Closing empties the panels but leaves the record read from the file in the shared state.
    EXPECT_EQ(state.factura.Folio, u"1042");

    open(Sample); // the close box does the same
    m_preview->frame()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_preview->isLoaded());
    EXPECT_FALSE(commandsEnabled());
    EXPECT_EQ(text("txtXML"), u"Codigo XML");
}

// The shipped layout is rewritten with MaxProd set to 5. Each line is scrambled with "E" and the
// layout key and ended with CRLF, then saved under the layout file's name in the temporary folder.
TEST_F(Preview, MoreLinesThanRowsShowsTheOverflowMessageAfterThePreview) {
    // A program folder whose layout has room for five lines.
    QFile plain(Assets + QStringLiteral("/VelkaroXML.txt"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    QByteArray vkp;
    for (QString line : QString::fromUtf8(plain.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("MaxProd=")))
            line = QStringLiteral("MaxProd=5");
        vkp += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
    }
    QFile out(m_dir.filePath(FormatoFileName));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(vkp);
    out.close();
    // The window is built again on the temporary folder so that it loads the rewritten layout.
    start(m_dir.path());
    open(Sample);
    ASSERT_TRUE(m_preview->isLoaded());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              u"El Archivo XML contiene 8 conceptos\r\nEl Formato solo puede mostrar 5 ");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(messages.shown[0].caption, u"Velkaro XML");
}

} // namespace
