#pragma once

#include <QStringList>
#include <optional>

namespace velkaro {

// Exit statuses of the program without a window.
enum ExitStatus {
    ExitOk = 0,
    ExitErrorLeyendo = 2,      // the file could not be read as XML
    ExitNoEsFactura = 3,       // the file is not a stamped invoice
    ExitCannotWrite = 4,       // an output could not be written
    ExitBadLayout = 5,         // the layout file a 3.2 page needs could not be read
    ExitSelloInvalido = 6,     // --verify: a check failed, a SAT test certificate, or the issuer's
                               // seal could not be checked
    ExitEstadoNoVigente = 7,   // --estado: an invoice is cancelled or the SAT does not know it
    ExitEstadoSinConsulta = 8, // --estado: the SAT could not be asked (no connection, no
                               // answer in time, an answer that is not valid)
    ExitUsage = 64,            // wrong arguments
};

// True when the arguments ask for work without a window (an export, --help, --version).
bool IsHeadlessRequest(const QStringList& arguments);

// True when the request needs fonts and pictures (an export to PDF or PNG).
bool HeadlessNeedsGui(const QStringList& arguments);

// Runs --estado on its files (RunEstado, in the status module the program loads only then).
using EstadoRunner = int (*)(const QStringList* files);
#define VELKARO_ESTADO_MODULE "velkaro-xml-estado.so"
#define VELKARO_ESTADO_ENTRY "VelkaroEstadoMain"
// Runs --descargar-certificados on its files (RunDescargarCertificados, in the same module).
using DescargaRunner = int (*)(const QStringList* files, const QString* programFolder);
#define VELKARO_DESCARGA_ENTRY "VelkaroDescargaMain"

// Runs the request; arguments as the program received them (the first is the program).
// Messages go to standard error; the result is the exit status. --estado goes to estado and
// --descargar-certificados to descarga; without one it is said to be unavailable.
int RunHeadless(const QStringList& arguments, const QString& programFolder,
                EstadoRunner estado = nullptr, DescargaRunner descarga = nullptr);

} // namespace velkaro
