// The printing module (see modulos.h): the printers and the printing of pages, for the window.
#include "preview/printing.h"

// Each entry is extern "C" with default visibility so that dlsym finds it by the plain name the
// program asks for. Results go into the caller's objects through the out pointers, which must not
// be null.
extern "C" __attribute__((visibility("default"))) void VelkaroImpresoras(QStringList* out) {
    *out = velkaro::InstalledPrinters();
}

extern "C" __attribute__((visibility("default"))) void
VelkaroImpresoraPredeterminada(QString* out) {
    *out = velkaro::DefaultPrinter();
}

extern "C" __attribute__((visibility("default"))) bool VelkaroServicioImpresion() {
    return velkaro::PrintServiceRunning();
}

// The printer pointer must not be null; the parent widget passes as it is.
extern "C" __attribute__((visibility("default"))) void
VelkaroConfigurarImpresora(const QString* printer, QWidget* parent) {
    velkaro::ShowPrinterSetup(*printer, parent);
}

// Copies and range pass by value, and the outcome, error included, is assigned into the caller's
// object.
extern "C" __attribute__((visibility("default"))) void
VelkaroImprimir(const velkaro::Documento* doc, const QString* printer, const QString* title,
                int copies, velkaro::PageRange range, velkaro::PrintOutcome* out) {
    *out = velkaro::PrintCopies(*doc, *printer, *title, copies, range);
}
