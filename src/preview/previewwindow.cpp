#include "previewwindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace velkaro {

PreviewWindow::PreviewWindow(PreviewHost& host, PreviewContext context, QObject* parent)
    : QObject(parent), m_host(host), m_context(std::move(context)) {}

PreviewWindow::~PreviewWindow() {
    if (m_frame) {
        m_frame->removeEventFilter(this);
        delete m_frame;
    }
}

void PreviewWindow::show() {
    unload();
    QMdiArea* area = m_host.mdiArea();
    m_form = new FrmPrn(m_host, m_context);
    m_frame = area->addSubWindow(m_form);
    m_frame->setAttribute(Qt::WA_DeleteOnClose);
    m_frame->setWindowTitle(m_form->windowTitle());
    m_frame->installEventFilter(this);

    m_host.setCommandsEnabled(true);
    const LayoutRead layout = m_form->PreviewDocument();
    m_frame->show();
    m_frame->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    m_form->setFocus();
    // The page is drawn whatever its layout file held; a file that could not be read to its
    // end is named once the page shows (a wrong signature is not: the load has said so). That
    // one message is all: the table's rows are not known either, so no overflow is told.
    if (layout.failed()) {
        m_context.ExcedeMaxProd = false;
        if (!layout.result.ok())
            m_context.messages.show(layout.failureText(), MsgIcon::Exclamation, AppTitle);
    }
}

void PreviewWindow::unload() {
    if (m_frame)
        m_frame->close();
}

void PreviewWindow::applyZoom(int percentage) {
    if (m_form)
        m_form->ApplyZoom(percentage);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && event->type() == QEvent::Close)
        closing();
    return QObject::eventFilter(watched, event);
}

void PreviewWindow::closing() {
    m_frame->removeEventFilter(this);
    m_frame = nullptr;
    m_form = nullptr;
    m_host.setCommandsEnabled(false);
    m_host.resetPanels();
}

} // namespace velkaro
