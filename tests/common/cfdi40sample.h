/*
 * Builds a CFDI 4.0 as bytes for benchmarks, with one Concepto per requested count and a
 * TimbreFiscalDigital in its Complemento. Each Concepto is worth 100.00 and carries a 16%
 * transferred tax of 16.00 and a withheld tax of 1.25. The header amounts and the global Impuestos
 * are fixed text whatever the count, and they equal the sums for 1,000 concepts (1,000 × 100.00 =
 * 100,000.00). Invoice40PastThePageLimit builds on a one-concept invoice and adds a large Addenda
 * before the closing tag.
 */
#pragma once

// A CFDI 4.0 of any number of concepts, each with a transferred and a withheld tax, for the
// benchmarks that read and compose it.
#include <QByteArray>

namespace velkaro::bench {

inline QByteArray Invoice40(int conceptos) {
    // The Sello, Certificado, SelloCFD and SelloSAT attributes are filled with 344, 2000, 344 and
    // 344 repeated letters, so their size is fixed while their content carries nothing.
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
        "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\"A\" "
        "Folio=\"1001\" Fecha=\"2024-05-01T09:00:00\" Sello=\"" +
        QByteArray(344, 'S') +
        "\" FormaPago=\"03\" NoCertificado=\"00001000000500000001\" "
        "Certificado=\"" +
        QByteArray(2000, 'C') +
        "\" SubTotal=\"100000.00\" Moneda=\"MXN\" Total=\"116000.00\" TipoDeComprobante=\"I\" "
        "Exportacion=\"01\" MetodoPago=\"PUE\" LugarExpedicion=\"50000\">\n"
        "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" "
        "RegimenFiscal=\"601\"/>\n"
        "  <cfdi:Receptor Rfc=\"MCI7306249Y1\" Nombre=\"MUNICIPIO\" "
        "DomicilioFiscalReceptor=\"54700\" RegimenFiscalReceptor=\"603\" UsoCFDI=\"G03\"/>\n"
        "  <cfdi:Conceptos>\n";
    // The counter i, from 0, goes into each NoIdentificacion ("P-0", "P-1", …) and Descripcion, so
    // no two concepts are the same text. A count of zero or less leaves Conceptos empty.
    for (int i = 0; i < conceptos; ++i)
        x += "    <cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"P-" +
             QByteArray::number(i) +
             "\" Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Artículo "
             "número " +
             QByteArray::number(i) +
             "\" ValorUnitario=\"100.00\" Importe=\"100.00\" ObjetoImp=\"02\">\n"
             "      <cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"100.00\" "
             "Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"16.00\"/>"
             "</cfdi:Traslados><cfdi:Retenciones><cfdi:Retencion Base=\"100.00\" "
             "Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.012500\" Importe=\"1.25\"/>"
             "</cfdi:Retenciones></cfdi:Impuestos>\n    </cfdi:Concepto>\n";
    // The global Impuestos lists Retenciones before Traslados, and its totals do not follow the
    // concept count.
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos TotalImpuestosTrasladados=\"16000.00\" "
         "TotalImpuestosRetenidos=\"1250.00\"><cfdi:Retenciones><cfdi:Retencion "
         "Impuesto=\"001\" Importe=\"1250.00\"/></cfdi:Retenciones><cfdi:Traslados>"
         "<cfdi:Traslado Base=\"100000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
         "TasaOCuota=\"0.160000\" Importe=\"16000.00\"/></cfdi:Traslados></cfdi:Impuestos>\n"
         "  <cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" "
         "UUID=\"6F35D3B5-3651-5370-BC2C-14CDBE384CD7\" FechaTimbrado=\"2024-05-01T09:01:00\" "
         "RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" +
         QByteArray(344, 'S') + "\" NoCertificadoSAT=\"00001000000500000001\" SelloSAT=\"" +
         QByteArray(344, 'T') + "\"/></cfdi:Complemento>\n</cfdi:Comprobante>\n";
    return x;
}

// A one-concept invoice whose addenda of 149,000 one-line elements, within the reader's
// limits, asks for more pages than a document may have.
inline QByteArray Invoice40PastThePageLimit() {
    QByteArray xml = Invoice40(1);
    // The closing tag appears once, so the Addenda becomes the Comprobante's last child. Its
    // 149,000 elements sit under a single r element.
    return xml.replace("</cfdi:Comprobante>", "<cfdi:Addenda><r>" +
                                                  QByteArray("<x a=\"t\"/>").repeated(149'000) +
                                                  "</r></cfdi:Addenda></cfdi:Comprobante>");
}

} // namespace velkaro::bench
