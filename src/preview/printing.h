#pragma once

#include "page/documento.h"
#include "page/pagesize.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QWidget;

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

// The system's page setup dialog for printer, over parent; returns when it is closed.
void ShowPrinterSetup(const QString& printer, QWidget* parent);

// Whether the CUPS scheduler answers: false when the print service is not running (or the
// server it is configured to be at cannot be reached), so that no printer can be listed.
bool PrintServiceRunning();

// The pages to print, numbered from 1, both ends included; every page when from is 0.
struct PageRange {
    int from = 0;
    int to = 0;
    bool all() const { return from == 0; }
};

// Where a page goes in the printable area of a sheet.
struct PagePlacement {
    double scale = 1; // device units per page unit
    QPointF offset;   // of the page's top-left corner from the printable area's, device units
};

// The placement of a page in a printable area of printable device units at dotsPerInch: at
// its printed size (page, twips: 11827 × 15456 for a Letter page) where that fits, otherwise
// reduced, keeping its proportions, to the largest size that fits, so that nothing of it is
// cut; centred in the area either way.
PagePlacement PlacePage(QSizeF printable, double dotsPerInch,
                        QSizeF page = QSizeF(PageWidth, PageHeight));

// How printing the copies ended.
struct PrintOutcome {
    int printed = 0; // copies sent, each as its own print job
    QString error;   // why the next copy could not be sent; empty when all went
    int held = 0;    // of the copies sent, those waiting in a paused queue
};

// Prints copies of the document on printer, one print job per copy holding the pages of range
// in order, each job titled title. The job asks for the first page's paper (Letter, or A4 for
// a page composed on A4: see PaperOfPage), whatever paper the queue defaults to; on a printer
// that offers not that paper it asks for the queue's default paper. The printable area is the whole
// of what the printer can print on (its smallest margins); each page is replayed there as vector at
// the printer's resolution, placed by PlacePage: at its printed size on Letter, reduced to fit on a
// smaller paper, centred. Stops at the first copy that fails.
//
// Where the CUPS scheduler answers, a copy goes only to a queue that accepts jobs, and
// counts as sent once its job is in the queue and, within a few seconds, has not been
// aborted, stopped by an error or canceled (a job still waiting or printing then counts as
// sent). A copy sent to a paused queue, or held there, counts as sent and held. Without an
// answer from the scheduler a copy counts as sent when the printer took it.
PrintOutcome PrintCopies(const Documento& doc, const QString& printer, const QString& title,
                         int copies, PageRange range = {});

} // namespace velkaro
