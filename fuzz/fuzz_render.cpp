// The bytes as an invoice, read as the exports read it and then drawn: the 3.2 page on the
// shipped layout, or the composed 3.3/4.0 pages; the JSON of either; every page replayed.
// Then drawn and written again as a batch worker does, with a cache that has served every
// input before.
#include "cfdi/invoicefile.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "export/exportcache.h"
#include "export/pageexport.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

using namespace velkaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    fuzz::CopyAsset(FormatoFileName);
    fuzz::CopyAsset(QStringLiteral("fondo-factura.svg"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = fuzz::WriteScratch(QStringLiteral("factura.xml"), bytes);

    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(path, cfdi::PanelTexts::Skip);
    if (read.outcome != cfdi::InvoiceOutcome::Read)
        return 0;
    const cfdi::Invoice& invoice = *read.invoice;

    QBuffer json;
    json.open(QIODevice::WriteOnly);
    (void)cfdi::WriteInvoiceJson(invoice, json);

    const Rendering drawn =
        RenderDocument(invoice, RenderOptions{fuzz::ScratchDir().path(), PageLocale()});
    fuzz::ReplayPages(drawn.document);

    static ExportCache cache;
    const Rendering kept = RenderDocument(
        invoice, RenderOptions{fuzz::ScratchDir().path(), PageLocale(), nullptr, &cache});
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    (void)WriteDocumentPdf(kept.document, pdf, QStringLiteral("factura.xml"), &cache);
    return 0;
}
