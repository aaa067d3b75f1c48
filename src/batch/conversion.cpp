/*
 * Reads one invoice, from a file or from an archive entry's bytes, and makes the outputs a request
 * asks for through a sink supplied by the caller. A read that gives no invoice is sorted by
 * classify into Unreadable or NotInvoice and ends there. Otherwise the seal may be checked, the
 * JSON is made first, and the pages are composed once for both the PDF and the PNG set. Outputs
 * the sink does not make and outputs the conversion refuses are both counted by stop(), which ends
 * the run early only when stopAtFirstFailure is set.
 */
#include "batch/conversion.h"

#include "cfdi/cfdireader.h"
#include "cfdi/invoicefile.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "export/exportcache.h"
#include "export/pageexport.h"

namespace velkaro::batch {

namespace {

// The outcome of a read that gave no invoice to convert, with its message; Converted for one
// that did.
Conversion::Status classify(const cfdi::InvoiceRead& read, const InvoiceSource& source,
                            QString& message) {
    // An archive entry has no file behind it, so its load failure is explained from the parser
    // error alone; a file's explanation may also look at its path.
    switch (read.outcome) {
    case cfdi::InvoiceOutcome::LoadFailed:
        message = QStringLiteral("%1: %2").arg(
            read.message, source.inMemory ? cfdi::ParserReason(read.parserError)
                                          : cfdi::LoadFailureReason(source.path, read.parserError));
        return Conversion::Status::Unreadable;
    case cfdi::InvoiceOutcome::TooLarge:
        message = read.message;
        return Conversion::Status::Unreadable;
    case cfdi::InvoiceOutcome::NotInvoice:
    case cfdi::InvoiceOutcome::NotStamped:
        message = read.message;
        return Conversion::Status::NotInvoice;
    case cfdi::InvoiceOutcome::Read:
    case cfdi::InvoiceOutcome::Draft:
        break;
    }
    // Read and Draft both convert; a draft is told apart afterwards by read.outcome.
    return Conversion::Status::Converted;
}

} // namespace

Conversion ConvertInvoice(const InvoiceSource& source, const ConversionRequest& request,
                          const OutputSink& output) {
    Conversion c;
    // A file's bytes are kept from its read when its seal is to be checked on them.
    QByteArray kept;
    // The bytes are kept only when the seal is to be checked, so a file's contents are not held
    // longer than needed.
    const cfdi::InvoiceRead read =
        source.inMemory ? cfdi::ReadInvoiceBytes(source.bytes, cfdi::PanelTexts::Skip)
                        : cfdi::ReadInvoiceFile(source.path, cfdi::PanelTexts::Skip,
                                                request.verify ? &kept : nullptr);
    c.status = classify(read, source, c.message);
    if (c.status != Conversion::Status::Converted) {
        // onRead is still called for a failed read, so a summary gets a row for unreadable inputs
        // too; verificacion is empty then.
        if (request.onRead)
            request.onRead(read, c.verificacion);
        return c;
    }
    const cfdi::Invoice& invoice = *read.invoice;
    if (read.outcome == cfdi::InvoiceOutcome::Draft)
        c.draft = read.message;
    if (request.verify)
        c.verificacion =
            verify::VerificarSello(source.inMemory ? source.bytes : kept, request.satFolders);
    kept = QByteArray(); // the file's bytes are not needed past the checks
    if (request.onRead)
        request.onRead(read, c.verificacion);
    c.uuid = cfdi::InvoiceUuid(invoice);
    c.readWarnings = cfdi::InvoiceReadWarnings(invoice);
    // With a notice callback, each message is handed over and the list emptied, so it is not told
    // twice; without one, the messages stay in the Conversion.
    const auto tell = [&](QStringList& kept) {
        if (request.notice) {
            for (const QString& n : kept)
                request.notice(n);
            kept.clear();
        }
    };
    tell(c.readWarnings);

    // Makes one output; false when it was not.
    bool lost = false;
    // A refusal by the sink only sets lost; whether to go on is left to stop().
    const auto make = [&](const QString& path, int set, const OutputWriter& write) {
        if (output(path, set, write))
            return true;
        lost = true;
        return false;
    };
    const auto stop = [&] { return (lost || c.failed) && request.stopAtFirstFailure; };

    if (!request.json.isEmpty())
        make(request.json, JsonSet, [&](QIODevice& d) {
            JsonMembers checks;
            if (c.verificacion)
                checks = [&](JsonWriter& w) {
                    w.key(u"Verificacion");
                    verify::EscribirJson(w, *c.verificacion);
                };
            return cfdi::WriteInvoiceJson(invoice, d, checks);
        });
    // When only JSON is asked for, the pages are never composed.
    if (stop() || (request.pdf.isEmpty() && request.png.isEmpty()))
        return c;

    std::optional<LookSource> ownLooks;
    LookSource* looks = nullptr;
    QStringList lookWarnings;
    // A default look uses no look source. With a cache, the thread's shared source is used and its
    // warnings are not gathered here.
    if (!request.estilo.isDefault()) {
        if (request.cache)
            looks = &request.cache->looks(request.estilo);
        else
            looks = &ownLooks.emplace(request.estilo, &lookWarnings);
    }
    Rendering drawn = RenderDocument(
        invoice, RenderOptions{request.programFolder, PageLocale(), nullptr, request.cache, looks});
    // Look warnings are told before the drawing's own warnings.
    c.warnings = lookWarnings + drawn.warnings;
    tell(c.warnings);
    // A 3.2 page drawn without its layout would be blank or half placed: nothing is made.
    if (drawn.layout.failed()) {
        c.status = Conversion::Status::NoLayout;
        c.message = drawn.layout.failureText();
        return c;
    }
    if (!drawn.error.isEmpty()) {
        c.failed = true;
        c.messages << drawn.error;
        return c;
    }
    const Documento& doc = drawn.document;
    if (!request.pdf.isEmpty())
        make(request.pdf, PdfSet,
             [&](QIODevice& d) { return WriteDocumentPdf(doc, d, request.title, request.cache); });
    if (!stop() && !request.png.isEmpty()) {
        const qint64 pixels = DocumentImagePixels(doc, request.dpi);
        // The whole set is refused before any page is written, so the limit never leaves a partial
        // PNG set.
        if (pixels > MaxImageExportPixels) {
            c.failed = true;
            c.messages << MsgPixelesDeMas(doc.pageCount(), request.dpi, pixels,
                                          request.pixelAdvice);
        } else {
            WritePageImages(
                doc, request.dpi, request.png,
                [&](const QString& path, const OutputWriter& write) {
                    return make(path, PngSet, write);
                },
                request.firstPageLast);
        }
    }
    // An early stop leaves overflow and stopped empty, so they are not told.
    if (stop())
        return c;
    c.overflow = drawn.overflow;
    c.stopped = drawn.stopped;
    return c;
}

} // namespace velkaro::batch
