// Who issued the issuer's and the SAT's certificates: the SAT's authorities built in, and the
// ones the user adds to the folder of SAT certificates (Cert_Prod.zip, loose files).
#include "common/corpusdir.h"
#include "common/firmante.h"
#include "verify/autoridades.h"
#include "verify/verificacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace velkaro;
using verify::Prueba;
using verify::Resultado;
using verify::VerificacionSello;

namespace {

constexpr Resultado V = Resultado::Valido;
constexpr Resultado I = Resultado::Invalido;
constexpr Resultado N = Resultado::NoVerificable;
constexpr Resultado P = Resultado::Pruebas;

std::string describir(const VerificacionSello& v) {
    return verify::TextoVerificacion(v).toStdString();
}

QByteArray leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A .zip archive at path holding the files given by name.
bool escribirZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& f) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const auto& [name, bytes] : f) {
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!s || zip_file_add(z, name, s, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// A certificate of the issuer's shape (the right RFC and serial) and an invoice sealed with it.
test::Credencial emisor(const test::Llave& llave) {
    return test::Credencial(llave, QStringLiteral("EKU9003173C9"), "30001000000500003416",
                            test::Utc(2023, 1, 1), test::Utc(2027, 1, 1));
}

} // namespace

// The corpus's real invoices chain to the SAT's production authorities on their dates; the
// SAT's test CSDs (EKU9003173C9, the 3000100000030002xxxx numbers) to its test authorities,
// which the invoice as a whole then is: never "válido". The stamp of cfdi40-real is checked
// with the SAT certificate built in.
TEST(Autoridades, CorpusCertificates) {
    SKIP_WITHOUT_CORPUS();
    const struct {
        const char* file;
        Resultado emitido, general;
    } cases[] = {
        {"cfdi32-real-cfdiutils.xml", V, V},
        {"cfdi33-real-cfdiutils.xml", V, V},
        {"cfdi40-real-cfdiutils.xml", V, V},
        {"cfdi40-valid-cfdiutils.xml", P, P},
        // Dated after its certificate expired: asked on the day the certificate was issued.
        {"cfdi40-ejemplo-tfd-satcfdi.xml", P, I},
        // Modified after it was sealed: the failure outweighs the test certificate.
        {"cfdi33-pagos10-nodecfdi.xml", P, I},
    };
    for (const auto& c : cases) {
        const VerificacionSello v = verify::VerificarArchivo(corpus().filePath(c.file), {});
        EXPECT_EQ(v[Prueba::EmitidoSat].resultado, c.emitido) << c.file << "\n" << describir(v);
        EXPECT_EQ(v.resultado(), c.general) << c.file << "\n" << describir(v);
    }
    const VerificacionSello pruebas =
        verify::VerificarArchivo(corpus().filePath("cfdi40-valid-cfdiutils.xml"), {});
    EXPECT_TRUE(pruebas.resumen().contains(QLatin1String("certificado de pruebas")))
        << pruebas.resumen().toStdString();
    EXPECT_FALSE(pruebas.resumen().contains(QStringLiteral("válido")));
    EXPECT_EQ(verify::TextoResultado(pruebas.resultado()),
              QStringLiteral("certificado de pruebas"));

    const VerificacionSello real =
        verify::VerificarArchivo(corpus().filePath("cfdi40-real-cfdiutils.xml"), {});
    EXPECT_EQ(real[Prueba::SelloSat].resultado, V) << describir(real);
}

// Certificates made here with the issuer's RFC and serial: none of them is the SAT's. Named
// after an authority the SAT may have that is not known here, it cannot be checked (grey);
// otherwise it fails (red), the seal itself being right.
TEST(Autoridades, CertificatesNotIssuedByTheSat) {
    const test::Llave llave = test::NuevaLlave();
    const QByteArray ac5 =
        leer(QStringLiteral(VELKARO_ASSETS_DIR "/sat-certs/produccion/AC5_SAT.cer"));
    ASSERT_FALSE(ac5.isEmpty());
    test::Credencial firmadoASiMismo = emisor(llave);
    firmadoASiMismo.firmarComo(firmadoASiMismo.der(), llave);
    test::Credencial ac7(test::NuevaLlave(), QString(), "7", test::Utc(2023, 1, 1),
                         test::Utc(2031, 1, 1),
                         QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"), true);
    test::Credencial acPruebas(
        test::NuevaLlave(), QString(), "8", test::Utc(2010, 1, 1), test::Utc(2031, 1, 1),
        QStringLiteral("A.C. de pruebas del Servicio de Administración Tributaria"), true);
    const struct {
        const char* name;
        test::Credencial cert;
        Resultado emitido, general;
        const char* motivo;
    } cases[] = {
        {"made up", emisor(llave), I, I, "No lo emitió el SAT: el sello no prueba quién emitió"},
        {"signed by itself", std::move(firmadoASiMismo), I, I, "se firmó a sí mismo"},
        {"AC5 named, another key", std::move(emisor(llave).firmarComo(ac5, llave)), I, I,
         "su firma no es de esa autoridad"},
        {"an authority of the SAT not known", std::move(emisor(llave).emitir(ac7)), N, N,
         "Cert_Prod.zip"},
        // Not known either, but it says it is a test authority: never valid, and said so.
        {"a test authority not known", std::move(emisor(llave).emitir(acPruebas)), P, P,
         "una autoridad de pruebas que el programa no conoce"},
    };
    for (const auto& c : cases) {
        const VerificacionSello v =
            verify::VerificarSello(test::Sellar(test::Plantilla40({}), c.cert), {});
        EXPECT_EQ(v[Prueba::Sello].resultado, V) << c.name;
        EXPECT_EQ(v[Prueba::Rfc].resultado, V) << c.name;
        EXPECT_EQ(v[Prueba::EmitidoSat].resultado, c.emitido) << c.name << "\n" << describir(v);
        EXPECT_TRUE(v[Prueba::EmitidoSat].motivo.contains(QString::fromUtf8(c.motivo)))
            << c.name << ": " << v[Prueba::EmitidoSat].motivo.toStdString();
        EXPECT_EQ(v.resultado(), c.general) << c.name;
    }
}

// The SAT's Cert_Prod.zip as downloaded and loose authorities (DER or PEM) in the folder of
// SAT certificates are trusted like the built-in ones; stamp certificates are found by their
// number whatever the file's name. The folder is read once until a file of it changes.
TEST(Autoridades, CertificatesTheUserAdds) {
    const test::Llave llave = test::NuevaLlave();
    test::Credencial ac7(test::NuevaLlave(), QString(), "7", test::Utc(2023, 1, 1),
                         test::Utc(2031, 1, 1),
                         QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"), true);
    test::Credencial sat(test::NuevaLlave(), QString(), "00001000000712345678",
                         test::Utc(2023, 6, 1), test::Utc(2027, 6, 1), QStringLiteral("SAT"));
    sat.emitir(ac7);
    const test::Credencial cert = std::move(emisor(llave).emitir(ac7));
    test::Factura40 f;
    f.noCertificadoSat = QStringLiteral("00001000000712345678");
    const QByteArray xml = test::Sellar(test::Plantilla40(f), cert, &sat);

    QTemporaryDir carpeta;
    ASSERT_TRUE(sat.guardar(carpeta.filePath(QStringLiteral("timbrado.cer"))));
    const QStringList carpetas{carpeta.path()};
    // The stamp certificate alone: its seal holds, who issued it is not known.
    VerificacionSello v = verify::VerificarSello(xml, carpetas);
    EXPECT_EQ(v[Prueba::EmitidoSat].resultado, N) << describir(v);
    EXPECT_EQ(v[Prueba::SelloSat].resultado, V) << describir(v);
    EXPECT_TRUE(v[Prueba::SelloSat].motivo.contains(QStringLiteral("no está entre las conocidas")))
        << describir(v);
    const auto antes = verify::CertificadosSatDe(carpetas);
    EXPECT_EQ(verify::CertificadosSatDe(carpetas), antes); // nothing changed: the same
    EXPECT_EQ(antes->sellosAgregados(), 1);
    EXPECT_EQ(antes->autoridadesAgregadas(), 0);

    // The SAT's archive, its certificates in a folder inside, beside files that are not.
    ASSERT_TRUE(escribirZip(carpeta.filePath(QStringLiteral("Cert_Prod.zip")),
                            {{"Cert_Prod/AC7_SAT.cer", ac7.der()},
                             {"Cert_Prod/LEAME.txt", "certificados"},
                             {"Cert_Prod/roto.cer", "no es un certificado"}}));
    v = verify::VerificarSello(xml, carpetas);
    EXPECT_EQ(v[Prueba::EmitidoSat].resultado, V) << describir(v);
    EXPECT_EQ(v[Prueba::SelloSat].resultado, V) << describir(v);
    EXPECT_TRUE(v[Prueba::SelloSat].motivo.contains(QLatin1String("emitido por el SAT")));
    EXPECT_EQ(v.resultado(), V);
    const auto despues = verify::CertificadosSatDe(carpetas);
    EXPECT_NE(despues, antes);
    EXPECT_EQ(despues->autoridadesAgregadas(), 1);

    // The same authority as a loose PEM file in place of the archive.
    QFile::remove(carpeta.filePath(QStringLiteral("Cert_Prod.zip")));
    EXPECT_EQ(verify::VerificarSello(xml, carpetas)[Prueba::EmitidoSat].resultado, N);
    ASSERT_TRUE(ac7.guardar(carpeta.filePath(QStringLiteral("AC7_SAT.pem")), true));
    EXPECT_EQ(verify::VerificarSello(xml, carpetas)[Prueba::EmitidoSat].resultado, V);

    // A stamp certificate made by someone else than the SAT, in the same folder.
    test::Credencial otro(test::NuevaLlave(), QString(), "00001000000712345679",
                          test::Utc(2023, 6, 1), test::Utc(2027, 6, 1), QStringLiteral("SAT"));
    ASSERT_TRUE(otro.guardar(carpeta.filePath(QStringLiteral("otro.cer"))));
    f.noCertificadoSat = QStringLiteral("00001000000712345679");
    v = verify::VerificarSello(test::Sellar(test::Plantilla40(f), cert, &otro), carpetas);
    EXPECT_EQ(v[Prueba::SelloSat].resultado, I) << describir(v);
    EXPECT_TRUE(v[Prueba::SelloSat].motivo.contains(QLatin1String("no es del SAT")))
        << describir(v);
    EXPECT_EQ(v.resultado(), I);
}
