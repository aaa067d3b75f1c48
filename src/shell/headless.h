#pragma once

#include <QStringList>
#include <optional>

namespace velkaro {

// Exit statuses of the program without a window.
enum ExitStatus {
    ExitOk = 0,
    ExitErrorLeyendo = 2,  // the file could not be read as XML
    ExitNoEsFactura = 3,   // the file is not a stamped invoice
    ExitCannotWrite = 4,   // an output could not be written
    ExitBadLayout = 5,     // the layout file a 3.2 page needs could not be read
    ExitSelloInvalido = 6, // --verify: a check failed, a SAT test certificate, or the issuer's
                           // seal could not be checked
    ExitUsage = 64,        // wrong arguments
};

// True when the arguments ask for work without a window (an export, --help, --version).
bool IsHeadlessRequest(const QStringList& arguments);

// True when the request needs fonts and pictures (an export to PDF or PNG).
bool HeadlessNeedsGui(const QStringList& arguments);

// Runs the request; arguments as the program received them (the first is the program).
// Messages go to standard error; the result is the exit status.
int RunHeadless(const QStringList& arguments, const QString& programFolder);

} // namespace velkaro
