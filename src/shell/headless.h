#pragma once

#include "consulta/estadosat.h"

#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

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

// The status module (the network client), which the program loads only when the SAT is to be
// asked. Its entries:
#define VELKARO_ESTADO_MODULE "velkaro-xml-estado.so"
// --estado on its files (RunEstado).
using EstadoRunner = int (*)(const QStringList* files);
#define VELKARO_ESTADO_ENTRY "VelkaroEstadoMain"
// --descargar-certificados on its files (RunDescargarCertificados).
using DescargaRunner = int (*)(const QStringList* files, const QString* programFolder);
#define VELKARO_DESCARGA_ENTRY "VelkaroDescargaMain"
// The SAT's status of a batch's documents (RunEstadoLote): (*estados)[i] for (*expresiones)[i],
// an empty expression not asked; *cancel stops it.
using EstadoLoteRunner = void (*)(const QStringList* expresiones,
                                  std::vector<consulta::EstadoSat>* estados,
                                  const std::atomic<bool>* cancel);
#define VELKARO_ESTADO_LOTE_ENTRY "VelkaroEstadoLote"
// Finds an entry of the status module, loading the module the first time; nullptr (said on
// standard error) when it cannot.
using EntradaModuloEstado = void* (*)(const char* entrada);

// Runs the request; arguments as the program received them (the first is the program).
// Messages go to standard error; the result is the exit status. What asks the SAT goes to the
// entries of the status module that moduloEstado finds; without it, it is said to be
// unavailable.
int RunHeadless(const QStringList& arguments, const QString& programFolder,
                EntradaModuloEstado moduloEstado = nullptr);

} // namespace velkaro
