// Reads the public CFDI files kept beside the project, when they are there.
#include "cfdi/cfdireader.h"
#include "common/corpusdir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace velkaro;

namespace {

// Sends every .xml in the corpus folder through ReadFactura, which fills a Factura cleared by
// ClearFactura first. No file may end as LoadFailed, and each file whose name starts with
// "cfdi32-" must read fully, with its UUID, issuer, a positive total and at least one concept.
TEST(Corpus, EveryFileReadsWithoutCrashAndStampedFilesAreInvoices) {
    SKIP_WITHOUT_CORPUS();
    const QStringList names = corpus().entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        Factura f;
        ClearFactura(f);
        const ReadResult r = ReadFactura(corpus().filePath(name), f);
        // The trace is set after the read, so it labels the checks below and not the read call
        // itself.
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(r.outcome, ReadOutcome::LoadFailed);
        // A Retenciones document has no CFDI element, and so nothing for this reader's panel.
        QFile file(corpus().filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The panel text is required only of files whose raw bytes contain the literal
        // "<cfdi:Comprobante". The test matches that exact prefix text, so a file using another
        // prefix is not held to this check.
        if (file.readAll().contains("<cfdi:Comprobante"))
            EXPECT_FALSE(r.dataText.isEmpty());
        if (name.startsWith(QLatin1String("cfdi32-"))) {
            EXPECT_EQ(r.outcome, ReadOutcome::Read);
            EXPECT_FALSE(f.Uuid.isEmpty());
            EXPECT_FALSE(f.EmisorRfc.isEmpty());
            // The streamed Total is printed only when the comparison fails.
            EXPECT_GT(f.Total, Decimal()) << f.Total.toStdString();
            EXPECT_GT(f.NumConceptos, 0);
        }
    }
}

// Checks one real 3.2 invoice field by field against the file: header, issuer and receiver with
// their addresses, the first and seventh of its seven concepts, and the stamp.
TEST(Corpus, RealInvoiceFieldsMatchTheFile) {
    SKIP_WITHOUT_CORPUS();
    Factura f;
    ClearFactura(f);
    const ReadResult r =
        ReadFactura(corpus().filePath(QStringLiteral("cfdi32-real-cfdiutils.xml")), f);
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(f.Serie, u"S");
    EXPECT_EQ(f.Folio, u"68189");
    EXPECT_EQ(f.Fecha, u"2017-03-21T08:17:31");
    EXPECT_EQ(f.NoCertificado, u"00001000000403543235");
    EXPECT_EQ(f.MetodoDePago, u"04");
    EXPECT_EQ(f.NumCtaPago, u"0291");
    EXPECT_EQ(f.Moneda, u"MXN");
    // Descuento is compared as text here, while SubTotal, Total and the taxes are decimals
    // compared through toString.
    EXPECT_EQ(f.Descuento, u"0.00");
    EXPECT_EQ(f.LugarExpedicion, u"TOLUCA, ESTADO DE MEXICO");
    EXPECT_EQ(f.SubTotal.toString(), u"4038.79");
    EXPECT_EQ(f.Total.toString(), u"4685.00");
    EXPECT_EQ(f.IvaTrasladado.toString(), u"646.21");
    EXPECT_TRUE(f.IvaRetenido.isZero());
    EXPECT_EQ(f.EmisorRfc, u"CTO021007DZ8");
    EXPECT_EQ(f.EmisorNombre, u"CEVER TOLUCA S.A. DE C.V.");
    EXPECT_EQ(f.EmisorCalle, u"BLVD. TOLUCA-IXTAPAN NTE.");
    EXPECT_EQ(f.EmisorCodigoPostal, u"52148");
    EXPECT_EQ(f.EmisorRegimen, u"Regimen General de Ley Persona Moral");
    EXPECT_EQ(f.ReceptorRfc, u"XAXX010101000");
    EXPECT_EQ(f.ReceptorNombre, u"CORTES SOTO CARLOS");
    EXPECT_EQ(f.ReceptorCalle, u"PRIVADA LOS CISNES, PRADERA DE LA ASUNCION");
    EXPECT_EQ(f.ReceptorCodigoPostal, u"52172");
    EXPECT_EQ(f.NumConceptos, 7);
    EXPECT_EQ(f.Conceptos[0].NoIdentificacion, u"00279DRM2001");
    EXPECT_EQ(f.Conceptos[0].Cantidad.toString(), u"5");
    EXPECT_EQ(f.Conceptos[0].ValorUnitario.toString(), u"61.86");
    EXPECT_EQ(f.Conceptos[0].Importe.toString(), u"309.30");
    EXPECT_EQ(f.Conceptos[6].Descripcion, u"TOT MECANICA");
    EXPECT_EQ(f.Conceptos[6].Unidad, u"SERVICIO");
    EXPECT_EQ(f.Uuid, u"80824F3B-323E-407B-8F8E-40D83FE2E69F");
    EXPECT_EQ(f.NoCertificadoSat, u"00001000000404477432");
    // Only the ends of CadenaTimbre are compared. It must start with "||1.0|", the UUID and the
    // stamp date, and end with the certificate number followed by "||".
    EXPECT_TRUE(f.CadenaTimbre.startsWith(
        u"||1.0|80824F3B-323E-407B-8F8E-40D83FE2E69F|2017-03-21T08:18:08|NMoGn8m"));
    EXPECT_TRUE(f.CadenaTimbre.endsWith(u"|00001000000404477432||"));
    EXPECT_TRUE(f.SelloSat.startsWith(u"bQcopGo0H9dpnwKWRjZU"));
}

// The receiver RFC holds "&" and "Ñ". Comparing it with the UTF-8 decoding checks both the entity
// and the non-ASCII letter. The ReadResult is ignored, and only the filled fields are checked.
TEST(Corpus, AmpersandAndEnyeInReceiverRfc) {
    SKIP_WITHOUT_CORPUS();
    Factura f;
    ClearFactura(f);
    ReadFactura(corpus().filePath(QStringLiteral("cfdi32-ejemplo-retenciones-satcfdi.xml")), f);
    EXPECT_EQ(f.ReceptorRfc, QString::fromUtf8("E&Ñ831019M53"));
    EXPECT_EQ(f.Uuid, u"e403f396-6a57-4625-adb4-bb436b00789f");
    EXPECT_EQ(f.IvaTrasladado.toString(), u"5600.00");
}

} // namespace

namespace {

// The bundled sample needs no corpus, so this test always runs. The amounts agree with each other:
// 7343.45 + 1174.95 − 185.00 − 197.33 = 8136.07.
TEST(Sample, BundledInvoiceIsComplete) {
    Factura f;
    ClearFactura(f);
    const ReadResult r = ReadFactura(QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml"), f);
    ASSERT_EQ(r.outcome, ReadOutcome::Read);
    EXPECT_EQ(f.NumConceptos, 8);
    EXPECT_EQ(f.SubTotal.toString(), u"7343.45");
    EXPECT_EQ(f.IvaTrasladado.toString(), u"1174.95");
    EXPECT_EQ(f.IsrRetenido.toString(), u"185.00");
    EXPECT_EQ(f.IvaRetenido.toString(), u"197.33");
    EXPECT_EQ(f.Total.toString(), u"8136.07");
    EXPECT_FALSE(f.EmisorRegimen.isEmpty());
    EXPECT_FALSE(f.ReceptorCalle.isEmpty());
    // Both seals must be 344 characters long.
    EXPECT_EQ(f.Sello.size(), 344);
    EXPECT_EQ(f.SelloSat.size(), 344);
    // The loop runs to NumConceptos, 8 here, and streams the index on failure.
    for (int i = 0; i < f.NumConceptos; ++i) {
        EXPECT_FALSE(f.Conceptos[i].NoIdentificacion.isEmpty()) << i;
        EXPECT_FALSE(f.Conceptos[i].Unidad.isEmpty()) << i;
    }
}

} // namespace
