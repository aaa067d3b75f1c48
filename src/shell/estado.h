#pragma once

#include "consulta/consultaestado.h"

#include <QStringList>

namespace velkaro {

// --estado ARCHIVO.xml…: asks the SAT about each invoice and prints one line per file, in the
// order given ("archivo: Vigente · cancelable sin aceptación · EFOS: no", or what failed).
// Returns the exit status: ExitOk when every one is vigente, ExitEstadoNoVigente when any is
// cancelled or not found, else ExitEstadoSinConsulta when any could not be asked (network,
// time, answer), else ExitNoEsFactura / ExitErrorLeyendo for the files that could not be read
// or hold nothing to ask about. opciones.direccion empty: DireccionEstadoSat().
int RunEstado(const QStringList& files, consulta::OpcionesConsulta opciones = {});

} // namespace velkaro
