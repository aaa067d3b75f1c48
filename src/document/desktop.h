#pragma once

#include "document/messages.h"

#include <QUrl>

namespace velkaro {

// The desktop shell: opens an address in the user's browser or viewer.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

// Said when the desktop could not open an address (no browser set, say); the address follows
// in the details, for the user to copy.
inline const QString MsgDireccionNoAbierta =
    QStringLiteral("No se pudo abrir esta dirección. Cópiela y ábrala en su navegador:");

// Opens url with desktop; when that fails, tells the user so in a message with the address.
inline bool OpenAddress(Desktop& desktop, Messages& messages, const QUrl& url) {
    if (desktop.openUrl(url))
        return true;
    messages.showDetailed(MsgDireccionNoAbierta, MsgIcon::Exclamation, AppTitle, url.toString());
    return false;
}

} // namespace velkaro
