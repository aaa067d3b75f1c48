#pragma once

#include "cfdi/comprobante.h"
#include "cfdi/factura.h"
#include "format/formato.h"
#include "preview/printing.h"

#include <QString>
#include <optional>

namespace velkaro {

// The state the whole program shares, created once by main() and handed by reference to
// whatever reads or changes it.
struct AppState {
    Factura factura;
    // The open CFDI 3.3 or 4.0, when the last file read was one.
    std::optional<cfdi::Comprobante> comprobante;
    // True while the zoom choice is changed by program: its handlers then do nothing.
    bool ZoomLock = false;
    // Set by the concept table when the invoice holds more lines than the layout shows.
    bool ExcedeMaxProd = false;
    // The layout, read again at every render.
    Formato formato;
    // The width the next clipped text is cut to (twips; 0: none).
    float ClipWidth = 0;
    // The printer the print dialog prints to, for the rest of the run.
    CurrentPrinter printer;
    // The command-line path, kept from start-up until the first resize of the main window.
    QString PendingCommandLine;
};

} // namespace velkaro
