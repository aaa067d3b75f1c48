// The bytes as an invoice file: the XML parser on its own, then the whole read (the 3.2
// record, the 3.3/4.0 model and the side panel's texts).
#include "cfdi/factura.h"
#include "cfdi/invoicefile.h"
#include "document/xmldom.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

using namespace velkaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    XmlDocument doc;
    doc.setMaxNodes(cfdi::MaxInvoiceNodes);
    if (doc.loadBytes(bytes))
        (void)doc.xml();

    const QString path = fuzz::WriteScratch(QStringLiteral("factura.xml"), bytes);
    (void)cfdi::ReadInvoiceFile(path);
    return 0;
}
