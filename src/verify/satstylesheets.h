#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct _xmlDoc;

namespace velkaro::verify {

// The SAT's stylesheets that build an original chain, built into the program.
enum class SatStylesheet {
    Cfdi32,        // cfd/3/cadenaoriginal_3_2
    Cfdi33,        // cfd/3/cadenaoriginal_3_3
    Cfdi40,        // cfd/4/cadenaoriginal_4_0
    Timbre10,      // the fiscal stamp 1.0
    Timbre11,      // the fiscal stamp 1.1
    Retenciones10, // esquemas/retencionpago/1: Retenciones e información de pagos 1.0
    Retenciones20, // esquemas/retencionpago/2: Retenciones e información de pagos 2.0
};

// Applies the stylesheet to doc and gives its text output (UTF-8), or nothing with error set.
// Each stylesheet is compiled the first time it is asked for and kept for the rest of the
// process; any number of threads may transform with it at once. Nothing is ever read from
// the network or the file system: the stylesheets and their includes come from the built-in
// resources, and every other load (an external entity, a document() call) is refused.
std::optional<QByteArray> ApplyStylesheet(SatStylesheet stylesheet, _xmlDoc* doc, QString& error);

// Makes the library's process-wide settings (no external loads, no messages on standard error)
// before any parse; idempotent and safe from any thread. ApplyStylesheet calls it itself.
void PrepararLibxml();

} // namespace velkaro::verify
