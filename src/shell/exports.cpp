#include "shell/exports.h"

#include "export/outputfile.h"
#include "export/pageexport.h"

#include <QDir>
#include <QFileInfo>

namespace velkaro {

QString ProposedExportPath(const QString& invoicePath, const QString& extension) {
    const QFileInfo invoice(invoicePath);
    return QDir(invoice.absolutePath()).filePath(invoice.completeBaseName() + u'.' + extension);
}

QString MsgNoSePudoEscribir(const QString& path, const QString& reason) {
    return QStringLiteral("No se pudo escribir el archivo\n%1\n\nMotivo: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString MsgImagenesDemasiadoGrandes(int pages, int dpi, qint64 pixels) {
    return MsgPixelesDeMas(pages, dpi, pixels, QStringLiteral("expórtelo a PDF."));
}

namespace {

// Writes one output; the message of its failure, or an empty text.
QString write(const QString& path, const QString& invoicePath, const OutputWriter& writer) {
    QString reason;
    if (WriteOutputFile(path, invoicePath, writer, reason, Existing::Replace) ==
        OutputResult::Written)
        return QString();
    return MsgNoSePudoEscribir(path, reason);
}

} // namespace

QString ExportPdf(const Documento& doc, const QString& path, const QString& invoicePath) {
    const QString title = QFileInfo(invoicePath).fileName();
    return write(path, invoicePath, [&](QIODevice& d) { return WriteDocumentPdf(doc, d, title); });
}

QString ImageExportRefusal(const Documento& doc, int dpi) {
    const qint64 pixels = DocumentImagePixels(doc, dpi);
    return pixels > MaxImageExportPixels ? MsgImagenesDemasiadoGrandes(doc.pageCount(), dpi, pixels)
                                         : QString();
}

QString PageImagesFilter(int pages) {
    return QStringLiteral("Imágenes PNG, una por página: NOMBRE-1.png … NOMBRE-%1.png (*.png)")
        .arg(pages);
}

QString ExportedText(const QStringList& written) {
    if (written.size() == 1)
        return QStringLiteral("Se guardó %1.").arg(QDir::toNativeSeparators(written.first()));
    const QFileInfo first(written.first());
    return QStringLiteral("Se guardaron las %1 imágenes %2 … %3 en %4.")
        .arg(written.size())
        .arg(first.fileName(), QFileInfo(written.last()).fileName(),
             QDir::toNativeSeparators(first.absolutePath()));
}

QString ReplacePageImagesQuestion(const QStringList& existing, int pages) {
    const QString names = existing.size() <= 3
                              ? existing.join(QStringLiteral(", "))
                              : QStringLiteral("%1 … %2").arg(existing.first(), existing.last());
    return existing.size() == 1
               ? QStringLiteral("La imagen %1 ya existe. ¿Desea reemplazarla?").arg(names)
               : QStringLiteral("Ya existen %1 de las %2 imágenes (%3). ¿Desea reemplazarlas?")
                     .arg(existing.size())
                     .arg(pages)
                     .arg(names);
}

QString ExportImages(const Documento& doc, const QString& path, const QString& invoicePath,
                     int dpi) {
    if (const QString refusal = ImageExportRefusal(doc, dpi); !refusal.isEmpty())
        return refusal;
    QString failure;
    WritePageImages(doc, dpi, path, [&](const QString& page, const OutputWriter& writer) {
        failure = write(page, invoicePath, writer);
        return failure.isEmpty();
    });
    return failure;
}

} // namespace velkaro
