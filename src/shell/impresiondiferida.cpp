// Printing as the window does it: through the printing module (see modulos.h), loaded the first
// time a printer is listed or a page printed, so that the window opens without Qt Print Support
// and CUPS.
#include "preview/printing.h"
#include "shell/modulos.h"

namespace velkaro {

namespace {

using Impresoras = void (*)(QStringList*);
using Predeterminada = void (*)(QString*);
using ServicioActivo = bool (*)();
using Configurar = void (*)(const QString*, QWidget*);
using Imprimir = void (*)(const Documento*, const QString*, const QString*, int, PageRange,
                          PrintOutcome*);

// Returns the address of an entry of the printing module, or nullptr; EntradaModulo loads the
// module on its first use and reports any failure on standard error, naming "la impresión".
void* entradaImpresion(const char* entrada) {
    return EntradaModulo(VELKARO_IMPRESION_MODULE, entrada, "la impresión");
}

} // namespace

QStringList InstalledPrinters() {
    // The lookup runs once, on the first call; a nullptr is kept too, so this function neither
    // retries nor repeats the message.
    static const auto entrada = reinterpret_cast<Impresoras>(entradaImpresion("VelkaroImpresoras"));
    QStringList printers;
    // Without the module, no printers are listed.
    if (entrada)
        entrada(&printers);
    return printers;
}

QString DefaultPrinter() {
    static const auto entrada =
        reinterpret_cast<Predeterminada>(entradaImpresion("VelkaroImpresoraPredeterminada"));
    QString printer;
    if (entrada)
        entrada(&printer);
    return printer;
}

// Without the module, or when its entry says no, this is false.
bool PrintServiceRunning() {
    static const auto entrada =
        reinterpret_cast<ServicioActivo>(entradaImpresion("VelkaroServicioImpresion"));
    return entrada && entrada();
}

void ShowPrinterSetup(const QString& printer, QWidget* parent) {
    static const auto entrada =
        reinterpret_cast<Configurar>(entradaImpresion("VelkaroConfigurarImpresora"));
    // Without the module, nothing is shown; only the message on standard error says why.
    if (entrada)
        entrada(&printer, parent);
}

PrintOutcome PrintCopies(const Documento& doc, const QString& printer, const QString& title,
                         int copies, PageRange range) {
    static const auto entrada = reinterpret_cast<Imprimir>(entradaImpresion("VelkaroImprimir"));
    PrintOutcome outcome;
    // Of these functions, only this one tells its caller that the module is missing, through the
    // outcome's error text.
    if (!entrada) {
        outcome.error =
            QStringLiteral("No se pudo cargar la impresión (%1); reinstale el programa.")
                .arg(QLatin1String(VELKARO_IMPRESION_MODULE));
        return outcome;
    }
    // The module fills the outcome through the pointer; the document, printer and title are passed
    // by address.
    entrada(&doc, &printer, &title, copies, range, &outcome);
    return outcome;
}

} // namespace velkaro
