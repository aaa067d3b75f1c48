#pragma once

#include "cfdi/invoicefile.h"
#include "common/corpusdir.h"
#include "common/testfiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace velkaro::cfdi::test {

// One read of a file: the outcome, and the invoice it gave as either kind.
struct Read {
    InvoiceRead result;
    Factura factura;                        // a 3.2 read, or an empty record
    std::optional<Comprobante> comprobante; // a 3.3/4.0 read
};

inline Read readPath(const QString& path) {
    Read r;
    ClearFactura(r.factura);
    r.result = ReadInvoiceFile(path);
    if (r.result.invoice) {
        if (const auto* f = std::get_if<Factura>(&*r.result.invoice))
            r.factura = *f;
        if (const auto* c = std::get_if<Comprobante>(&*r.result.invoice))
            r.comprobante = *c;
    }
    return r;
}

inline Read readCorpus(const char* name) {
    return readPath(corpus().filePath(QString::fromLatin1(name)));
}

inline Read readBytes(const QByteArray& bytes) {
    TempFiles files;
    return readPath(files.write(QStringLiteral("f.xml"), bytes));
}

// A CFDI 4.0 whose comprobante carries attrs and whose body is body, with the cfdi and tfd
// namespaces declared.
inline QByteArray cfdi40(const QByteArray& attrs, const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" " +
           attrs + ">" + body + "</cfdi:Comprobante>";
}

inline const QByteArray Timbre11 =
    "<cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"UUID-1\" "
    "FechaTimbrado=\"2024-01-02T03:04:05\" RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"SCFD\" "
    "NoCertificadoSAT=\"00001000000500000001\" SelloSAT=\"SSAT\"/></cfdi:Complemento>";

inline Decimal dec(const char* text) {
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace velkaro::cfdi::test
