#pragma once

#include "page/documento.h"

#include <QString>
#include <QStringList>

namespace velkaro {

// The program's current printer: the system default until the user picks one in the print
// dialog, then that one for the rest of the run; after the printer setup it follows the
// system default again.
struct CurrentPrinter {
    QString picked; // empty: the system default
};

// The installed printers, in the system's order.
QStringList InstalledPrinters();
QString DefaultPrinter();

// How printing the copies ended.
struct PrintOutcome {
    int printed = 0; // copies sent, each as its own print job
    QString error;   // why the next copy could not be sent; empty when all went
    int held = 0;    // of the copies sent, those waiting in a paused queue
};

// Prints copies of the document on printer, one print job per copy holding every page in
// order, each job titled title. Each page is replayed at its printed size (11827 × 15456
// twips) from the top-left corner of the printable area, as vector at the printer's
// resolution. Stops at the first copy that fails.
//
// Where the CUPS scheduler answers, a copy goes only to a queue that accepts jobs, and
// counts as sent once its job is in the queue and, within a few seconds, has not been
// aborted, stopped by an error or canceled (a job still waiting or printing then counts as
// sent). A copy sent to a paused queue, or held there, counts as sent and held. Without an
// answer from the scheduler a copy counts as sent when the printer took it.
PrintOutcome PrintCopies(const Documento& doc, const QString& printer, const QString& title,
                         int copies);

} // namespace velkaro
