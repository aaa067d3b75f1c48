#include "preview/previewform.h"

#include "compose/numberforms.h"
#include "document/twips.h"
#include "page/pagesize.h"
#include "preview/pageview.h"
#include "preview/vistaanticipada.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <utility>

namespace velkaro {

namespace {

constexpr int Zoom100Entry = 3;  // "100%" in the zoom choice
constexpr int BarThickness = 16; // 240 twips
constexpr int SmallChange = 10;
constexpr int LargeChange = 100;

// The window's geometry is in twips.
int px(double twips) {
    return TwipsToPixels(twips);
}

// The size of page's paper at 100 %, twips.
QSizeF paperSize(const Hoja& page) {
    const Paper& paper = PaperOfPage(page.width(), page.height());
    return QSizeF(paper.pageWidth(), paper.pageHeight());
}

} // namespace

PreviewForm::PreviewForm(PreviewHost& host, PreviewContext context, QWidget* parent)
    : QWidget(parent), m_host(host), m_context(std::move(context)) {
    setObjectName(QStringLiteral("frmPrn"));
    setWindowTitle(QString::fromUtf8("Representación Impresa"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);

    m_hojaLrg = new PageView(nullptr, this);
    auto makeBar = [this](Qt::Orientation o, const char* name) {
        auto* bar = new QScrollBar(o, this);
        bar->setObjectName(QLatin1String(name));
        bar->setMinimum(0);
        bar->setSingleStep(SmallChange);
        bar->setPageStep(LargeChange);
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    };
    m_vScroll = makeBar(Qt::Vertical, "VScroll");
    m_hScroll = makeBar(Qt::Horizontal, "HScroll");
    m_vScroll->setFixedWidth(BarThickness);
    m_hScroll->setFixedHeight(BarThickness);
    m_picCorner = new QWidget(this);
    m_picCorner->setObjectName(QStringLiteral("picCorner"));
    m_picCorner->setAutoFillBackground(true);
    m_picCorner->setBackgroundRole(QPalette::Window);
    m_picCorner->resize(BarThickness, BarThickness);

    // The page strip, below the bars; hidden while the document has a single page.
    m_picPaginas = new QWidget(this);
    m_picPaginas->setObjectName(QStringLiteral("picPaginas"));
    m_picPaginas->setAutoFillBackground(true);
    m_picPaginas->setBackgroundRole(QPalette::Window);
    auto* strip = new QHBoxLayout(m_picPaginas);
    strip->setContentsMargins(4, 2, 4, 2);
    auto makeButton = [this](const QString& text, const char* name) {
        auto* button = new QPushButton(text, m_picPaginas);
        button->setObjectName(QLatin1String(name));
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the page
        return button;
    };
    m_cmdAnterior = makeButton(QStringLiteral("Anterior"), "cmdAnterior");
    m_cmdSiguiente = makeButton(QStringLiteral("Siguiente"), "cmdSiguiente");
    m_lblPagina = new QLabel(m_picPaginas);
    m_lblPagina->setObjectName(QStringLiteral("lblPagina"));
    m_lblPagina->setAlignment(Qt::AlignCenter);
    m_lblPagina->setMinimumWidth(
        m_lblPagina->fontMetrics().horizontalAdvance(QStringLiteral("Página 000 de 000")) + 16);
    strip->addStretch();
    strip->addWidget(m_cmdAnterior);
    strip->addWidget(m_lblPagina);
    strip->addWidget(m_cmdSiguiente);
    strip->addStretch();
    m_picPaginas->setFixedHeight(m_picPaginas->sizeHint().height());
    m_picPaginas->hide();
    updatePageStrip();

    connect(m_hScroll, &QScrollBar::valueChanged, this, &PreviewForm::placePage);
    connect(m_vScroll, &QScrollBar::valueChanged, this, &PreviewForm::placePage);
    connect(m_cmdAnterior, &QPushButton::clicked, this, [this] { showPage(m_pageIndex - 1); });
    connect(m_cmdSiguiente, &QPushButton::clicked, this, [this] { showPage(m_pageIndex + 1); });
}

PreviewForm::~PreviewForm() {
    esperarDibujo();
}

void PreviewForm::esperarDibujo() const {
    if (VistaAnticipada* dibujando = std::exchange(m_dibujando, nullptr))
        dibujando->esperarDibujo();
}

const Documento& PreviewForm::documento() const {
    esperarDibujo();
    return m_documento;
}

QSize PreviewPageSize(const Hoja& page, int percent) {
    const QSizeF paper = paperSize(page);
    const QSizeF size = ZoomedPageSize(percent, paper.width(), paper.height());
    return QSize(px(size.width()), px(size.height()));
}

Rendering PreviewForm::PreviewDocument() {
    // Composing again may place the layout's pictures, which a first page being drawn ahead of
    // time may still be drawing.
    esperarDibujo();
    m_host.selectZoomEntry(Zoom100Entry);
    // The background is the one this preview's layout names (none before its first load).
    m_context.layout.backImageTag = m_tag;
    Rendering r;
    VistaAnticipada* dibujando = nullptr;
    std::optional<VistaAnticipada::Vista> ahead;
    if (m_context.anticipada)
        ahead = m_context.anticipada->tomarVista(
            m_context.programFolder, m_context.looks ? m_context.looks->estilo() : Estilo{});
    if (ahead) {
        r = std::move(ahead->rendering);
        m_context.layout = std::move(ahead->layout);
        dibujando = m_context.anticipada;
        // Its first page is still being drawn: the view takes the copy when it first shows it.
        if (!r.document.isEmpty())
            m_hojaLrg->offerCopy(&r.document.page(0), ahead->copia, ahead->ratio,
                                 [dibujando] { return dibujando->tomarCopia(); });
    } else if (m_context.invoice) {
        // The busy cursor over a window on the screen; a window not shown yet (the file it
        // opens with) would only wait for the cursor to load.
        const QWindow* shown = window()->windowHandle();
        const bool busy = shown && shown->isExposed();
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        r = RenderDocument(*m_context.invoice,
                           RenderOptions{m_context.programFolder, PageLocale(), &m_context.layout,
                                         nullptr, m_context.looks});
        if (busy)
            QGuiApplication::restoreOverrideCursor();
    }
    m_tag = m_context.layout.backImageTag;
    // What the page goes on without is told where the program was started from.
    for (const QString& warning : r.warnings)
        std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
    setDocumento(std::move(r.document));
    m_dibujando = dibujando;
    r.document = Documento();
    return r;
}

void PreviewForm::relayoutForPaper() {
    // A page of another paper (A4, or an A4 annex after a 3.2 page) is laid out again at the
    // zoom shown.
    if (m_layout && pageSize() != m_layoutPage)
        ApplyZoom(m_percent);
}

void PreviewForm::setDocumento(Documento doc) {
    esperarDibujo();
    m_documento = std::move(doc);
    m_pageIndex = 0;
    m_hojaLrg->setPage(m_documento.isEmpty() ? nullptr : &m_documento.page(0));
    relayoutForPaper();
    const bool several = m_documento.pageCount() > 1;
    if (several == m_picPaginas->isHidden()) {
        // The strip takes its height from the visible area, or gives it back.
        m_picPaginas->setVisible(several);
        placeBars();
        if (m_layout)
            ApplyZoom(m_percent);
    }
    if (m_vScroll->isEnabled())
        m_vScroll->setValue(0);
    updatePageStrip();
}

void PreviewForm::showPage(int index, bool fromBottom) {
    if (index < 0 || index >= m_documento.pageCount())
        return;
    m_pageIndex = index;
    m_hojaLrg->setPage(&m_documento.page(index));
    relayoutForPaper();
    if (m_vScroll->isEnabled())
        m_vScroll->setValue(fromBottom ? m_vScroll->maximum() : 0);
    updatePageStrip();
}

void PreviewForm::updatePageStrip() {
    const int count = m_documento.pageCount();
    m_lblPagina->setText(QStringLiteral("Página %1 de %2").arg(m_pageIndex + 1).arg(count));
    m_cmdAnterior->setEnabled(m_pageIndex > 0);
    m_cmdSiguiente->setEnabled(m_pageIndex + 1 < count);
}

double PreviewForm::visibleWidth() const {
    return PixelsToTwips(m_vScroll->x());
}
double PreviewForm::visibleHeight() const {
    return PixelsToTwips(m_hScroll->y());
}

QSizeF PreviewForm::pageSize() const {
    if (m_documento.isEmpty())
        return QSizeF(PageWidth, PageHeight);
    return paperSize(m_documento.page(m_pageIndex));
}

int PreviewForm::fitPagePercent() const {
    const QSizeF page = pageSize();
    return FitPagePercent(visibleWidth(), visibleHeight(), page.width(), page.height());
}

void PreviewForm::ApplyZoom(int percent) {
    if (percent == 0) {
        const QString text = m_host.zoomText();
        if (text == u"Escalar") {
            m_host.setZoomText(QString::number(FitPercentDown(visibleWidth(), pageSize().width())) +
                               u'%');
            return;
        }
        const auto typed = ParseZoomText(text);
        if (!typed)
            return;
        percent = *typed;
    }
    const QSizeF page = pageSize();
    const auto layout =
        LayoutPage(percent, visibleWidth(), visibleHeight(), page.width(), page.height());
    if (!layout)
        return;
    m_layout = layout;
    m_layoutPage = page;
    m_percent = percent;
    m_hojaLrg->setZoomSize(QSize(px(layout->width), px(layout->height)));
    const QSignalBlocker blockV(m_vScroll), blockH(m_hScroll);
    m_vScroll->setMaximum(qMax(0, layout->vMax));
    m_hScroll->setMaximum(qMax(0, layout->hMax));
    m_vScroll->setEnabled(layout->vEnabled);
    m_hScroll->setEnabled(layout->hEnabled);
    CenterPage();
}

void PreviewForm::CenterPage() {
    if (!m_layout)
        return;
    if (m_layout->hEnabled)
        m_hScroll->setValue(m_layout->hValue);
    if (m_layout->vEnabled)
        m_vScroll->setValue(m_layout->vValue);
    placePage();
}

void PreviewForm::placePage() {
    if (!m_layout)
        return;
    const double left = m_layout->hEnabled ? -10.0 * m_hScroll->value() : m_layout->left;
    const double top = m_layout->vEnabled ? -10.0 * m_vScroll->value() : m_layout->top;
    m_hojaLrg->move(px(left), px(top));
}

void PreviewForm::placeBars() {
    const int strip = m_picPaginas->isHidden() ? 0 : m_picPaginas->height();
    const int bottom = height() - strip; // the bars' area ends above the page strip
    m_vScroll->setGeometry(width() - m_vScroll->width(), 0, m_vScroll->width(),
                           qMax(0, bottom - m_hScroll->height()));
    m_hScroll->setGeometry(0, bottom - m_hScroll->height(), qMax(0, width() - m_vScroll->width()),
                           m_hScroll->height());
    m_picCorner->move(m_vScroll->x(), m_hScroll->y());
    m_picPaginas->setGeometry(0, bottom, width(), strip);
}

void PreviewForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBars();
    if (!isMaximised()) {
        ApplyZoom(0);
        // The main window's area resizes a maximised preview with its maximised state cleared
        // for the time of the resize (the side panel shown or hidden, say): the state is
        // looked at again once the resize is over.
        if (qobject_cast<const QMdiSubWindow*>(parentWidget()))
            QTimer::singleShot(0, this, [this] {
                if (isMaximised())
                    fitMaximised();
            });
    } else {
        fitMaximised();
    }
}

bool PreviewForm::isMaximised() const {
    const auto* frame = qobject_cast<const QMdiSubWindow*>(parentWidget());
    return frame && frame->isMaximized();
}

void PreviewForm::fitMaximised() {
    if (m_host.zoomLocked())
        return;
    const int fitPercent = FitPercentDown(visibleWidth(), pageSize().width());
    const QString fit = QString::number(fitPercent) + u'%';
    // The same text again would zoom to what is shown already.
    if (fit != m_host.zoomText() || percent() != fitPercent)
        m_host.setZoomText(fit);
}

void PreviewForm::keyPressEvent(QKeyEvent* event) {
    event->ignore(); // the key goes on to whoever else handles it
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        const bool down = event->key() == Qt::Key_PageDown;
        const int next = m_pageIndex + (down ? 1 : -1);
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(next);
            return;
        }
        // At the page's end in that direction (all of it in view counts) the key goes on to
        // the next page, at its top, or to the previous one, at its bottom.
        const bool atEnd =
            !m_vScroll->isEnabled() || m_vScroll->value() == (down ? m_vScroll->maximum() : 0);
        if (atEnd && next >= 0 && next < m_documento.pageCount()) {
            showPage(next, !down);
            return;
        }
    }
    QScrollBar* bar = nullptr;
    ScrollKey key{};
    switch (event->key()) {
    case Qt::Key_Down:
        bar = m_vScroll;
        key = ScrollKey::StepDown;
        break;
    case Qt::Key_Up:
        bar = m_vScroll;
        key = ScrollKey::StepUp;
        break;
    case Qt::Key_PageDown:
        bar = m_vScroll;
        key = ScrollKey::ToMaximum;
        break;
    case Qt::Key_PageUp:
        bar = m_vScroll;
        key = ScrollKey::ToMinimum;
        break;
    case Qt::Key_Right:
        bar = m_hScroll;
        key = ScrollKey::StepDown;
        break;
    case Qt::Key_Left:
        bar = m_hScroll;
        key = ScrollKey::StepUp;
        break;
    case Qt::Key_End:
        bar = m_hScroll;
        key = ScrollKey::ToMaximum;
        break;
    case Qt::Key_Home:
        bar = m_hScroll;
        key = ScrollKey::ToMinimum;
        break;
    default:
        break;
    }
    if (bar && bar->isEnabled())
        bar->setValue(ScrollByKey(key, bar->value(), bar->maximum()));
}

void PreviewForm::contextMenuEvent(QContextMenuEvent* event) {
    m_host.pageContextMenu(event->globalPos());
    event->accept();
}

void PreviewForm::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel zoom in (away from the user) and out, a step a notch.
    if (event->modifiers() & Qt::ControlModifier) {
        m_wheelZoom += event->angleDelta().y();
        for (; m_wheelZoom >= 120; m_wheelZoom -= 120)
            m_host.zoomStep(1);
        for (; m_wheelZoom <= -120; m_wheelZoom += 120)
            m_host.zoomStep(-1);
        event->accept();
        return;
    }
    QScrollBar* bar = event->modifiers() & Qt::ShiftModifier ? m_hScroll : m_vScroll;
    if (bar->isEnabled()) {
        // One notch of the wheel moves half a large change.
        bar->setValue(bar->value() - event->angleDelta().y() * (LargeChange / 2) / 120);
        event->accept();
    }
}

} // namespace velkaro
