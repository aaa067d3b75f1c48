// Reading CFDI 3.3 and 4.0 into the model.
#include "cfditest.h"

namespace velkaro::cfdi {
namespace {

using namespace test;

// Every section of a 4.0, written with the prefix "c" instead of "cfdi".
const QByteArray Completo =
    "<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/4\" "
    "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" Serie=\"A\" "
    "Folio=\"7\" Fecha=\"2024-05-01T09:00:00\" Sello=\"SELLO\" FormaPago=\"99\" "
    "NoCertificado=\"0001\" Certificado=\"CERT\" CondicionesDePago=\"30 días\" "
    "SubTotal=\"1000.005\" Descuento=\"0.50\" Moneda=\"USD\" TipoCambio=\"17.123456\" "
    "Total=\"1159.50\" TipoDeComprobante=\"I\" Exportacion=\"01\" MetodoPago=\"PPD\" "
    "LugarExpedicion=\"06000\" Confirmacion=\"Ab1Cd\">"
    "<c:InformacionGlobal Periodicidad=\"04\" Meses=\"13\" Año=\"2024\"/>"
    "<c:CfdiRelacionados TipoRelacion=\"01\"><c:CfdiRelacionado UUID=\"R1\"/>"
    "<c:CfdiRelacionado UUID=\"R2\"/></c:CfdiRelacionados>"
    "<c:CfdiRelacionados TipoRelacion=\"04\"><c:CfdiRelacionado UUID=\"R3\"/>"
    "</c:CfdiRelacionados>"
    "<c:Emisor Rfc=\"EKU9003173C9\" Nombre=\"Escuela Kemper\" RegimenFiscal=\"601\" "
    "FacAtrAdquirente=\"1234567890\"/>"
    "<c:Receptor Rfc=\"XEXX010101000\" Nombre=\"Cliente\" DomicilioFiscalReceptor=\"06000\" "
    "ResidenciaFiscal=\"USA\" NumRegIdTrib=\"123\" RegimenFiscalReceptor=\"616\" "
    "UsoCFDI=\"S01\"/>"
    "<c:Conceptos>"
    "<c:Concepto ClaveProdServ=\"01010101\" NoIdentificacion=\"P-1\" Cantidad=\"0.00005\" "
    "ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Tornillo\" ValorUnitario=\"1.005\" "
    "Importe=\"2.675\" Descuento=\"0.50\" ObjetoImp=\"02\">"
    "<c:Impuestos><c:Traslados><c:Traslado Base=\"2.175\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
    "TasaOCuota=\"0.160000\" Importe=\"0.348\"/><c:Traslado Base=\"2.175\" Impuesto=\"003\" "
    "TipoFactor=\"Cuota\" TasaOCuota=\"1.5\" Importe=\"3.26\"/></c:Traslados>"
    "<c:Retenciones><c:Retencion Base=\"2.175\" Impuesto=\"001\" TipoFactor=\"Tasa\" "
    "TasaOCuota=\"0.100000\" Importe=\"0.21\"/></c:Retenciones></c:Impuestos>"
    "<c:ACuentaTerceros RfcACuentaTerceros=\"JUFA7608212V6\" NombreACuentaTerceros=\"Adriana\" "
    "RegimenFiscalACuentaTerceros=\"612\" DomicilioFiscalACuentaTerceros=\"29133\"/>"
    "<c:InformacionAduanera NumeroPedimento=\"21  47  3807  8003832\"/>"
    "<c:CuentaPredial Numero=\"CP1\"/><c:CuentaPredial Numero=\"CP2\"/>"
    "<c:ComplementoConcepto><iedu:instEducativas xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
    "version=\"1.0\" CURP=\"X\"/></c:ComplementoConcepto>"
    "<c:Parte ClaveProdServ=\"01010101\" Cantidad=\"2\" Descripcion=\"Rosca\" "
    "ValorUnitario=\"1\" Importe=\"2\"><c:InformacionAduanera NumeroPedimento=\"P2\"/></c:Parte>"
    "</c:Concepto>"
    "<c:Concepto Descripcion=\"Segundo\" Cantidad=\"no es número\"/>"
    "</c:Conceptos>"
    "<c:Impuestos TotalImpuestosRetenidos=\"0.21\" TotalImpuestosTrasladados=\"3.61\">"
    "<c:Retenciones><c:Retencion Impuesto=\"001\" Importe=\"0.21\"/></c:Retenciones>"
    "<c:Traslados><c:Traslado Base=\"2.175\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
    "TasaOCuota=\"0.160000\" Importe=\"0.35\"/><c:Traslado Base=\"9\" Impuesto=\"002\" "
    "TipoFactor=\"Exento\"/></c:Traslados></c:Impuestos>"
    "<c:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"U\" "
    "FechaTimbrado=\"2024-05-01T09:01:00\" RfcProvCertif=\"SAT970701NN3\" Leyenda=\"L\" "
    "SelloCFD=\"SCFD\" NoCertificadoSAT=\"0002\" SelloSAT=\"SSAT\"/></c:Complemento>"
    "<c:Addenda><mia:Pedido xmlns:mia=\"urn:mia\" Numero=\"55\">texto</mia:Pedido></c:Addenda>"
    "</c:Comprobante>";

// Reads the Completo bytes, whose elements all use the prefix "c", and checks that each section
// lands in the model. For this to pass, the reader must match elements by namespace and local
// name, not by the prefix text.
TEST(ComprobanteReader, EverySectionOfA40WhateverItsPrefix) {
    const Read r = readBytes(Completo);
    ASSERT_EQ(r.result.outcome, InvoiceOutcome::Read);
    ASSERT_TRUE(r.comprobante);
    const Comprobante& c = *r.comprobante;
    EXPECT_EQ(c.Version, u"4.0");
    EXPECT_EQ(c.Serie + c.Folio, u"A7");
    EXPECT_EQ(c.CondicionesDePago, u"30 días");
    // Amounts keep the text as written: SubTotal "1000.005" comes back with three decimals and
    // Descuento "0.50" keeps its trailing zero, so toString gives back the attribute rather than a
    // rounded value.
    EXPECT_EQ(c.SubTotal->toString(), u"1000.005");
    EXPECT_EQ(c.Descuento->toString(), u"0.50");
    EXPECT_EQ(c.TipoCambio, dec("17.123456"));
    EXPECT_EQ(c.Total->toString(), u"1159.50");
    // Several string fields are joined so that one assertion checks them all. A field that came
    // back empty would shorten the joined text; with MetodoPago missing, for example, it would
    // read "0106000Ab1Cd".
    EXPECT_EQ(c.Exportacion + c.MetodoPago + c.LugarExpedicion + c.Confirmacion,
              u"01PPD06000Ab1Cd");
    ASSERT_TRUE(c.InformacionGlobal);
    // The attribute is written Año while the model field is Anio. The expected "04132024" joins
    // Periodicidad "04", Meses "13" and Anio "2024", so Meses "13" is kept as written.
    EXPECT_EQ(c.InformacionGlobal->Periodicidad + c.InformacionGlobal->Meses +
                  c.InformacionGlobal->Anio,
              u"04132024");
    // The two CfdiRelacionados elements stay two entries in document order, each with its own UUID
    // list, rather than being merged into one.
    ASSERT_EQ(c.CfdiRelacionados.size(), 2u);
    EXPECT_EQ(c.CfdiRelacionados[0].TipoRelacion, u"01");
    EXPECT_EQ(c.CfdiRelacionados[0].UUIDs, (QStringList{u"R1"_qs, u"R2"_qs}));
    EXPECT_EQ(c.CfdiRelacionados[1].UUIDs, QStringList{u"R3"_qs});
    EXPECT_EQ(c.Emisor.FacAtrAdquirente, u"1234567890");
    EXPECT_EQ(c.Receptor.ResidenciaFiscal + c.Receptor.NumRegIdTrib +
                  c.Receptor.RegimenFiscalReceptor + c.Receptor.UsoCFDI,
              u"USA123616S01");

    ASSERT_EQ(c.Conceptos.size(), 2u);
    const Concepto& k = c.Conceptos[0];
    // Cantidad "0.00005" keeps all five decimals, and ValorUnitario "1.005" is not cut to two.
    EXPECT_EQ(k.Cantidad->toString(), u"0.00005");
    EXPECT_EQ(k.ValorUnitario->toString(), u"1.005");
    EXPECT_EQ(k.ClaveUnidad + k.Unidad + k.ObjetoImp, u"H87Pieza02");
    // A concept's Traslados keep document order: index 1 is the second Traslado, the "003" one
    // with TipoFactor Cuota and TasaOCuota 1.5.
    ASSERT_EQ(k.Traslados.size(), 2u);
    EXPECT_EQ(k.Traslados[1].Impuesto, u"003");
    EXPECT_EQ(k.Traslados[1].TipoFactor, u"Cuota");
    EXPECT_EQ(k.Traslados[1].TasaOCuota, dec("1.5"));
    ASSERT_EQ(k.Retenciones.size(), 1u);
    EXPECT_EQ(k.Retenciones[0].Base, dec("2.175"));
    ASSERT_TRUE(k.aCuentaTerceros);
    EXPECT_EQ(k.aCuentaTerceros->RegimenFiscalACuentaTerceros, u"612");
    // The double spaces inside NumeroPedimento survive, so attribute values are not
    // whitespace-collapsed.
    EXPECT_EQ(k.InformacionAduanera, QStringList{u"21  47  3807  8003832"_qs});
    EXPECT_EQ(k.CuentaPredial, (QStringList{u"CP1"_qs, u"CP2"_qs}));
    // An element of another namespace under ComplementoConcepto is kept as a generic node, checked
    // here by its local name.
    ASSERT_EQ(k.ComplementoConcepto.size(), 1u);
    EXPECT_EQ(k.ComplementoConcepto[0].localName(), u"instEducativas");
    // The InformacionAduanera inside Parte belongs to the part, so the concept's own list holds
    // only its single pedimento.
    ASSERT_EQ(k.Partes.size(), 1u);
    EXPECT_EQ(k.Partes[0].Descripcion, u"Rosca");
    EXPECT_EQ(k.Partes[0].InformacionAduanera, QStringList{u"P2"_qs});
    // The second concept has Cantidad "no es número". The reader leaves that optional empty
    // instead of failing, and the file as a whole still reads with outcome Read.
    EXPECT_FALSE(c.Conceptos[1].Cantidad.has_value()); // not a number: empty

    ASSERT_TRUE(c.Impuestos);
    EXPECT_EQ(c.Impuestos->TotalImpuestosTrasladados, dec("3.61"));
    ASSERT_EQ(c.Impuestos->Traslados.size(), 2u);
    EXPECT_EQ(c.Impuestos->Traslados[1].TipoFactor, u"Exento");
    // A Traslado with TipoFactor Exento and no Importe attribute reads with Importe empty, not
    // zero.
    EXPECT_FALSE(c.Impuestos->Traslados[1].Importe.has_value());
    EXPECT_EQ(c.Impuestos->Retenciones[0].Importe, dec("0.21"));

    // timbre() is reached through the Complemento section, where the TimbreFiscalDigital of the
    // tfd namespace sits.
    ASSERT_TRUE(c.timbre());
    EXPECT_EQ(c.timbre()->Leyenda, u"L");
    ASSERT_EQ(c.Addenda.size(), 1u);
    // The Addenda keeps an element of an unknown namespace as generic content, holding its text
    // and its attributes.
    EXPECT_EQ(c.Addenda[0].text, u"texto");
    EXPECT_EQ(c.Addenda[0].attributes.size(), 1u); // the namespace declaration is left out
}

// The body built by cfdi40 holds an Emisor bound to the 3.3 namespace through prefix x. The Rfc
// must stay empty, because sections are taken only from the document's own version namespace.
TEST(ComprobanteReader, ElementsOfAnotherNamespaceAreNotSections) {
    // A cfdi:Emisor in the 3.3 namespace inside a 4.0 is not the 4.0's issuer.
    const Read r = readBytes(
        cfdi40("", "<x:Emisor xmlns:x=\"http://www.sat.gob.mx/cfd/3\" Rfc=\"OTRO\"/>" + Timbre11));
    ASSERT_TRUE(r.comprobante);
    EXPECT_TRUE(r.comprobante->Emisor.Rfc.isEmpty());
}

// Builds 1500 concepts in a loop. Checking the count and that "L1499" is the last entry shows that
// order is kept to the end, with no cap.
TEST(ComprobanteReader, NoFixedLimitOnConcepts) {
    QByteArray conceptos = "<cfdi:Conceptos>";
    for (int i = 0; i < 1500; ++i)
        conceptos += "<cfdi:Concepto Descripcion=\"L" + QByteArray::number(i) + "\"/>";
    const Read r = readBytes(cfdi40("", conceptos + "</cfdi:Conceptos>" + Timbre11));
    ASSERT_TRUE(r.comprobante);
    ASSERT_EQ(r.comprobante->Conceptos.size(), 1500u);
    EXPECT_EQ(r.comprobante->Conceptos.back().Descripcion, u"L1499");
}

// Each row gives a corpus file's version and concept count, plus its total and stamp UUID where
// known. A nullptr total or uuid skips that check, as in the rows for files without a known stamp.
TEST(ComprobanteReader, CorpusFilesEndToEnd) {
    SKIP_WITHOUT_CORPUS();
    struct Expected {
        const char* file;
        const char* version;
        std::size_t conceptos;
        const char* total;
        const char* uuid;
    };
    const Expected table[] = {
        {"cfdi33-real-cfdiutils.xml", "3.3", 2, "2010.01", "CEE4BE01-ADFA-4DEB-8421-ADD60F0BEDAC"},
        {"cfdi33-retenciones-cfdiutils.xml", "3.3", 3, "2382870", nullptr},
        {"cfdi33-pagos10-nodecfdi.xml", "3.3", 1, "0", "9FB6ED1A-5F37-4FEF-980A-7F8C83B51894"},
        {"cfdi40-real-cfdiutils.xml", "4.0", 2, "1000.00", "C2832671-DA6D-11EF-A83D-00155D012007"},
        {"cfdi40-valid-cfdiutils.xml", "4.0", 1, "3327.01", "6F35D3B5-3651-5370-BC2C-14CDBE384CD7"},
        {"cfdi40-ejemplo-tfd-satcfdi.xml", "4.0", 3, nullptr, nullptr},
        {"cfdi40-nomina12-nodecfdi.xml", "4.0", 1, "4445.00",
         "00000000-0000-0000-0000-000000000000"},
        {"cfdi40-cartaporte20-sin-timbre-satcfdi.xml", "4.0", 1, nullptr, nullptr},
    };
    for (const Expected& e : table) {
        // Every failure inside this iteration carries the file name, so the failing row can be
        // told apart.
        SCOPED_TRACE(e.file);
        const Read r = readCorpus(e.file);
        // An ASSERT failing inside the loop ends the whole test, so the rows after that file are
        // not checked.
        ASSERT_TRUE(r.comprobante);
        const Comprobante& c = *r.comprobante;
        EXPECT_EQ(c.Version, QString::fromLatin1(e.version));
        EXPECT_EQ(c.Conceptos.size(), e.conceptos);
        EXPECT_FALSE(c.Emisor.Rfc.isEmpty());
        EXPECT_FALSE(c.Receptor.Rfc.isEmpty());
        if (e.total) {
            EXPECT_EQ(c.Total->toString(), QString::fromLatin1(e.total));
        }
        if (e.uuid) {
            // c.timbre() is dereferenced without a check, so any row that gives a uuid must be a
            // stamped file.
            EXPECT_EQ(c.timbre()->UUID, QString::fromLatin1(e.uuid));
        }
    }
}

TEST(ComprobanteReader, CorpusConceptTaxesAndRelated) {
    SKIP_WITHOUT_CORPUS();
    const Read r = readCorpus("cfdi33-retenciones-cfdiutils.xml");
    ASSERT_TRUE(r.comprobante);
    const Comprobante& c = *r.comprobante;
    // Counts are summed over all concepts: the file's three concepts hold three retentions and
    // three transfers among them.
    std::size_t retenciones = 0, traslados = 0;
    for (const Concepto& k : c.Conceptos) {
        retenciones += k.Retenciones.size();
        traslados += k.Traslados.size();
    }
    EXPECT_EQ(retenciones, 3u);
    EXPECT_EQ(traslados, 3u);
    // TasaOCuota keeps its six decimals, "0.110000".
    EXPECT_EQ(c.Conceptos[0].Retenciones[0].TasaOCuota->toString(), u"0.110000");
    ASSERT_EQ(c.CfdiRelacionados.size(), 1u);
    // value(0) gives an empty string on an empty list, so a missing UUID fails the comparison
    // instead of crashing.
    EXPECT_EQ(c.CfdiRelacionados[0].UUIDs.value(0), u"A39DA66B-52CA-49E3-879B-5C05185B0EF7");
    ASSERT_TRUE(c.Impuestos);
    ASSERT_EQ(c.Impuestos->Retenciones.size(), 1u);
    // An Importe written without decimals, "249634", prints back without any.
    EXPECT_EQ(c.Impuestos->Retenciones[0].Importe->toString(), u"249634");
}

} // namespace
} // namespace velkaro::cfdi
