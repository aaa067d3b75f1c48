#pragma once

#include "factura.h"

#include <QString>

namespace velkaro {

// The state the whole program shares, created once by main() and handed by reference to
// whatever reads or changes it.
struct AppState {
    Factura factura;
    // True while the zoom choice is changed by program: its handlers then do nothing.
    bool ZoomLock = false;
    // Set by the concept table when the invoice holds more lines than the layout shows.
    bool ExcedeMaxProd = false;
    // The largest number of concept rows of the layout, quoted by the overflow message.
    int MaxProd = 0;
    // The command-line path, kept from start-up until the first resize of the main window.
    QString PendingCommandLine;
};

} // namespace velkaro
