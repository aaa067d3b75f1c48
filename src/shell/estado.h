#pragma once

#include "consulta/consultaestado.h"

#include <QStringList>
#include <atomic>
#include <vector>

namespace velkaro {

// --estado ARCHIVO.xml…: asks the SAT about each invoice and prints one line per file, in the
// order given ("archivo: Vigente · cancelable sin aceptación · EFOS: no", or what failed).
// Returns the exit status: ExitOk when every one is vigente, ExitEstadoNoVigente when any is
// cancelled or not found, else ExitEstadoSinConsulta when any could not be asked (network,
// time, answer), else ExitNoEsFactura / ExitErrorLeyendo for the files that could not be read
// or hold nothing to ask about. opciones.direccion empty: DireccionEstadoSat().
int RunEstado(const QStringList& files, consulta::OpcionesConsulta opciones = {});

// --estado in a batch: asks the SAT about every expression (the documents' QR texts) and gives
// the answers in their order; an empty expression is not asked (its answer is left as
// NoDisponible), and one written twice is asked once. On a terminal a line tells how many have
// been answered. When cancel turns true, what is still waiting is not asked (the run is then
// interrupted and its answers not used).
std::vector<consulta::EstadoSat> RunEstadoLote(const QStringList& expresiones,
                                               const std::atomic<bool>& cancel,
                                               consulta::OpcionesConsulta opciones = {});

// --descargar-certificados ARCHIVO.xml…: takes each invoice's NoCertificadoSAT and fetches from
// the SAT the distinct ones not already known (built in or in the folders of SAT
// certificates, CarpetasCertificadosSat(programFolder)), storing them in the user's folder.
// Prints one line per file that could not be read or has no stamp and one per number, in the
// order met ("NÚMERO: guardado en RUTA", "NÚMERO: ya se tiene", or what failed). Returns
// ExitOk when every certificate needed is there at the end, ExitEstadoSinConsulta when a
// download failed, else ExitNoEsFactura / ExitErrorLeyendo for the files.
// opciones.direccion empty: DireccionCertificadosSat().
int RunDescargarCertificados(const QStringList& files, const QString& programFolder,
                             consulta::OpcionesConsulta opciones = {});

} // namespace velkaro
