/*
 * Sets a whole window's opacity from an alpha of 0 to 255, refusing any value outside that range.
 */
#include "about/transp.h"

#include <QWidget>

namespace velkaro {

bool SetWindowAlpha(QWidget& window, int alpha, Messages& messages) {
    if (alpha < 0 || alpha > 255) {
        messages.show(QStringLiteral("El valor de opacidad %1 está fuera del intervalo de 0 a 255"
                                     " Source : modTransp")
                          .arg(alpha),
                      MsgIcon::None, AppTitle);
        return false;
    }
    // The floating divisor matters: 200 gives 200/255.0, about 0.784, where integer division would
    // give 0.
    window.setWindowOpacity(alpha / 255.0);
    return true;
}

} // namespace velkaro
