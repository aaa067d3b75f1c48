#pragma once

#include <QString>

class QMdiArea;
class QPoint;

namespace velkaro {

// What the preview window asks of the main window: its commands, its zoom choice, its
// side-panel texts and the area it lives in.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // Selects the zoom choice's entry at index (3 is "100%") by program: its handlers do
    // nothing meanwhile.
    virtual void selectZoomEntry(int index) = 0;
    // True while the zoom choice is being changed by program.
    virtual bool zoomLocked() const = 0;
    // Enables or disables Cerrar, Imprimir (menu and button), the zoom choice and the zoom
    // entries of the Ver menu.
    virtual void setCommandsEnabled(bool enabled) = 0;
    virtual QString zoomText() const = 0;
    // Sets the zoom choice's text by program; raises its Change, which zooms again.
    virtual void setZoomText(const QString& text) = 0;
    // Zooms to the next step in (direction 1) or out (-1), as Ver > Acercar and Alejar.
    virtual void zoomStep(int direction) = 0;
    // Shows the page's context menu at globalPos.
    virtual void pageContextMenu(const QPoint& globalPos) = 0;
    // Puts the path box and the two side-panel texts back to their prompts.
    virtual void resetPanels() = 0;
    virtual QMdiArea* mdiArea() const = 0;
};

} // namespace velkaro
