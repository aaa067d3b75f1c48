#pragma once

#include "cfdi/invoice.h"
#include "compose/estilo.h"
#include "compose/layoutpass.h"
#include "preview/printing.h"

#include <QString>
#include <optional>

namespace velkaro {

class VistaAnticipada;

// The state the whole program shares, created once by main() and handed by reference to
// whatever reads or changes it.
struct AppState {
    // The open invoice, from its read until the next Open; none when the last read failed.
    std::optional<cfdi::Invoice> invoice;
    // The layout, read again at every render: a load that stops keeps what was read before.
    LayoutState layout;
    // The look of the composed pages (Herramientas > Preferencias), made ready for drawing.
    LookSource looks{Estilo{}};
    // The printer the print dialog prints to, for the rest of the run.
    CurrentPrinter printer;
    // The command-line path, kept from start-up until the first resize of the main window.
    QString PendingCommandLine;
    // That file read, composed and drawn ahead while the window is being built; null: none.
    VistaAnticipada* anticipada = nullptr;
};

} // namespace velkaro
