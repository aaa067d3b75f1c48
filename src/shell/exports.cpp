/*
 * Builds the paths and messages of the window's exports and writes a document as one PDF or as PNG
 * page images. Every output goes through write, which calls WriteOutputFile with Existing::Replace
 * and turns a failure into the text of MsgNoSePudoEscribir. An image export first checks
 * ImageExportRefusal, then WritePageImages calls back once per page with that page's path and
 * writer.
 */
#include "shell/exports.h"

#include "export/outputfile.h"
#include "export/pageexport.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velkaro {

QString ProposedExportPath(const QString& invoicePath, const QString& extension) {
    const QFileInfo invoice(invoicePath);
    // completeBaseName drops only the last suffix, so "C:/f/a.b.xml" with "pdf" gives
    // "C:/f/a.b.pdf".
    return QDir(invoice.absolutePath()).filePath(invoice.completeBaseName() + u'.' + extension);
}

QString MsgNoSePudoEscribir(const QString& path, const QString& reason) {
    return QStringLiteral("No se pudo escribir el archivo\n%1\n\nMotivo: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString MsgSeGuardo(const QString& path, int pageImages) {
    // A pageImages of 0, given for a PDF, is raised to 1, so PageImagePaths is never asked for
    // zero pages; the message then follows how many paths it gives.
    const QStringList paths = PageImagePaths(path, std::max(pageImages, 1));
    if (paths.size() == 1)
        return QStringLiteral("Se guardó el archivo\n%1").arg(QDir::toNativeSeparators(paths[0]));
    return QStringLiteral("Se guardaron %1 imágenes, una por página:\n%2\n…\n%3")
        .arg(paths.size())
        .arg(QDir::toNativeSeparators(paths.first()), QDir::toNativeSeparators(paths.last()));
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
    // An empty text means the export is allowed.
    return pixels > MaxImageExportPixels ? MsgImagenesDemasiadoGrandes(doc.pageCount(), dpi, pixels)
                                         : QString();
}

QString ExportImages(const Documento& doc, const QString& path, const QString& invoicePath,
                     int dpi) {
    if (const QString refusal = ImageExportRefusal(doc, dpi); !refusal.isEmpty())
        return refusal;
    QString failure;
    WritePageImages(doc, dpi, path, [&](const QString& page, const OutputWriter& writer) {
        // Each page overwrites failure, so it is empty after a page that was written; the return
        // value tells WritePageImages whether this page was written.
        failure = write(page, invoicePath, writer);
        return failure.isEmpty();
    });
    return failure;
}

} // namespace velkaro
