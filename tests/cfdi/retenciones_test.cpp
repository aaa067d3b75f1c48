// The CFDI de Retenciones e información de pagos: both versions read into one model, written
// with the names of their own version, and the text of their two-dimensional code.
#include "cfdi/invoicefile.h"
#include "cfdi/retenciones.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace velkaro::cfdi {
namespace {

const QByteArray Timbre = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
                          "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"AD662D33-6934-459C-A128-"
                          "BDF0393E0F44\" FechaTimbrado=\"2024-02-01T10:00:00\"/>";

// A Retenciones of the version (1 or 2) with receptor and totals as given.
QByteArray retenciones(int version, const QByteArray& receptor, const QByteArray& totales,
                       bool stamped = true) {
    // The version decides the Emisor's attribute names: version 1 writes RFCEmisor and CURPE,
    // version 2 writes RfcE and RegimenFiscalE. Both carry the same RFC, with its ampersand
    // escaped as the XML needs.
    const QByteArray v = QByteArray::number(version);
    const QByteArray emisor = version == 1 ? "<r:Emisor RFCEmisor=\"H&amp;E951128469\" "
                                             "NomDenRazSocE=\"Banco\" CURPE=\"CURP1\"/>"
                                           : "<r:Emisor RfcE=\"H&amp;E951128469\" "
                                             "NomDenRazSocE=\"Banco\" RegimenFiscalE=\"601\"/>";
    // The namespace ends in the version digit and Version reads "1.0" or "2.0". The Sello is 40
    // letters followed by "XYZ12345", and those last eight characters are what each 2.0 code's fe
    // parameter expects. With stamped false there is no Complemento and so no UUID, which is why
    // the draft case expects an empty code.
    return "<r:Retenciones xmlns:r=\"http://www.sat.gob.mx/esquemas/retencionpago/" + v +
           "\" Version=\"" + v + ".0\" FolioInt=\"F-1\" Sello=\"" + QByteArray(40, 'A') +
           "XYZ12345\" CveRetenc=\"16\">" + emisor + "<r:Receptor>" + receptor + "</r:Receptor>" +
           totales + (stamped ? "<r:Complemento>" + Timbre + "</r:Complemento>" : QByteArray()) +
           "</r:Retenciones>";
}

Retenciones read(const QByteArray& xml) {
    // Reads without panel texts. A result that is not a Retenciones fails the test with the
    // reader's message but still returns an empty one, so the caller's own checks run.
    const InvoiceRead r = ReadInvoiceBytes(xml, PanelTexts::Skip);
    const auto* ret = r.invoice ? std::get_if<Retenciones>(&*r.invoice) : nullptr;
    EXPECT_TRUE(ret) << r.message.toStdString();
    return ret ? *ret : Retenciones{};
}

QJsonObject json(const Retenciones& r) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // Writes into an in-memory buffer and parses it back, so the checks look at the JSON exactly
    // as it was written.
    EXPECT_TRUE(RetencionesToJson(r, out));
    return QJsonDocument::fromJson(bytes).object();
}

TEST(Retenciones, QrTextOfEachVersionAndReceptor) {
    // What the expected texts show. Version 2 drops trailing zeros ("1000.500" gives tt=1000.5,
    // "7" gives tt=7.0) and zero-pads a foreign id to 20 characters. Version 1 has no address
    // prefix, orders re, rr or nr, tt and id, and pads tt to ten integer and six decimal digits.
    // It also cuts a longer foreign id to its first 20 characters. Both versions write the
    // emisor's "&" back as "&amp;".
    const struct {
        const char* name;
        QByteArray xml;
        const char* qr;
    } cases[] = {
        {"2.0 nacional",
         retenciones(2, "<r:Nacional RfcR=\"XAXX010101000\" NomDenRazSocR=\"Cliente\"/>",
                     "<r:Totales MontoTotOperacion=\"1000.500\" MontoTotRet=\"1\"/>"),
         "https://prodretencionverificacion.clouda.sat.gob.mx/?id=AD662D33-6934-459C-A128-"
         "BDF0393E0F44&re=H&amp;E951128469&rr=XAXX010101000&tt=1000.5&fe=XYZ12345"},
        {"2.0 extranjero",
         retenciones(2, "<r:Extranjero NumRegIdTribR=\"98765\" NomDenRazSocR=\"Foreign\"/>",
                     "<r:Totales MontoTotOperacion=\"7\"/>"),
         "https://prodretencionverificacion.clouda.sat.gob.mx/?id=AD662D33-6934-459C-A128-"
         "BDF0393E0F44&re=H&amp;E951128469&nr=00000000000000098765&tt=7.0&fe=XYZ12345"},
        {"1.0 nacional",
         retenciones(1, "<r:Nacional RFCRecep=\"AAA010101AAA\"/>",
                     "<r:Totales montoTotOperacion=\"8092.24\"/>"),
         "?re=H&amp;E951128469&rr=AAA010101AAA&tt=0000008092.240000&id=AD662D33-6934-459C-A128-"
         "BDF0393E0F44"},
        {"1.0 extranjero, id past 20 characters",
         retenciones(1, "<r:Extranjero NumRegIdTrib=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"/>",
                     "<r:Totales montoTotOperacion=\"0.5\"/>"),
         "?re=H&amp;E951128469&nr=ABCDEFGHIJKLMNOPQRST&tt=0000000000.500000&id=AD662D33-6934-"
         "459C-A128-BDF0393E0F44"},
        {"draft", retenciones(2, "<r:Nacional RfcR=\"X\"/>", "", false), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodigoQrRetenciones(read(c.xml)), QString::fromUtf8(c.qr));
    }
}

TEST(Retenciones, OneModelForBothVersionsWrittenWithTheirOwnNames) {
    const QByteArray totales10 = "<r:Totales montoTotOperacion=\"100\" montoTotGrav=\"80\" "
                                 "montoTotExent=\"20\" montoTotRet=\"10\"><r:ImpRetenidos "
                                 "BaseRet=\"80\" Impuesto=\"01\" montoRet=\"10\" "
                                 "TipoPagoRet=\"Pago provisional\"/></r:Totales>";
    const Retenciones v1 =
        read(retenciones(1, "<r:Nacional RFCRecep=\"AAA010101AAA\"/>", totales10));
    // The version 1 attribute RFCEmisor lands in the same RfcE field as version 2, and the reader
    // unescapes "&amp;" to "&".
    EXPECT_EQ(v1.Emisor.RfcE, u"H&E951128469");
    EXPECT_EQ(v1.receptorId(), u"AAA010101AAA");
    // The lower-case version 1 names (montoTotGrav, montoRet) fill the same fields that the
    // capitalised version 2 names fill.
    EXPECT_EQ(v1.Totales.MontoTotGrav->toString(), u"80");
    ASSERT_EQ(v1.Totales.ImpRetenidos.size(), 1u);
    EXPECT_EQ(v1.Totales.ImpRetenidos[0].MontoRet->toString(), u"10");
    EXPECT_EQ(v1.Totales.ImpRetenidos[0].TipoPagoRet, u"Pago provisional");

    const QJsonObject j1 = json(v1);
    // Written back, version 1 keeps its own names (RFCEmisor, montoTotOperacion, RFCRecep) and
    // never the version 2 spellings. It adds *_descripcion fields from the catalogues: key 16
    // becomes "Intereses." and tax 01 becomes ISR.
    EXPECT_EQ(j1[u"Emisor"].toObject()[u"RFCEmisor"].toString(), u"H&E951128469");
    EXPECT_EQ(j1[u"Emisor"].toObject()[u"CURPE"].toString(), u"CURP1");
    EXPECT_EQ(j1[u"CveRetenc_descripcion"].toString(), u"Intereses.");
    const QJsonObject t1 = j1[u"Totales"].toObject();
    EXPECT_EQ(t1[u"montoTotOperacion"].toDouble(), 100);
    EXPECT_FALSE(t1.contains(u"MontoTotOperacion"));
    EXPECT_EQ(t1[u"ImpRetenidos"].toArray()[0].toObject()[u"Impuesto_descripcion"].toString(),
              u"ISR");
    EXPECT_EQ(j1[u"Receptor"].toObject()[u"Nacional"].toObject()[u"RFCRecep"].toString(),
              u"AAA010101AAA");
    EXPECT_TRUE(j1[u"CodigoQr"].toString().startsWith(u"?re="));

    const Retenciones v2 = read(retenciones(
        2, "<r:Extranjero NumRegIdTribR=\"98765\" NomDenRazSocR=\"Foreign\"/>",
        "<r:Totales MontoTotOperacion=\"5\"><r:ImpRetenidos ImpuestoRet=\"002\" MontoRet=\"1\" "
        "TipoPagoRet=\"01\"/></r:Totales>"));
    EXPECT_EQ(v2.receptorNombre(), u"Foreign");
    const QJsonObject j2 = json(v2);
    // For version 2 the catalogues describe RegimenFiscalE, ImpuestoRet "002" and the TipoPagoRet
    // key "01". The version 1 TipoPagoRet stays the free text it was given.
    EXPECT_EQ(j2[u"Emisor"].toObject()[u"RegimenFiscalE_descripcion"].toString(),
              u"General de Ley Personas Morales");
    const QJsonObject i2 = j2[u"Totales"].toObject()[u"ImpRetenidos"].toArray()[0].toObject();
    EXPECT_EQ(i2[u"ImpuestoRet_descripcion"].toString(), u"IVA");
    EXPECT_EQ(i2[u"TipoPagoRet_descripcion"].toString(), u"Pago definitivo IVA");
    EXPECT_EQ(j2[u"Receptor"].toObject()[u"Extranjero"].toObject()[u"NumRegIdTribR"].toString(),
              u"98765");
    // Complemento is written as an array, and each element is keyed by the name of its
    // complement's element.
    EXPECT_EQ(j2[u"Complemento"]
                  .toArray()[0]
                  .toObject()[u"TimbreFiscalDigital"]
                  .toObject()[u"UUID"]
                  .toString(),
              u"AD662D33-6934-459C-A128-BDF0393E0F44");
}

} // namespace
} // namespace velkaro::cfdi
