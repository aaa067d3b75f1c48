#pragma once

#include "compose/previewdocument.h"

#include <QString>

class QMdiArea;

namespace velkaro {

// What the preview window asks of the main window: its commands, its zoom choice (through
// ZoomChoice too, for the render pass), its side-panel texts and the area it lives in.
class PreviewHost : public ZoomChoice {
public:
    // Enables or disables Cerrar, Imprimir (menu and button), the zoom choice and the zoom
    // entries of the Ver menu.
    virtual void setCommandsEnabled(bool enabled) = 0;
    virtual QString zoomText() const = 0;
    // Sets the zoom choice's text by program; raises its Change, which zooms again.
    virtual void setZoomText(const QString& text) = 0;
    // Puts the path box and the two side-panel texts back to their prompts.
    virtual void resetPanels() = 0;
    virtual QMdiArea* mdiArea() const = 0;
};

} // namespace velkaro
