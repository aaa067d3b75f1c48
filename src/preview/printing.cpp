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

PrintOutcome PrintCopies(const Hoja& page, const QString& printer, const QString& title,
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
        // The page is drawn at twice its printed size: half a twip of it is one twip.
        page.replay(painter, device.resolution() / 1440.0 / ZoomFactor);
        if (!painter.end() || device.printerState() == QPrinter::Error ||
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
