#include "printing.h"

#include "previewdocument.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace velkaro {

QStringList InstalledPrinters() {
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinter() {
    return QPrinterInfo::defaultPrinterName();
}

PrintOutcome PrintCopies(const Documento& doc, const QString& printer, const QString& title,
                         int copies) {
    PrintOutcome outcome;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull()) {
        outcome.error = QStringLiteral("La impresora «%1» no está instalada.").arg(printer);
        return copies > 0 ? outcome : PrintOutcome{};
    }
    for (int copy = 1; copy <= copies; ++copy) {
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(title);
        device.setCopyCount(1);
        QPainter painter;
        if (!painter.begin(&device)) {
            outcome.error = QStringLiteral("No se pudo enviar la copia %1 a la impresora «%2».")
                                .arg(copy)
                                .arg(printer);
            return outcome;
        }
        // Pages are drawn at twice their printed size: half a twip of one is one twip.
        const double scale = device.resolution() / 1440.0 / ZoomFactor;
        bool sent = true;
        for (int i = 0; i < doc.pageCount() && sent; ++i) {
            sent = i == 0 || device.newPage();
            if (sent)
                doc.page(i).replay(painter, scale);
        }
        if (!sent)
            device.abort(); // no job of part of the pages
        if (!painter.end() || !sent || device.printerState() == QPrinter::Error ||
            device.printerState() == QPrinter::Aborted) {
            outcome.error =
                QStringLiteral("La impresora «%1» no aceptó la copia %2.").arg(printer).arg(copy);
            return outcome;
        }
        ++outcome.printed;
    }
    return outcome;
}

} // namespace velkaro
