// The preview window inside the main window, driven as a user drives it.
#include "cfdi/invoicefile.h"
#include "common/cfdi40sample.h"
#include "common/fakes.h"
#include "common/openinvoice.h"
#include "common/threepages.h"
#include "compose/composer.h"
#include "compose/numberforms.h"
#include "format/loadformato.h"
#include "format/scramble.h"
#include "preview/pageview.h"
#include "preview/previewwindow.h"
#include "preview/vistaanticipada.h"
#include "shell/appicon.h"
#include "shell/frmmdi.h"
#include "shell/iconosdiferidos.h"
#include "shell/recentfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);
const QString Sample = Assets + QStringLiteral("/ejemplo-factura.xml");

class Preview : public testing::Test {
protected:
    void SetUp() override { start(Assets); }

    void start(const QString& programFolder, const QString& commandLine = QString()) {
        m_preview.reset();
        m_window.reset();
        m_settings = std::make_unique<SettingsStore>(QStringLiteral("frmMDI"),
                                                     m_dir.filePath(QStringLiteral("s.ini")));
        ShellServices services{messages, dialogs, desktop, *m_settings, programFolder};
        m_window = std::make_unique<FrmMdi>(state, services, commandLine);
        m_preview = std::make_unique<PreviewWindow>(
            *m_window, PreviewContext{state.invoice, state.layout, messages, programFolder, nullptr,
                                      state.anticipada});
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
    }

    PreviewForm* form() const { return m_preview->form(); }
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
    template <class T> T* child(const char* name) const {
        return form()->findChild<T*>(QLatin1String(name));
    }
    QString pageLabel() const { return child<QLabel>("lblPagina")->text(); }
    QString shownText() const {
        const Hoja* page = form()->hojaLrg()->page();
        if (!page || page->items().empty())
            return QString();
        const auto* text = std::get_if<Hoja::TextItem>(&page->items()[0]);
        return text ? text->text : QString();
    }
    QString writeFile(const char* name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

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
    EXPECT_NEAR(pageWidth(), 11827, 15);
    EXPECT_NEAR(form()->hojaLrg()->height() * 15.0, 15456, 15);
    EXPECT_TRUE(form()->hojaLrg()->hasCachedImage());
    EXPECT_EQ(form()->tag(), u"fondo-factura.svg");
    ASSERT_EQ(form()->documento().pageCount(), 1);
    EXPECT_FALSE(form()->documento().page(0).items().empty());
    EXPECT_EQ(form()->hojaLrg()->page(), &form()->documento().page(0));
    EXPECT_TRUE(child<QWidget>("picPaginas")->isHidden()); // one page: no page strip
    EXPECT_TRUE(messages.shown.empty());
}

// A document composed on A4 shows at the A4 page's size, on every page.
TEST_F(Preview, AnA4DocumentShowsAtItsOwnSize) {
    Estilo estilo;
    estilo.papel = QStringLiteral("A4");
    state.looks = LookSource(estilo);
    m_preview = std::make_unique<PreviewWindow>(
        *m_window, PreviewContext{state.invoice, state.layout, messages, Assets, &state.looks});
    m_window->setPreview(m_preview.get());
    open(writeFile("a4.xml", bench::Invoice40(60)));
    ASSERT_NE(form(), nullptr);
    ASSERT_GT(form()->documento().pageCount(), 1);
    for (int page : {0, 1}) {
        form()->showPage(page);
        EXPECT_NEAR(pageWidth(), A4Paper.pageWidth(), 15);
        EXPECT_NEAR(form()->hojaLrg()->height() * 15.0, A4Paper.pageHeight(), 15);
    }
}

TEST_F(Preview, EveryOpenStartsAgainAtOneHundredPercent) {
    open(Sample);
    zoomEntry(7)->trigger(); // 200%
    EXPECT_EQ(m_window->zoomText(), u"200%");
    EXPECT_NEAR(pageWidth(), 2 * 11827, 30);
    open(Sample);
    EXPECT_EQ(dialogs.calls, 1);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(m_window->zoomText(), u"100%");
    EXPECT_NEAR(pageWidth(), 11827, 15);
}

TEST_F(Preview, EscalarWritesTheFitPercentage) {
    open(Sample);
    zoomEntry(9)->trigger();
    const int fit = FitPercent(form()->vScroll()->x() * 15.0);
    EXPECT_EQ(m_window->zoomText(), QString::number(fit) + u'%');
    ASSERT_TRUE(form()->layout().has_value());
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
    for (const char* typed : {"0", "5000%", "-20", "doble"}) {
        m_window->setZoomText(QLatin1String(typed));
        form()->ApplyZoom(0);
        EXPECT_EQ(form()->hojaLrg()->size(), size) << typed;
    }
    // The largest zoom is too big to keep as an image: it is drawn where it shows.
    form()->ApplyZoom(1000);
    EXPECT_NEAR(pageWidth(), 118270, 15);
    EXPECT_FALSE(form()->hojaLrg()->hasCachedImage());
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
    EXPECT_EQ(test::FacturaOf(state.invoice).Folio, u"1042");

    open(Sample); // the close box does the same
    m_preview->frame()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_preview->isLoaded());
    EXPECT_FALSE(commandsEnabled());
    EXPECT_EQ(text("txtXML"), u"Codigo XML");
}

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
    start(m_dir.path());
    open(Sample);
    ASSERT_TRUE(m_preview->isLoaded());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              u"El Archivo XML contiene 8 conceptos\r\nEl Formato solo puede mostrar 5 ");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(messages.shown[0].caption, u"Velkaro XML");
}

TEST_F(Preview, ADocumentCutAtThePageLimitShowsItsPagesThenSaysSo) {
    open(writeFile("larga.xml", velkaro::bench::Invoice40PastThePageLimit()));
    ASSERT_TRUE(m_preview->isLoaded());
    EXPECT_EQ(form()->documento().pageCount(), MaxDocumentPages);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("El documento pasaría de %1 páginas; se detuvo la composición.")
                  .arg(MaxDocumentPages));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
}

// The layout file of the program folder, as the shipped one with line number (from 1)
// replaced; 0 replaces none.
QByteArray shippedLayoutWith(int number, const QString& replace) {
    QFile plain(Assets + QStringLiteral("/VelkaroXML.txt"));
    EXPECT_TRUE(plain.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(plain.readAll()).split(u'\n');
    if (number > 0)
        lines[number - 1] = replace;
    QByteArray vkp;
    for (const QString& line : lines)
        vkp += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line).toLatin1() + "\r\n";
    return vkp;
}

TEST_F(Preview, ALayoutThatCannotBeReadIsToldOnceOverTheDrawnPage) {
    const QString vkp = m_dir.filePath(FormatoFileName);
    const struct {
        const char* name;
        QByteArray layout; // none: no file
        ShownMessage shown;
    } cases[] = {
        // Nothing read: the table has no rows, and its overflow is not told on top.
        {"missing",
         {},
         {QStringLiteral("No se pudo leer el formato %1: no existe.").arg(vkp),
          MsgIcon::Exclamation, AppTitle}},
        {"bad_line",
         shippedLayoutWith(12, QStringLiteral("sin signo igual")),
         {QString::fromUtf8("No se pudo leer el formato %1: la línea 12 no es válida.").arg(vkp),
          MsgIcon::Exclamation, AppTitle}},
        // The load's own message, and no second one.
        {"bad_signature",
         shippedLayoutWith(1, QStringLiteral("Otro")),
         {MsgFormatoInvalido, MsgIcon::Critical, AppTitle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(vkp);
        if (!c.layout.isEmpty())
            writeFile("VelkaroXML.vkp", c.layout);
        start(m_dir.path());
        messages.shown.clear();
        open(Sample);
        ASSERT_TRUE(m_preview->isLoaded());
        EXPECT_EQ(form()->documento().pageCount(), 1); // the page is drawn all the same
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.shown.text);
        EXPECT_EQ(messages.shown[0].icon, c.shown.icon);
        EXPECT_EQ(messages.shown[0].caption, c.shown.caption);
    }
    // With the lines before line 12 read, the page has the fields they place.
    writeFile("VelkaroXML.vkp", shippedLayoutWith(12, QStringLiteral("sin signo igual")));
    open(Sample);
    EXPECT_FALSE(form()->documento().page(0).items().empty());

    // A 4.0 does not use the file: no message.
    QFile::remove(vkp);
    messages.shown.clear();
    open(writeFile("cfdi40.xml",
                   "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
                   "Total=\"10.00\"><cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http:"
                   "//www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/>"
                   "</cfdi:Complemento></cfdi:Comprobante>"));
    ASSERT_TRUE(m_preview->isLoaded());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Preview, SeveralPagesAreShownOneAtATimeAtTheSameZoom) {
    open(Sample);
    zoomEntry(8)->trigger(); // 300%: the page scrolls both ways
    auto* strip = child<QWidget>("picPaginas");
    auto* anterior = child<QPushButton>("cmdAnterior");
    auto* siguiente = child<QPushButton>("cmdSiguiente");
    QScrollBar* v = form()->vScroll();
    QScrollBar* h = form()->hScroll();
    EXPECT_EQ(h->y() + h->height(), form()->height());

    form()->setDocumento(ThreePages());
    // The strip takes the bottom edge; the bars move up above it.
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(h->y() + h->height(), strip->y());
    EXPECT_EQ(strip->y() + strip->height(), form()->height());
    EXPECT_EQ(m_window->zoomText(), u"300%");
    EXPECT_NEAR(pageWidth(), 3 * 11827, 30);
    EXPECT_EQ(pageLabel(), QString::fromUtf8("Página 1 de 3"));
    EXPECT_EQ(shownText(), u"Hoja uno");
    EXPECT_FALSE(anterior->isEnabled());
    EXPECT_TRUE(siguiente->isEnabled());

    // The buttons draw the next page in place of the first, at the same zoom and across
    // position.
    QTest::keyClick(form(), Qt::Key_End);
    const QImage first = form()->hojaLrg()->grab().toImage();
    const QSize size = form()->hojaLrg()->size();
    QTest::mouseClick(siguiente, Qt::LeftButton);
    EXPECT_EQ(pageLabel(), QString::fromUtf8("Página 2 de 3"));
    EXPECT_EQ(shownText(), u"Hoja dos");
    EXPECT_NE(form()->hojaLrg()->grab().toImage(), first);
    EXPECT_EQ(form()->hojaLrg()->size(), size);
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_TRUE(anterior->isEnabled());
    EXPECT_TRUE(siguiente->isEnabled());
    QTest::mouseClick(siguiente, Qt::LeftButton);
    EXPECT_EQ(pageLabel(), QString::fromUtf8("Página 3 de 3"));
    EXPECT_EQ(shownText(), u"Hoja tres");
    EXPECT_TRUE(anterior->isEnabled());
    EXPECT_FALSE(siguiente->isEnabled());
    QTest::mouseClick(siguiente, Qt::LeftButton); // disabled at the last page
    EXPECT_EQ(form()->pageIndex(), 2);
    QTest::mouseClick(anterior, Qt::LeftButton);
    EXPECT_EQ(pageLabel(), QString::fromUtf8("Página 2 de 3"));

    // The keys, from the second page at its top: Ctrl changes page and stops at the ends; PgDn
    // at the bottom goes on to the top of the next page, PgUp at the top to the bottom of the
    // previous one.
    const auto PgDn = Qt::Key_PageDown;
    const auto PgUp = Qt::Key_PageUp;
    const auto ctrl = Qt::ControlModifier;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
        bool atBottom;
    } steps[] = {{PgUp, ctrl, 0, false}, {PgUp, ctrl, 0, false}, {PgDn, ctrl, 1, false},
                 {PgDn, ctrl, 2, false}, {PgDn, ctrl, 2, false}, {PgUp, {}, 1, true},
                 {PgUp, {}, 1, false},   {PgUp, {}, 0, true},    {PgUp, {}, 0, false},
                 {PgUp, {}, 0, false},   {PgDn, {}, 0, true},    {PgDn, {}, 1, false},
                 {PgDn, {}, 1, true},    {PgDn, {}, 2, false},   {PgDn, {}, 2, true},
                 {PgDn, {}, 2, true}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE(i);
        QTest::keyClick(form(), step.key, step.modifiers);
        EXPECT_EQ(form()->pageIndex(), step.page);
        EXPECT_EQ(pageLabel(), QString::fromUtf8("Página %1 de 3").arg(step.page + 1));
        EXPECT_EQ(shownText(), ThreePagesText(step.page));
        EXPECT_EQ(v->value(), step.atBottom ? v->maximum() : 0);
    }
    // At the bottom the page's bottom edge meets the bars, above the strip.
    EXPECT_NEAR(form()->hojaLrg()->geometry().bottom() + 1, h->y(), 2);

    // A zoom change keeps the page; with the whole page in view PgDn and PgUp change page.
    QTest::keyClick(form(), Qt::Key_PageUp, ctrl);
    zoomEntry(0)->trigger(); // 25%
    EXPECT_EQ(form()->pageIndex(), 1);
    EXPECT_EQ(shownText(), u"Hoja dos");
    EXPECT_NEAR(pageWidth(), 0.25 * 11827, 15);
    ASSERT_FALSE(v->isEnabled());
    QTest::keyClick(form(), Qt::Key_PageDown);
    EXPECT_EQ(form()->pageIndex(), 2);
    QTest::keyClick(form(), Qt::Key_PageUp);
    QTest::keyClick(form(), Qt::Key_PageUp);
    EXPECT_EQ(form()->pageIndex(), 0);

    // The next open shows its one page without the strip, the bars down at the edge again.
    open(Sample);
    EXPECT_EQ(form()->documento().pageCount(), 1);
    EXPECT_TRUE(child<QWidget>("picPaginas")->isHidden());
    EXPECT_EQ(form()->hScroll()->y() + form()->hScroll()->height(), form()->height());
}

TEST_F(Preview, A40OpensWithItsComposedPagesLikeA32) {
    const QString cfdi40 = writeFile(
        "cfdi40.xml",
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
        "Serie=\"A\" Folio=\"77\" Total=\"987654.33\" SubTotal=\"987654.33\" Moneda=\"MXN\">"
        "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\"/>"
        "<cfdi:Conceptos><cfdi:Concepto Cantidad=\"1\" Descripcion=\"Servicio\" "
        "ValorUnitario=\"987654.33\" Importe=\"987654.33\"/></cfdi:Conceptos>"
        "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
        "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U40\"/></cfdi:Complemento>"
        "</cfdi:Comprobante>");
    open(cfdi40);
    ASSERT_TRUE(m_preview->isLoaded());
    ASSERT_TRUE(test::ComprobanteOf(state.invoice));
    EXPECT_TRUE(messages.shown.empty()); // neither "not available" nor the 3.2 overflow
    EXPECT_TRUE(commandsEnabled());
    EXPECT_EQ(m_window->zoomText(), u"100%");
    EXPECT_NEAR(pageWidth(), 11827, 15);
    EXPECT_TRUE(text("txtData").contains(u"Total - 987654.33"));
    // The composer's pages, not the 3.2 page of an empty record.
    Documento composed;
    ComposeCfdi(composed, *test::ComprobanteOf(state.invoice), PageLocale());
    ASSERT_EQ(form()->documento().pageCount(), composed.pageCount());
    for (int i = 0; i < composed.pageCount(); ++i)
        EXPECT_EQ(form()->documento().page(i).items().size(), composed.page(i).items().size());
    EXPECT_EQ(child<QWidget>("picPaginas")->isHidden(), composed.pageCount() == 1);
    EXPECT_EQ(pageLabel(), QString::fromUtf8("Página 1 de %1").arg(composed.pageCount()));

    // Closing and opening again, as with a 3.2.
    m_window->findChild<QAction*>(QStringLiteral("mnuFileClose"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_preview->isLoaded());
    EXPECT_EQ(text("txtXML"), u"Codigo XML");
    open(cfdi40);
    ASSERT_TRUE(m_preview->isLoaded());
    EXPECT_EQ(form()->documento().pageCount(), composed.pageCount());
    open(Sample);
    ASSERT_TRUE(m_preview->isLoaded());
    EXPECT_FALSE(test::ComprobanteOf(state.invoice));
    EXPECT_EQ(form()->documento().pageCount(), 1);
    EXPECT_EQ(form()->tag(), u"fondo-factura.svg");
    EXPECT_TRUE(messages.shown.empty());
}

// The main window's area, where the preview lives.
QRect areaRect(const FrmMdi& window) {
    return QRect(QPoint(0, 0), window.mdiArea()->viewport()->size());
}

TEST_F(Preview, ThePreviewFollowsTheMainWindow) {
    open(Sample);
    QMdiSubWindow* frame = m_preview->frame();
    EXPECT_EQ(frame->geometry(), areaRect(*m_window));
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"smaller", [this] { m_window->resize(700, 500); }},
        {"maximised", [this] { m_window->showMaximized(); }},
        {"restored", [this] { m_window->showNormal(); }},
        {"panel_hidden", [this] { m_window->toggleSidePanel(); }},
        {"larger", [this] { m_window->resize(1100, 800); }},
        {"panel_shown", [this] { m_window->toggleSidePanel(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const QRect before = areaRect(*m_window);
        c.change();
        QCoreApplication::processEvents();
        EXPECT_NE(areaRect(*m_window), before); // the change did change the area
        EXPECT_EQ(frame->geometry(), areaRect(*m_window));
        // The page is placed again for the new size as the preview's own resize places it:
        // centred across where it is narrower than the visible area.
        const int visible = form()->vScroll()->x();
        const int page = form()->hojaLrg()->width();
        if (page < visible) {
            EXPECT_NEAR(form()->hojaLrg()->x(), (visible - page) / 2, 1);
        }
        EXPECT_EQ(form()->vScroll()->geometry().right() + 1, form()->width());
    }

    // A preview made smaller by the user keeps its size, and stays inside the area.
    frame->setGeometry(300, 200, 350, 300);
    m_window->resize(700, 500);
    QCoreApplication::processEvents();
    const QRect area = areaRect(*m_window);
    EXPECT_TRUE(area.contains(frame->geometry()));
    EXPECT_LE(frame->width(), 350);
    EXPECT_NE(frame->geometry(), area);
}

TEST_F(Preview, AFileFromTheCommandLineFillsTheAreaTheWindowEndsWith) {
    // The file opens at the first resize, before the window manager gives the window its
    // final size (maximised, say).
    const QString programFolder = Assets;
    m_settings.reset();
    start(programFolder, Sample);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(messages.shown.empty());
    m_window->resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_preview->frame()->geometry(), areaRect(*m_window));
}

// The file the window opens with, read, composed and drawn on a thread of its own while the
// window is built, shows as the window shows it when it does that work itself; a file drawn
// ahead for anything else than what the window then shows is not used.
TEST_F(Preview, TheFileTheWindowOpensWithIsDrawnAheadAsTheWindowDrawsIt) {
    const QString cfdi40 = writeFile("cfdi40.xml", bench::Invoice40(40));
    Estilo verde;
    verde.colorPrincipal = QStringLiteral("darkgreen");
    const QString otroFolder = m_dir.filePath(QStringLiteral("otro"));
    for (const QString& path : {Sample, cfdi40}) {
        SCOPED_TRACE(path.toStdString());
        state = AppState();
        start(Assets, path);
        ASSERT_NE(form(), nullptr);
        const QImage own = form()->hojaLrg()->cachedImage();
        const int pages = form()->documento().pageCount();
        const QString xml = text("txtXML"), data = text("txtData");
        const QString tag = form()->tag();
        ASSERT_FALSE(own.isNull());

        const struct {
            const char* name;
            VistaAnticipada::Entrada entrada;
        } cases[] = {
            {"the same file", {path, Assets, Estilo{}, qApp->devicePixelRatio()}},
            {"another file", {Assets + QStringLiteral("/otra.xml"), Assets, Estilo{}, 1}},
            {"another look", {path, Assets, verde, qApp->devicePixelRatio()}},
            {"another program folder", {path, otroFolder, Estilo{}, 1}},
            {"another screen", {path, Assets, Estilo{}, 2 * qApp->devicePixelRatio()}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            state = AppState();
            VistaAnticipada ahead(c.entrada);
            state.anticipada = &ahead;
            start(Assets, path);
            ASSERT_NE(form(), nullptr);
            EXPECT_EQ(form()->hojaLrg()->cachedImage(), own);
            EXPECT_EQ(form()->documento().pageCount(), pages);
            EXPECT_EQ(form()->tag(), tag);
            EXPECT_EQ(text("txtXML"), xml);
            EXPECT_EQ(text("txtData"), data);
            EXPECT_TRUE(messages.shown.empty());
            // What the window took is gone; what it did not take was dropped.
            EXPECT_FALSE(ahead.tomarLectura(path));
            EXPECT_FALSE(ahead.tomarVista(Assets, Estilo{}));
            m_preview.reset();
            m_window.reset();
            state.anticipada = nullptr;
        }
    }
}

// The window's style and icon as the program sets them, for one test; the application's style
// and icon before them afterwards.
class EstiloDeLaVentana {
public:
    EstiloDeLaVentana()
        : m_antes(QApplication::style()->name()), m_icono(QApplication::windowIcon()) {
        QApplication::setStyle(new EstiloIconosDiferidos);
        QApplication::setWindowIcon(AppIcon());
    }
    ~EstiloDeLaVentana() {
        QApplication::setStyle(m_antes);
        QApplication::setWindowIcon(m_icono);
    }
    const QString& antes() const { return m_antes; }

private:
    QString m_antes;
    QIcon m_icono;
};

// The window with an invoice open paints without reading the standard icons of what it keeps
// hidden (its toolbars' extension buttons, the dock's buttons, the preview frame's system menu);
// an icon is read when it is drawn, once, and is the style's own picture.
TEST_F(Preview, TheWindowPaintsWithoutReadingTheIconsOfWhatItKeepsHidden) {
    EstiloDeLaVentana estilo;
    const int antes = IconosDiferidosLeidos();
    start(Assets, Sample);
    ASSERT_NE(form(), nullptr);
    m_window->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(IconosDiferidosLeidos(), antes);

    auto* frame = m_window->findChild<QMdiSubWindow*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(frame->systemMenu()->actions().isEmpty());
    const QIcon cerrar = frame->systemMenu()->actions().constLast()->icon(); // "Close"
    EXPECT_EQ(IconosDiferidosLeidos(), antes);
    ASSERT_FALSE(cerrar.isNull()); // asking reads it
    EXPECT_EQ(IconosDiferidosLeidos(), antes + 1);
    const QImage leida = cerrar.pixmap(16).toImage();
    EXPECT_EQ(IconosDiferidosLeidos(), antes + 1);

    std::unique_ptr<QStyle> base(QStyleFactory::create(estilo.antes()));
    ASSERT_TRUE(base);
    EXPECT_EQ(leida, base->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16).toImage());
}

// The pieces are taken in their order, each once, and only for what they were made for.
TEST(VistaAnticipada, HandsItsPiecesInOrderAndOnlyForWhatTheyWereMadeFor) {
    const QString other = Assets + QStringLiteral("/otra.xml");
    Estilo verde;
    verde.colorPrincipal = QStringLiteral("darkgreen");
    const VistaAnticipada::Entrada sample{Sample, Assets, Estilo{}, 1};

    {
        VistaAnticipada ahead(sample);
        EXPECT_FALSE(ahead.tomarVista(Assets, Estilo{})); // not before its read
        auto read = ahead.tomarLectura(Sample);
        ASSERT_TRUE(read);
        QByteArray bytes;
        const cfdi::InvoiceRead own =
            cfdi::ReadInvoiceFile(Sample, cfdi::PanelTexts::Build, &bytes);
        EXPECT_EQ(read->result.outcome, own.outcome);
        EXPECT_EQ(read->result.xmlText, own.xmlText);
        EXPECT_EQ(read->result.dataText, own.dataText);
        EXPECT_EQ(read->bytes, bytes);
        auto vista = ahead.tomarVista(Assets, Estilo{});
        ASSERT_TRUE(vista);
        ASSERT_EQ(vista->rendering.document.pageCount(), 1);
        EXPECT_EQ(vista->layout.backImageTag, u"fondo-factura.svg");
        // The document comes as soon as it is composed; the copy of its first page when drawn.
        const Hoja& page = vista->rendering.document.page(0);
        const QImage copia = ahead.tomarCopia();
        EXPECT_EQ(copia, PageView::drawCopy(&page, PreviewPageSize(page, 100), 1));
        EXPECT_EQ(vista->copia, copia.size());
        EXPECT_FALSE(ahead.tomarVista(Assets, Estilo{})); // each once
        EXPECT_FALSE(ahead.tomarLectura(Sample));
        EXPECT_TRUE(ahead.tomarCopia().isNull());
    }
    {
        // The copy only after its document, and for it.
        VistaAnticipada ahead(sample);
        ASSERT_TRUE(ahead.tomarLectura(Sample));
        EXPECT_TRUE(ahead.tomarCopia().isNull());
        EXPECT_TRUE(ahead.tomarVista(Assets, Estilo{}));
        ahead.soltar(); // the open is over; the copy stays for the document it took
        EXPECT_FALSE(ahead.tomarCopia().isNull());
    }
    const struct {
        const char* name;
        std::function<bool(VistaAnticipada&)> take; // true when the document was handed
    } refusals[] = {
        {"another file",
         [&](VistaAnticipada& a) {
             return a.tomarLectura(other).has_value() || a.tomarLectura(Sample).has_value() ||
                    a.tomarVista(Assets, Estilo{}).has_value();
         }},
        {"another look",
         [&](VistaAnticipada& a) {
             return !a.tomarLectura(Sample) || a.tomarVista(Assets, verde).has_value() ||
                    a.tomarVista(Assets, Estilo{}).has_value();
         }},
        {"another program folder",
         [&](VistaAnticipada& a) {
             return !a.tomarLectura(Sample) || a.tomarVista(other, Estilo{}).has_value();
         }},
        {"let go after its read",
         [&](VistaAnticipada& a) {
             const bool read = a.tomarLectura(Sample).has_value();
             a.soltar();
             return !read || a.tomarVista(Assets, Estilo{}).has_value();
         }},
        {"let go before its read",
         [&](VistaAnticipada& a) {
             a.soltar();
             return a.tomarLectura(Sample).has_value() ||
                    a.tomarVista(Assets, Estilo{}).has_value();
         }},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        VistaAnticipada ahead(sample);
        EXPECT_FALSE(c.take(ahead));
    }

    // A file that is no invoice (a drawing's XML) is read and not composed.
    const QString path = Assets + QStringLiteral("/fondo-factura.svg");
    VistaAnticipada ahead({path, Assets, Estilo{}, 1});
    const auto read = ahead.tomarLectura(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->result.outcome, cfdi::InvoiceOutcome::NotInvoice);
    EXPECT_FALSE(ahead.tomarVista(Assets, Estilo{}));
}

// A copy offered while it is still being drawn elsewhere is taken when the view first shows
// it, once, only for its page at its size; before the view draws any page itself, the drawing
// elsewhere is waited for and its copy dropped.
TEST(PageViewOffer, TakesTheCopyAtItsFirstShowingOrWaitsForItBeforeDrawing) {
    const Documento pages = ThreePages();
    const Hoja* first = &pages.page(0);
    const Hoja* second = &pages.page(1);
    const QSize size = PreviewPageSize(*first, 100);
    QImage red(size, QImage::Format_RGB32);
    red.fill(Qt::red);
    const struct {
        const char* name;
        QImage given;                       // what the drawing elsewhere gives
        std::function<void(PageView&)> act; // after the offer
        int takenAtSize;                    // takes by the time setZoomSize or act returned
        const Hoja* shown;                  // the page the view then shows
        QSize shownSize;
        bool offeredShown; // the view shows the copy offered
    } cases[] = {
        {"shown at its size", red, [&](PageView& v) { v.setZoomSize(size); }, 0, first, size, true},
        {"shown at another size", red, [&](PageView& v) { v.setZoomSize(size / 2); }, 1, first,
         size / 2, false},
        {"another page shown first", red,
         [&](PageView& v) {
             v.setZoomSize(size);
             v.setPage(second);
         },
         1, second, size, false},
        {"the page drawn again", red,
         [&](PageView& v) {
             v.setZoomSize(size);
             v.pageChanged();
             v.setZoomSize(size);
         },
         1, first, size, false},
        {"no copy came", QImage(), [&](PageView& v) { v.setZoomSize(size); }, 0, first, size,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageView view(first);
        int takes = 0;
        view.offerCopy(first, size, 1, [&] {
            ++takes;
            return c.given;
        });
        c.act(view);
        EXPECT_EQ(takes, c.takenAtSize);
        const QImage shown = view.cachedImage();
        EXPECT_EQ(takes, 1);
        EXPECT_EQ(view.page(), c.shown);
        if (c.offeredShown)
            EXPECT_EQ(shown, red);
        else
            EXPECT_EQ(shown, PageView::drawCopy(c.shown, c.shownSize, 1));
        view.cachedImage();
        EXPECT_EQ(takes, 1);
    }
}

TEST_F(Preview, AMaximisedPreviewFitsTheWidthAgainWhenTheSidePanelToggles) {
    open(Sample);
    m_preview->frame()->showMaximized();
    QCoreApplication::processEvents();
    const auto fitNow = [this] {
        return QString::number(FitPercentDown(form()->vScroll()->x() * 15.0)) + u'%';
    };
    const QString withPanel = m_window->zoomText();
    EXPECT_EQ(withPanel, fitNow());
    m_window->toggleSidePanel();
    // The fit follows once the area's resize is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->zoomText() != withPanel; }, 1000));
    EXPECT_EQ(m_window->zoomText(), fitNow());
    EXPECT_EQ(form()->percent(), m_window->zoomText().chopped(1).toInt());
}

TEST_F(Preview, TheZoomBoxShowsTheZoomInForceAfterARefusedValue) {
    open(Sample);
    zoomEntry(4)->trigger(); // 125%
    auto* combo = m_window->findChild<QComboBox*>(QStringLiteral("cmboZoom"));
    auto* pathBox = m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"));
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const QSize size = form()->hojaLrg()->size();
    // Typing zooms at every keystroke that leaves a zoom: "5000" goes to 500% on its way.
    const struct {
        const char* typed;
        bool enter; // settled by Enter, else by leaving the box
        const char* shown;
    } cases[] = {
        {"abc%", false, "125%"},  {"0%", false, "125%"},  {"-20", true, "125%"},
        {"5000%", false, "500%"}, {"5000", true, "500%"}, {"150", false, "150%"},
        {"abc", true, "150%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QLatin1String(c.typed));
        if (c.enter)
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        else
            pathBox->setFocus();
        EXPECT_EQ(m_window->zoomText(), QLatin1String(c.shown));
        EXPECT_EQ(form()->percent(), QString::fromLatin1(c.shown).chopped(1).toInt());
    }
    EXPECT_NE(form()->hojaLrg()->size(), size); // 150% was taken
}

TEST_F(Preview, ZoomKeysStepFromTheZoomInForce) {
    open(Sample);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const struct {
        Qt::Key key;
        int percent;
    } steps[] = {{Qt::Key_Plus, 125},
                 {Qt::Key_Minus, 100},
                 {Qt::Key_Minus, 75},
                 {Qt::Key_0, 100},
                 {Qt::Key_Plus, 125}};
    for (const auto& s : steps) {
        QTest::keyClick(form(), s.key, Qt::ControlModifier);
        EXPECT_EQ(form()->percent(), s.percent);
        EXPECT_EQ(m_window->zoomText(), QString::number(s.percent) + u'%');
        EXPECT_NEAR(pageWidth(), s.percent * 118.27, 15);
    }
    m_window->setZoomText(QStringLiteral("300%"));
    QTest::keyClick(form(), Qt::Key_Plus, Qt::ControlModifier); // past the list's entries
    EXPECT_EQ(form()->percent(), 400);
    EXPECT_EQ(m_window->zoomText(), u"400%");
}

TEST_F(Preview, PathsGivenWhileAPreviewIsShownOpenWithoutTheDialog) {
    QFile sample(Sample);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const QString typed = writeFile("tecleada.xml", bytes);
    const QString dropped = writeFile("soltada.xml", bytes);
    open(Sample);
    dialogs = ScriptedDialogs(); // the user would cancel

    auto* pathBox = m_window->findChild<QLineEdit*>(QStringLiteral("txtFile"));
    pathBox->setText(typed);
    QTest::keyClick(pathBox, Qt::Key_Return);
    EXPECT_EQ(pathBox->text(), typed);
    ASSERT_NE(form(), nullptr);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &drop);
    // The file opens once the drop is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pathBox->text() == dropped; }, 1000));
    ASSERT_NE(form(), nullptr);

    const QStringList recent = m_window->recentFiles().paths();
    ASSERT_EQ(recent.size(), 3);
    m_window->openPath(recent[1]); // as its entry in Archivo > Abiertos recientemente
    EXPECT_EQ(pathBox->text(), typed);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(dialogs.calls, 0);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
