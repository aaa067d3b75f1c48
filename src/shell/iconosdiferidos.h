#pragma once

#include <QProxyStyle>

namespace velkaro {

// The window's style: the desktop's own (or the one asked for with -style or QT_STYLE_OVERRIDE),
// except that the standard icons of what the window keeps hidden at first (the toolbars' and the
// menu bar's extension buttons, the dock's buttons, the preview frame's system menu) are read
// only when first drawn or asked about. Reading the first of them has Qt ask every image-format
// plugin whether it reads PNG, loading each, which a window that never shows those icons does
// not need before its page is on the screen.
class EstiloIconosDiferidos : public QProxyStyle {
public:
    EstiloIconosDiferidos();

    QIcon standardIcon(StandardPixmap icono, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// How many of those icons were read so far, in the whole program.
int IconosDiferidosLeidos();

} // namespace velkaro
