#include "preview/previewwindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>

namespace velkaro {

PreviewWindow::PreviewWindow(PreviewHost& host, PreviewContext context, QObject* parent)
    : QObject(parent), m_host(host), m_context(std::move(context)) {}

PreviewWindow::~PreviewWindow() {
    if (m_area)
        m_area->removeEventFilter(this);
    if (m_frame) {
        m_frame->removeEventFilter(this);
        delete m_frame;
    }
}

PreviewShown PreviewWindow::show() {
    unload();
    QMdiArea* area = m_host.mdiArea();
    m_form = new PreviewForm(m_host, m_context);
    m_frame = area->addSubWindow(m_form);
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->setWindowTitle(m_form->windowTitle());
    m_frame->installEventFilter(this);

    m_host.setCommandsEnabled(true);
    const Rendering drawn = m_form->PreviewDocument();
    // A file that is not a layout file at all is told at once, as its load finds it.
    const bool badSignature =
        drawn.layout.failed() && drawn.layout.result.status == FormatoStatus::BadSignature;
    if (badSignature)
        m_context.messages.show(MsgFormatoInvalido, MsgIcon::Critical, AppTitle);
    m_frame->show();
    m_frame->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    m_area = area->viewport();
    m_area->installEventFilter(this);
    m_form->setFocus();
    PreviewShown shown{drawn.overflow, drawn.lookWarnings};
    // The page is drawn whatever its layout file held; a file that could not be read to its
    // end is named once the page shows. That one message is all: the table's rows are not
    // known either, so no overflow is told.
    if (drawn.layout.failed()) {
        shown.overflow.clear();
        if (!badSignature)
            m_context.messages.show(drawn.layout.failureText(), MsgIcon::Exclamation, AppTitle);
    }
    // A document that could not be composed says why, in place of a blank page.
    if (!drawn.error.isEmpty())
        m_context.messages.show(drawn.error, MsgIcon::Critical, AppTitle);
    // A document cut at the page limit shows its pages, then says why they end there.
    if (!drawn.stopped.isEmpty())
        m_context.messages.show(drawn.stopped, MsgIcon::Information, AppTitle);
    return shown;
}

void PreviewWindow::unload() {
    if (m_frame)
        m_frame->close();
}

void PreviewWindow::applyZoom(int percentage) {
    if (m_form)
        m_form->ApplyZoom(percentage);
}

int PreviewWindow::zoomInForce() const {
    return m_form ? m_form->percent() : 0;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && event->type() == QEvent::Close) {
        closing();
    } else if (watched == m_area && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        areaResized(resize->oldSize(), resize->size());
    }
    return QObject::eventFilter(watched, event);
}

void PreviewWindow::areaResized(const QSize& oldSize, const QSize& newSize) {
    // A maximised or minimised preview is placed by the area itself.
    if (!m_frame || m_frame->isMaximized() || m_frame->isMinimized() || newSize.isEmpty())
        return;
    const QRect was = m_frame->geometry();
    if (was == QRect(QPoint(0, 0), oldSize)) {
        m_frame->setGeometry(QRect(QPoint(0, 0), newSize));
        return;
    }
    // Smaller than the area: as large as it was where it still fits, moved back inside.
    QRect kept(was.topLeft(), was.size().boundedTo(newSize));
    kept.moveLeft(qBound(0, kept.left(), newSize.width() - kept.width()));
    kept.moveTop(qBound(0, kept.top(), newSize.height() - kept.height()));
    if (kept != was)
        m_frame->setGeometry(kept);
}

void PreviewWindow::closing() {
    if (m_area)
        m_area->removeEventFilter(this);
    m_area = nullptr;
    m_frame->removeEventFilter(this);
    m_frame = nullptr;
    m_form = nullptr;
    m_host.setCommandsEnabled(false);
    m_host.resetPanels();
}

} // namespace velkaro
