#pragma once

#include "preview/previewform.h"
#include "preview/previewport.h"

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>

class QMdiSubWindow;

namespace velkaro {

// The preview window as the main window sees it: shown after a read, closed by the next
// Open, by Archivo > Cerrar or by its close box. It fills the main window's area and follows
// it when that area changes size (the window resized, maximised or restored, the side panel
// shown or hidden); a preview the user made smaller is kept inside the area.
class PreviewWindow : public QObject, public PreviewPort {
    Q_OBJECT
public:
    PreviewWindow(PreviewHost& host, PreviewContext context, QObject* parent = nullptr);
    ~PreviewWindow() override;

    bool isLoaded() const override { return m_frame != nullptr; }
    // Load: enables the commands, renders the document, then places the window over the main
    // window's area, which applies the zoom; a layout file the page could not read is then
    // named in a message.
    PreviewShown show() override;
    void unload() override;
    void applyZoom(int percentage) override;
    int zoomInForce() const override;
    int fitPagePercent() const override { return m_form ? m_form->fitPagePercent() : 0; }
    int pageCount() const override { return m_form ? m_form->pageCount() : 0; }
    int pageIndex() const override { return m_form ? m_form->pageIndex() : 0; }
    void showPage(int index) override {
        if (m_form)
            m_form->showPage(index);
    }

    // The window's content while it is loaded, or null.
    PreviewForm* form() const { return m_form; }
    QMdiSubWindow* frame() const { return m_frame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // QueryUnload and Unload: commands disabled, side-panel texts back to their prompts.
    void closing();
    // The main window's area went from oldSize to newSize: the preview follows it.
    void areaResized(const QSize& oldSize, const QSize& newSize);

    PreviewHost& m_host;
    PreviewContext m_context;
    QPointer<QMdiSubWindow> m_frame;
    QPointer<PreviewForm> m_form;
    QPointer<QWidget> m_area; // the viewport of the main window's area, while loaded
};

} // namespace velkaro
