// The checks of an invoice's seal, certificate and stamp.
#include "common/corpusdir.h"
#include "common/firmante.h"
#include "document/jsonwriter.h"
#include "verify/verificacion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace velkaro;
using verify::Prueba;
using verify::Resultado;
using verify::VerificacionSello;

namespace {

// An unreadable path gives empty bytes instead of an error, so a missing file shows up in the
// asserts on content that follow.
QByteArray leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The result of each check, in order: what a test compares at once.
std::vector<Resultado> resultados(const VerificacionSello& v) {
    // The order follows comprobaciones; the cases below show it is the seal, the certificate's
    // number, the RFC, the validity on the invoice's date, issuance by the SAT, and the SAT's seal
    // of the stamp. For example, another RFC flips only the third entry.
    std::vector<Resultado> r;
    for (const auto& c : v.comprobaciones)
        r.push_back(c.resultado);
    return r;
}

std::string describir(const VerificacionSello& v) {
    return verify::TextoVerificacion(v).toStdString();
}

// One-letter names keep each case's six expected results on one line.
constexpr Resultado V = Resultado::Valido;
constexpr Resultado I = Resultado::Invalido;
constexpr Resultado N = Resultado::NoVerificable;
constexpr Resultado P = Resultado::Pruebas;

} // namespace

// The real invoices of the corpus verify; the one whose seal does not match its content
// fails the seal, and only it.
TEST(Verificacion, CorpusInvoices) {
    SKIP_WITHOUT_CORPUS();
    const struct {
        const char* file;
        // The final N: with no folder given, the stamp's SAT certificate is not found, except for
        // cfdi40-real, whose certificate is built in.
        std::vector<Resultado> expected;
    } cases[] = {
        {"cfdi32-real-cfdiutils.xml", {V, V, V, V, V, N}},
        {"cfdi33-real-cfdiutils.xml", {V, V, V, V, V, N}},
        // Its stamp certificate is built in.
        {"cfdi40-real-cfdiutils.xml", {V, V, V, V, V, V}},
        {"cfdi40-valid-cfdiutils.xml", {V, V, V, V, P, N}},
        {"cfdi33-pagos10-nodecfdi.xml", {I, V, V, V, P, I}},
        // Sealed again after it was stamped: the stamp names another seal.
        {"cfdi33-retenciones-cfdiutils.xml", {V, V, V, V, P, I}},
        // Sealed on a date its certificate had expired.
        {"cfdi40-ejemplo-tfd-satcfdi.xml", {V, V, V, I, P, N}},
    };
    for (const auto& c : cases) {
        // An empty folder list leaves only what the program builds in.
        const VerificacionSello v = verify::VerificarArchivo(corpus().filePath(c.file), {});
        EXPECT_EQ(resultados(v), c.expected) << c.file << "\n" << describir(v);
    }
    const VerificacionSello v =
        verify::VerificarArchivo(corpus().filePath("cfdi40-valid-cfdiutils.xml"), {});
    // Sealed with a SAT test certificate.
    EXPECT_EQ(v.resultado(), Resultado::Pruebas);
    // The summary leads with the check that decided the result, written as its name, a colon, then
    // its reason.
    EXPECT_TRUE(v.resumen().startsWith(QStringLiteral("Emitido por el SAT: Es un certificado de "
                                                      "pruebas")))
        << v.resumen().toStdString();
    EXPECT_EQ(v[Prueba::SelloSat].motivo,
              QStringLiteral("No verificable sin el certificado del SAT 30001000000500003456."));
    ASSERT_TRUE(v.certificado);
    EXPECT_EQ(v.certificado->titular, QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"));
    EXPECT_EQ(v.certificado->numero, QStringLiteral("30001000000500003416"));
    // The certificate starts at 11:43:51 UTC; both sides are compared in UTC.
    EXPECT_EQ(v.certificado->desde.toUTC(), test::Utc(2023, 5, 18, 11, 43).addSecs(51));

    const VerificacionSello pagos =
        verify::VerificarArchivo(corpus().filePath("cfdi33-pagos10-nodecfdi.xml"), {});
    // The seal's failure outweighs the test certificate's P, so the general result is Invalido.
    EXPECT_EQ(pagos.resultado(), Resultado::Invalido);
    EXPECT_TRUE(pagos.resumen().contains(QStringLiteral("el archivo fue modificado")))
        << pagos.resumen().toStdString();
}

// Copies of a real invoice changed after it was sealed fail the check the change touches;
// what lies outside the chain (an addenda) may change freely.
// A text repeated 20,000 times with its number for %1.
QByteArray muchos(const char* pattern) {
    // Each copy fills %1 with its index, so " p:a%1=\"%1\"" gives p:a0="0", p:a1="1" and so on:
    // 20,000 distinct attributes, none repeated.
    QByteArray out;
    for (int i = 0; i < 20000; ++i)
        out += QString::fromLatin1(pattern).arg(i).toLatin1();
    return out;
}

TEST(Verificacion, TamperedCopiesFailTheRightCheck) {
    SKIP_WITHOUT_CORPUS();
    const QByteArray original = leer(corpus().filePath("cfdi40-valid-cfdiutils.xml"));
    // These asserts make sure the replacements below find their text; without them a case could
    // compare the untouched original.
    ASSERT_TRUE(original.contains("Total=\"3327.01\""));
    ASSERT_TRUE(original.contains("Rfc=\"EKU9003173C9\""));
    const struct {
        const char* name;
        QByteArray from, to;
        std::vector<Resultado> expected;
    } cases[] = {
        {"one digit of the total", "Total=\"3327.01\"", "Total=\"3327.02\"", {I, V, V, V, P, N}},
        {"an attribute added",
         "Total=\"3327.01\"",
         "Total=\"3327.01\" Confirmacion=\"ABC12\"",
         {I, V, V, V, P, N}},
        {"the issuer's RFC", "Rfc=\"EKU9003173C9\"", "Rfc=\"EKU9003173C8\"", {I, V, I, V, P, N}},
        {"an addenda",
         "</cfdi:Comprobante>",
         "<cfdi:Addenda><nota>pagar antes del día 5</nota></cfdi:Addenda></cfdi:Comprobante>",
         {V, V, V, V, P, N}},
        // What the invoice reader accepts, the seal's reader accepts as well: deep nesting,
        // an element of many attributes or namespaces, an entity.
        {"an addenda nested 300 deep",
         "</cfdi:Comprobante>",
         "<cfdi:Addenda>" + QByteArray("<a>").repeated(300) + "x" +
             QByteArray("</a>").repeated(300) + "</cfdi:Addenda></cfdi:Comprobante>",
         {V, V, V, V, P, N}},
        {"an addenda of many attributes and namespaces",
         "</cfdi:Comprobante>",
         "<cfdi:Addenda><p:a xmlns:p=\"urn:p\"" + muchos(" p:a%1=\"%1\"") +
             muchos(" xmlns:n%1=\"urn:%1\"") + "/></cfdi:Addenda></cfdi:Comprobante>",
         {V, V, V, V, P, N}},
        {"a declared entity",
         "?>\n<cfdi:Comprobante",
         "?>\n<!DOCTYPE cfdi:Comprobante [<!ENTITY e \"pagar\">]>\n<cfdi:Comprobante",
         {V, V, V, V, P, N}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(original.contains(c.from)) << c.name;
        QByteArray xml = original;
        // Replacing at the first index changes only that occurrence, unlike the replace-all
        // overload, so each copy carries exactly one change.
        xml.replace(xml.indexOf(c.from), c.from.size(), c.to);
        const VerificacionSello v = verify::VerificarSello(xml, {});
        EXPECT_EQ(resultados(v), c.expected) << c.name << "\n" << describir(v);
    }
}

// Invoices sealed here with certificates made for each case, issued by an authority made here
// too and trusted as the user's: a loose .cer in the folder carpetaAc().
class Sellado : public testing::Test {
protected:
    // Runs once for all of the suite's tests, which share the keys, the authority and its folder;
    // saving the authority as ac.cer means passing carpetaAc() trusts every certificate it issues.
    static void SetUpTestSuite() {
        llave = test::NuevaLlave();
        llaveSat = test::NuevaLlave();
        ac = std::make_unique<test::Credencial>(test::NuevaLlave(), QString(), "1",
                                                test::Utc(2015, 1, 1), test::Utc(2035, 1, 1),
                                                QStringLiteral("AC DE LAS PRUEBAS"), true);
        carpeta = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(ac->guardar(carpeta->filePath(QStringLiteral("ac.cer"))));
    }
    // Resetting at the suite's end removes the temporary folder and frees the keys before static
    // destruction.
    static void TearDownTestSuite() {
        llave.reset();
        llaveSat.reset();
        ac.reset();
        carpeta.reset();
    }
    // A certificate of the issuer's key.
    static test::Credencial credencial(const QString& rfc = QStringLiteral("EKU9003173C9"),
                                       const QByteArray& numero = "30001000000500003416",
                                       const QDateTime& desde = test::Utc(2023, 1, 1),
                                       const QDateTime& hasta = test::Utc(2027, 1, 1)) {
        // The defaults match the template's issuer RFC and NoCertificado, so credencial() alone
        // passes the issuer's checks; each parameter changes one of them.
        test::Credencial c(llave, rfc, numero, desde, hasta);
        c.emitir(*ac);
        return c;
    }
    static test::Credencial credencialSat(const QByteArray& numero = "00001000000500000001") {
        // Its own key, issued by the same test authority; the default number is the one SatStamp
        // names its certificate file after.
        test::Credencial c(llaveSat, QString(), numero, test::Utc(2020, 1, 1),
                           test::Utc(2030, 1, 1), QStringLiteral("SAT"));
        c.emitir(*ac);
        return c;
    }
    static QString carpetaAc() { return carpeta->path(); }

    static inline test::Llave llave;
    static inline test::Llave llaveSat;
    static inline std::unique_ptr<test::Credencial> ac;
    static inline std::unique_ptr<QTemporaryDir> carpeta;
};

TEST_F(Sellado, CertificateChecks) {
    const struct {
        const char* name;
        test::Credencial cert;
        test::Factura40 factura;
        std::vector<Resultado> expected;
    } cases[] = {
        {"all in order", credencial(), {}, {V, V, V, V, V, N}},
        {"another RFC's certificate",
         credencial(QStringLiteral("AAA010101AAA")),
         {},
         {V, V, I, V, V, N}},
        {"a certificate without RFC", credencial(QString()), {}, {V, V, I, V, V, N}},
        {"another serial number",
         credencial(QStringLiteral("EKU9003173C9"), "30001000000500009999"),
         {},
         {V, I, V, V, V, N}},
        // A serial of 10 KB is not written out (in decimal its time grows with its square): it is
        // named by its length, and is not the NoCertificado.
        {"a serial number far too long",
         credencial(QStringLiteral("EKU9003173C9"), QByteArray(10 * 1024, '\x7f')),
         {},
         {V, I, V, V, V, N}},
        {"dated before the validity",
         credencial(QStringLiteral("EKU9003173C9"), "30001000000500003416", test::Utc(2024, 6, 1),
                    test::Utc(2028, 6, 1)),
         {},
         {V, V, V, I, V, N}},
        {"dated after the validity",
         credencial(QStringLiteral("EKU9003173C9"), "30001000000500003416", test::Utc(2020, 1, 1),
                    test::Utc(2024, 4, 30)),
         {},
         {V, V, V, I, V, N}},
    };
    for (const auto& c : cases) {
        const QByteArray xml = test::Sellar(test::Plantilla40(c.factura), c.cert);
        // Every case passes carpetaAc(), so the test authority is trusted and the fifth entry is
        // V; the last entry stays N because no folder holds a SAT certificate.
        const VerificacionSello v = verify::VerificarSello(xml, {carpetaAc()});
        EXPECT_EQ(resultados(v), c.expected) << c.name << "\n" << describir(v);
    }
    // Even when called with no folder, the summary is exactly the RFC check's line, naming the
    // certificate's RFC and the issuer's.
    const VerificacionSello otro = verify::VerificarSello(
        test::Sellar(test::Plantilla40({}), credencial(QStringLiteral("AAA010101AAA"))), {});
    EXPECT_EQ(otro.resumen(), QStringLiteral("RFC del certificado: El certificado pertenece al "
                                             "RFC AAA010101AAA, no al del emisor "
                                             "(EKU9003173C9)."));
}

// The invoice's Fecha is Mexico City's local time: 17:30 on 31 December is 23:30 UTC, inside
// a certificate that ends at midnight UTC; 18:30 is past its end.
TEST_F(Sellado, TheDateIsMexicoCityTime) {
    const test::Credencial cert = credencial(QStringLiteral("EKU9003173C9"), "30001000000500003416",
                                             test::Utc(2023, 1, 1), test::Utc(2024, 1, 1));
    // The third form, with a space and no seconds, fails the validity even though its time is the
    // valid one.
    for (const auto& [fecha, expected] :
         std::vector<std::pair<QString, Resultado>>{{QStringLiteral("2023-12-31T17:30:00"), V},
                                                    {QStringLiteral("2023-12-31T18:30:00"), I},
                                                    {QStringLiteral("2023-12-31 17:30"), I}}) {
        test::Factura40 f;
        f.fecha = fecha;
        const VerificacionSello v =
            verify::VerificarSello(test::Sellar(test::Plantilla40(f), cert), {carpetaAc()});
        EXPECT_EQ(v[Prueba::Vigencia].resultado, expected) << fecha.toStdString() << describir(v);
        // The seal covers the Fecha text as sealed, so it holds in every case and only the
        // validity reacts.
        EXPECT_EQ(v[Prueba::Sello].resultado, V) << describir(v);
    }
}

// Without a usable certificate the seal cannot be shown valid: a 3.3/4.0 that lacks it or
// carries something else fails; the certificate's own checks cannot be made.
TEST_F(Sellado, MissingOrMalformedCertificate) {
    const QByteArray sellada = test::Sellar(test::Plantilla40({}), credencial());
    // The base64 text as written in the Certificado attribute, used below to find and replace it.
    const QByteArray certificado = credencial().base64();
    const struct {
        const char* name;
        QByteArray from, to;
        std::vector<Resultado> expected;
        // A fragment looked for in the seal check's reason; 100 KB of 'A' decodes to 76,800 bytes,
        // which is the 75 KB the reason names.
        const char* motivo;
    } cases[] = {
        {"no Certificado attribute",
         " Certificado=\"" + certificado + "\"",
         "",
         {N, N, N, N, N, N},
         "no trae el certificado"},
        {"empty Certificado", certificado, "", {N, N, N, N, N, N}, "no trae el certificado"},
        {"not base64",
         certificado,
         "esto no es base64!",
         {I, N, N, N, N, N},
         "no es un texto base64"},
        {"a certificate past 64 KB",
         certificado,
         QByteArray(100 * 1024, 'A'),
         {I, N, N, N, N, N},
         "mide 75 KB y un certificado no pasa de 64 KB"},
        {"base64 of no certificate",
         certificado,
         "aG9sYSBtdW5kbw==",
         {I, N, N, N, N, N},
         "no es un certificado X.509"},
        {"a truncated certificate",
         certificado,
         certificado.left(800),
         {I, N, N, N, N, N},
         "no es un certificado X.509"},
        {"certificate with white space",
         certificado,
         certificado.left(100) + "\n  " + certificado.mid(100),
         {V, V, V, V, V, N},
         "corresponde"},
    };
    for (const auto& c : cases) {
        QByteArray xml = sellada;
        xml.replace(c.from, c.to);
        const VerificacionSello v = verify::VerificarSello(xml, {carpetaAc()});
        EXPECT_EQ(resultados(v), c.expected) << c.name << "\n" << describir(v);
        EXPECT_TRUE(v[Prueba::Sello].motivo.contains(QLatin1String(c.motivo)))
            << c.name << ": " << v[Prueba::Sello].motivo.toStdString();
        // The general result is Valido exactly when the seal check is, including in the
        // white-space case.
        EXPECT_EQ(v.resultado() == Resultado::Valido, c.expected[0] == V) << c.name;
    }
}

TEST_F(Sellado, MalformedOrMissingSeal) {
    QByteArray xml = test::Sellar(test::Plantilla40({}), credencial());
    // 8 is the length of ` Sello="`, so at is the first character of the value, and the next quote
    // ends it.
    const int at = xml.indexOf(" Sello=\"") + 8;
    const QByteArray sello = xml.mid(at, xml.indexOf('"', at) - at);
    // Cutting five characters leaves text that no longer decodes, while overwriting the first four
    // keeps it decodable but changes the seal, so the two report different reasons.
    // QByteArray(sello) copies first, so sello stays intact for the search below.
    for (const auto& [name, replacement, motivo] :
         std::vector<std::tuple<const char*, QByteArray, const char*>>{
             {"not base64", "####", "no es un texto base64"},
             {"base64 cut short", sello.left(sello.size() - 5), "no es un texto base64"},
             {"another seal", QByteArray(sello).replace(0, 4, "AAAA"), "fue modificado"},
             {"empty", "", "no trae sello"},
         }) {
        QByteArray changed = xml;
        // Matching with the leading space, the name and the quotes touches only the Sello
        // attribute's value.
        changed.replace(" Sello=\"" + sello + '"', " Sello=\"" + replacement + '"');
        const VerificacionSello v = verify::VerificarSello(changed, {carpetaAc()});
        EXPECT_EQ(v[Prueba::Sello].resultado, I) << name;
        EXPECT_TRUE(v[Prueba::Sello].motivo.contains(QLatin1String(motivo)))
            << name << ": " << v[Prueba::Sello].motivo.toStdString();
    }
}

// The SAT's seal of the stamp, against the SAT certificate in the user's folder.
TEST_F(Sellado, SatStamp) {
    QTemporaryDir carpeta;
    QTemporaryDir vacia;
    const test::Credencial sat = credencialSat();
    ASSERT_TRUE(sat.guardar(carpeta.filePath(QStringLiteral("00001000000500000001.cer"))));
    const QByteArray timbrada = test::Sellar(test::Plantilla40({}), credencial(), &sat);
    // An empty folder comes first, so the SAT certificate must be found in a later folder of the
    // list.
    const QStringList carpetas{vacia.path(), carpeta.path(), carpetaAc()};

    const VerificacionSello v = verify::VerificarSello(timbrada, carpetas);
    EXPECT_EQ(resultados(v), (std::vector<Resultado>{V, V, V, V, V, V})) << describir(v);
    EXPECT_EQ(v.resumen(), QStringLiteral("Sello digital válido. Sello del SAT válido."));

    // Without the SAT's certificate, never valid.
    const VerificacionSello sinCert = verify::VerificarSello(timbrada, {vacia.path(), carpetaAc()});
    EXPECT_EQ(sinCert[Prueba::SelloSat].resultado, N);
    EXPECT_EQ(sinCert[Prueba::SelloSat].motivo,
              QStringLiteral("No verificable sin el certificado del SAT 00001000000500000001."));
    // A SAT seal that cannot be checked does not lower the general result.
    EXPECT_EQ(sinCert.resultado(), Resultado::Valido);

    // The stamp's own content changed, or its seal no longer the invoice's.
    QByteArray fecha = timbrada;
    // Changing the stamp's date fails only the SAT seal, and that failure makes the whole result
    // Invalido.
    fecha.replace("FechaTimbrado=\"2024-05-01T09:01:00\"", "FechaTimbrado=\"2024-05-01T09:02:00\"");
    const VerificacionSello otraFecha = verify::VerificarSello(fecha, carpetas);
    EXPECT_EQ(resultados(otraFecha), (std::vector<Resultado>{V, V, V, V, V, I}))
        << describir(otraFecha);
    EXPECT_EQ(otraFecha.resultado(), Resultado::Invalido);

    QByteArray otroSello = timbrada;
    // 10 is the length of `SelloCFD="`; overwriting the first four characters of its value means
    // the stamp no longer names the invoice's seal.
    const int at = otroSello.indexOf("SelloCFD=\"") + 10;
    otroSello.replace(at, 4, "AAAA");
    const VerificacionSello ajeno = verify::VerificarSello(otroSello, carpetas);
    EXPECT_EQ(ajeno[Prueba::SelloSat].resultado, I);
    EXPECT_TRUE(ajeno[Prueba::SelloSat].motivo.contains(QLatin1String("SelloCFD")));

    // A stamp sealed by another key than the certificate's.
    const test::Credencial impostor(test::NuevaLlave(), QString(), "00001000000500000001",
                                    test::Utc(2020, 1, 1), test::Utc(2030, 1, 1));
    // The impostor carries the SAT number but its own key, while the folder's certificate of that
    // number has another key, so the SAT seal fails instead of being unverifiable.
    const VerificacionSello falso = verify::VerificarSello(
        test::Sellar(test::Plantilla40({}), credencial(), &impostor), carpetas);
    EXPECT_EQ(falso[Prueba::SelloSat].resultado, I);
}

// What the SAT folder holds is untrusted too: a file under the number that is another
// certificate, or no certificate, or a PEM copy; and a number that would name a path.
TEST_F(Sellado, SatCertificateFiles) {
    QTemporaryDir carpeta;
    const test::Credencial sat = credencialSat();
    const QString archivo = carpeta.filePath(QStringLiteral("00001000000500000001.cer"));
    const QByteArray timbrada = test::Sellar(test::Plantilla40({}), credencial(), &sat);

    // A PEM copy saved under the number's file name is read as well.
    ASSERT_TRUE(sat.guardar(archivo, true));
    EXPECT_EQ(
        verify::VerificarSello(timbrada, {carpeta.path(), carpetaAc()})[Prueba::SelloSat].resultado,
        V);

    QFile::remove(archivo);
    // A certificate of another number under this file name is not used: the result is N, and the
    // reason names the number found.
    ASSERT_TRUE(credencialSat("00001000000500000002").guardar(archivo));
    auto v = verify::VerificarSello(timbrada, {carpeta.path(), carpetaAc()});
    EXPECT_EQ(v[Prueba::SelloSat].resultado, N);
    EXPECT_TRUE(v[Prueba::SelloSat].motivo.contains(QLatin1String("00001000000500000002")));

    QFile garbage(archivo);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("no es un certificado");
    garbage.close();
    v = verify::VerificarSello(timbrada, {carpeta.path(), carpetaAc()});
    EXPECT_EQ(v[Prueba::SelloSat].resultado, N);
    EXPECT_TRUE(v[Prueba::SelloSat].motivo.contains(QLatin1String("no es un certificado")));

    QByteArray ruta = timbrada;
    ruta.replace("NoCertificadoSAT=\"00001000000500000001\"", "NoCertificadoSAT=\"../sat/x\"");
    v = verify::VerificarSello(ruta, {carpeta.path(), carpetaAc()});
    EXPECT_EQ(v[Prueba::SelloSat].resultado, I);
}

// Whatever the bytes, an answer comes and nothing is said valid.
TEST(Verificacion, AnyInputGetsAnAnswer) {
    // A 4 MB seal and a 3 MB certificate; the last case adds 17 MiB of spaces to pass the reader's
    // limit.
    QByteArray huge = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                      "Version=\"4.0\" Sello=\"" +
                      QByteArray(4'000'000, 'A') + "\" Certificado=\"" +
                      QByteArray(3'000'000, 'B') + "\"/>";
    const std::map<std::string, QByteArray> cases = {
        {"empty", ""},
        {"binary", QByteArray("\x00\xff\xfe\x01", 4)},
        {"not xml", "factura"},
        {"truncated", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version="},
        {"no namespace", "<Comprobante Version=\"4.0\"/>"},
        {"bare 4.0", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                     "Version=\"4.0\"/>"},
        {"huge seal and certificate", huge},
        {"past the reader's limit", huge + QByteArray(17 * 1024 * 1024, ' ')},
    };
    for (const auto& [name, xml] : cases) {
        const VerificacionSello v = verify::VerificarSello(xml, {});
        EXPECT_NE(v.resultado(), Resultado::Valido) << name;
        // Every check carries a reason, even when it could not be made.
        for (const auto& c : v.comprobaciones)
            EXPECT_FALSE(c.motivo.isEmpty()) << name;
    }
    const VerificacionSello ausente =
        verify::VerificarArchivo(QStringLiteral("/no/existe/factura.xml"), {});
    EXPECT_EQ(resultados(ausente), (std::vector<Resultado>{N, N, N, N, N, N}));
    EXPECT_TRUE(ausente.resumen().contains(QLatin1String("no se pudo leer")));
}

// Several threads verify at once with the same compiled stylesheets, as the batch's workers
// do, and each gets what one thread alone gets.
TEST(Verificacion, ThreadsShareTheStylesheets) {
    SKIP_WITHOUT_CORPUS();
    std::vector<QByteArray> files;
    std::vector<QString> expected;
    for (const char* name : {"cfdi32-real-cfdiutils.xml", "cfdi33-real-cfdiutils.xml",
                             "cfdi40-real-cfdiutils.xml", "cfdi33-pagos10-nodecfdi.xml"}) {
        files.push_back(leer(corpus().filePath(name)));
        // Each expected text comes from this thread alone, before any worker starts.
        expected.push_back(verify::TextoVerificacion(verify::VerificarSello(files.back(), {})));
    }
    std::vector<std::future<bool>> runs;
    // t is copied so each worker keeps its index; files and expected are captured by reference and
    // no longer change once the workers start.
    for (int t = 0; t < 4; ++t)
        runs.push_back(std::async(std::launch::async, [&, t] {
            bool same = true;
            for (int i = 0; i < 20; ++i) {
                // (t + i) % 4 starts worker t on file t, so the four begin on different files and
                // then rotate through them.
                const std::size_t k = std::size_t(t + i) % files.size();
                // Once same is false, && skips the remaining calls of that worker.
                same = same && verify::TextoVerificacion(verify::VerificarSello(files[k], {})) ==
                                   expected[k];
            }
            return same;
        }));
    for (auto& r : runs)
        EXPECT_TRUE(r.get());
}

TEST(Verificacion, JsonHasEveryCheck) {
    SKIP_WITHOUT_CORPUS();
    const VerificacionSello v =
        verify::VerificarArchivo(corpus().filePath("cfdi33-pagos10-nodecfdi.xml"), {});
    JsonWriter w;
    verify::EscribirJson(w, v);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(w.text(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << w.text().constData();
    EXPECT_EQ(o[QStringLiteral("resultado")].toString(), QStringLiteral("invalido"));
    const QJsonObject checks = o[QStringLiteral("comprobaciones")].toObject();
    // The JSON holds one entry per check, six in all, keyed by names such as emitidoSAT, sello and
    // rfc, with results as lowercase words.
    EXPECT_EQ(checks.size(), 6);
    EXPECT_EQ(checks[QStringLiteral("emitidoSAT")][QStringLiteral("resultado")].toString(),
              QStringLiteral("pruebas"));
    EXPECT_EQ(checks[QStringLiteral("sello")][QStringLiteral("resultado")].toString(),
              QStringLiteral("invalido"));
    EXPECT_EQ(checks[QStringLiteral("rfc")][QStringLiteral("resultado")].toString(),
              QStringLiteral("valido"));
    EXPECT_EQ(o[QStringLiteral("certificado")][QStringLiteral("numero")].toString(),
              QStringLiteral("30001000000300023708"));
}

TEST(Verificacion, SatCertificateAddressAndFolders) {
    // A 20-digit number gives an address whose path splits it into groups of six, six, two, two
    // and two digits, followed by the full number and .cer; a short number such as "123" gives an
    // empty string.
    EXPECT_EQ(verify::DireccionCertificadoSat(QStringLiteral("00001000000404477432")),
              QStringLiteral("https://rdc.sat.gob.mx/rccf/000010/000004/04/47/74/"
                             "00001000000404477432.cer"));
    EXPECT_TRUE(verify::DireccionCertificadoSat(QStringLiteral("123")).isEmpty());
    // XDG_DATA_HOME is set only for this call and unset right after; the user's data folder comes
    // first, then the sat folder under the share folder.
    qputenv("XDG_DATA_HOME", "/tmp/datos-de-prueba");
    const QStringList carpetas =
        verify::CarpetasCertificadosSat(QStringLiteral("/opt/vx/share/velkaro-xml"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(carpetas, (QStringList{QStringLiteral("/tmp/datos-de-prueba/velkaro-xml/sat"),
                                     QStringLiteral("/opt/vx/share/velkaro-xml/sat")}));
}
