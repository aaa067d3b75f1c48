// The SAT's stamp certificates fetched through a stand-in on 127.0.0.1: where each is asked
// for, which bytes are taken, how they are stored, and what each failure says.
#include "common/fakesat.h"
#include "common/firmante.h"
#include "consulta/certificadosat.h"
#include "verify/autoridades.h"
#include "verify/verificacion.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace velkaro;
using namespace velkaro::consulta;
using namespace velkaro::test;

namespace {

// Numero has 20 digits, and Ruta is the path the server must receive for it: 000010 and 000009
// from its first twelve digits, then 99/99/99, then the whole number with .cer.
const QString Numero = QStringLiteral("00001000000999999999");
const QByteArray Ruta = "/rccf/000010/000009/99/99/99/00001000000999999999.cer";

// An authority that calls itself the SAT's and that the program does not know: what it issued
// cannot be told valid or not, and is taken. The stamp certificates below are its.
const Credencial& acSat() {
    // A static authority, so every sello() is issued by the same one. The trailing true, as with
    // autofirmado below, makes it sign itself.
    static const Credencial ac(NuevaLlave(), QString(), "7", Utc(2023, 1, 1), Utc(2031, 1, 1),
                               QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"), true);
    return ac;
}

Credencial sello(const QByteArray& numero = Numero.toLatin1(),
                 const QString& rfc = QString::fromLatin1(RfcSat)) {
    // One static key for every stamp certificate. The stored-file checks compare against a fresh
    // sello().der(), so they rely on repeated calls giving the same bytes.
    static const Llave llave = NuevaLlave();
    Credencial c(llave, rfc, numero, Utc(2023, 6, 1), Utc(2027, 6, 1), QStringLiteral("SAT"));
    c.emitir(acSat());
    return c;
}

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// certificate.
QByteArray leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OpcionesConsulta opciones(const QUrl& base) {
    OpcionesConsulta o;
    o.direccion = base;
    // 300 ms keeps the silent-server case, tried twice, well inside the 5000 ms that descargar
    // waits for.
    o.limiteMs = 300;
    return o;
}

// Downloads numero into carpeta and waits for its one answer.
Descarga descargar(const QUrl& base, const QString& carpeta, const QString& numero = Numero) {
    // The slot and the QSignalSpy are attached before descargar() is called, so no signal emitted
    // during the call is missed.
    DescargaCertificadosSat descarga(opciones(base), {carpeta});
    std::vector<Descarga> respuestas;
    QObject::connect(&descarga, &DescargaCertificadosSat::descargado,
                     [&](const Descarga& d) { respuestas.push_back(d); });
    QSignalSpy fin(&descarga, &DescargaCertificadosSat::terminada);
    descarga.descargar(numero);
    // wait runs the event loop for up to 5000 ms, and that loop is what lets the network reply
    // arrive.
    EXPECT_TRUE(fin.wait(5000));
    EXPECT_EQ(respuestas.size(), 1u);
    // A default Descarga is returned when no answer came, so the caller's checks fail instead of
    // indexing an empty vector.
    return respuestas.empty() ? Descarga{} : respuestas[0];
}

} // namespace

// DireccionCertificado cuts a 20-digit number into folders of 6, 6, 2, 2 and 2 digits. For
// example, 00001000000504465028 gives 000010/000005/04/46/50 before the file name. A base ending
// in a slash gives no doubled slash. Anything that is not exactly 20 digits, such as 19 or 21
// digits, a letter, a path or an empty string, gives an empty address.
TEST(CertificadoSat, TheAddressCutsTheNumberIntoFolders) {
    const struct {
        const char* base;
        const char* numero;
        const char* direccion;
    } casos[] = {
        {"https://rdc.sat.gob.mx/rccf", "00001000000504465028",
         "https://rdc.sat.gob.mx/rccf/000010/000005/04/46/50/00001000000504465028.cer"},
        {"http://127.0.0.1:8/x/", "30001000000500003456",
         "http://127.0.0.1:8/x/300010/000005/00/00/34/30001000000500003456.cer"},
        {"https://rdc.sat.gob.mx/rccf", "0000100000050446502", ""},   // 19 digits
        {"https://rdc.sat.gob.mx/rccf", "000010000005044650281", ""}, // 21
        {"https://rdc.sat.gob.mx/rccf", "0000100000050446502A", ""},
        {"https://rdc.sat.gob.mx/rccf", "../../../../../etc/pas", ""},
        {"https://rdc.sat.gob.mx/rccf", "", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DireccionCertificado(QString::fromLatin1(c.base), QString::fromLatin1(c.numero)),
                  QString::fromLatin1(c.direccion))
            << c.numero;

    // The variable is saved first because the test overwrites it and then unsets it. With it
    // unset, a non-empty default address is still returned. Only a non-empty earlier value is put
    // back.
    const QByteArray antes = qgetenv(VariableDireccionCertificadosSat);
    qputenv(VariableDireccionCertificadosSat, "http://127.0.0.1:9/c");
    EXPECT_EQ(DireccionCertificadosSat(), QStringLiteral("http://127.0.0.1:9/c"));
    qunsetenv(VariableDireccionCertificadosSat);
    EXPECT_FALSE(DireccionCertificadosSat().isEmpty());
    if (!antes.isEmpty())
        qputenv(VariableDireccionCertificadosSat, antes);
}

// RevisarCertificado is checked on bytes alone, with no network. DER and PEM are taken, and one
// issued by the testing authority is flagged pruebas. Another number, another or no RFC, bytes
// that are no certificate, oversize bytes, or a certificate the SAT did not issue each give their
// own FalloDescarga and text.
TEST(CertificadoSat, OnlyTheSatsCertificateOfThatNumberIsTaken) {
    QTemporaryDir vacia;
    // The store is read from an empty folder, so acSat is unknown to it; as noted above acSat(),
    // what it issued is taken.
    const auto sat = verify::CertificadosSatDe({vacia.path()});
    // Signed by its own key under an authority's name it does not have; and one that signs
    // itself: neither is the SAT's.
    Credencial propio(NuevaLlave(), QString::fromLatin1(RfcSat), Numero.toLatin1(), Utc(2023, 6, 1),
                      Utc(2027, 6, 1), QStringLiteral("SAT"));
    Credencial autofirmado(NuevaLlave(), QString::fromLatin1(RfcSat), Numero.toLatin1(),
                           Utc(2023, 6, 1), Utc(2027, 6, 1), QStringLiteral("SAT"), true);
    const Credencial acPruebas(NuevaLlave(), QString(), "8", Utc(2023, 1, 1), Utc(2031, 1, 1),
                               QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA PRUEBAS"),
                               true);
    // dePruebas is a copy of sello() reissued by acPruebas, whose name ends in PRUEBAS; this is
    // the only case expected with pruebas true.
    Credencial dePruebas = sello();
    dePruebas.emitir(acPruebas);
    const struct {
        const char* nombre;
        QByteArray bytes;
        FalloDescarga fallo;
        bool pruebas;
        const char* texto;
    } casos[] = {
        {"DER", sello().der(), FalloDescarga::Ninguno, false, "guardado en "},
        {"PEM", sello().pem(), FalloDescarga::Ninguno, false, "guardado en "},
        {"de pruebas", dePruebas.der(), FalloDescarga::Ninguno, true,
         "(certificado de pruebas del SAT)"},
        {"otro número", sello("00001000000999999998").der(), FalloDescarga::OtroNumero, false,
         "es el certificado 00001000000999999998, no el 00001000000999999999"},
        {"otro RFC", sello(Numero.toLatin1(), QStringLiteral("EKU9003173C9")).der(),
         FalloDescarga::OtroRfc, false, "no es un certificado del SAT (RFC EKU9003173C9)"},
        {"sin RFC", sello(Numero.toLatin1(), QString()).der(), FalloDescarga::OtroRfc, false,
         "no es un certificado del SAT (RFC ninguno)"},
        {"no es un certificado", "<html>Página no encontrada</html>",
         FalloDescarga::RespuestaNoValida, false, "respuesta no válida (no es un certificado)"},
        {"demasiado grande", sello().der() + QByteArray(MaxCertificadoBytes, '\0'),
         FalloDescarga::RespuestaNoValida, false, "respuesta no válida (mide más de 64 KB)"},
        {"firmado por otro", propio.der(), FalloDescarga::NoEmitidoSat, false,
         "no lo emitió el SAT"},
        {"autofirmado", autofirmado.der(), FalloDescarga::NoEmitidoSat, false,
         "no lo emitió el SAT"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Numero is always the expected number, so the otro número case differs only in the
        // certificate's own number.
        const Descarga d = RevisarCertificado(c.bytes, Numero, *sat);
        EXPECT_EQ(d.fallo, c.fallo) << TextoDescarga(d).toStdString();
        EXPECT_EQ(d.pruebas, c.pruebas);
        EXPECT_TRUE(TextoDescarga(d).contains(QString::fromUtf8(c.texto)))
            << TextoDescarga(d).toStdString();
    }
}

// Written whole beside its name and renamed; the same certificate already there (even as PEM)
// stays, another file under its name is replaced; a folder that cannot be made says so.
TEST(CertificadoSat, StoredAsItsNumberInTheFolder) {
    QTemporaryDir dir;
    // The datos/velkaro-xml/sat folders do not exist yet, so the first save must create them.
    const QString carpeta = dir.filePath(QStringLiteral("datos/velkaro-xml/sat"));
    const QString ruta = QDir(carpeta).filePath(Numero + QStringLiteral(".cer"));
    Descarga d;
    d.numero = Numero;
    GuardarCertificado(sello().der(), carpeta, d);
    EXPECT_TRUE(d.guardado()) << TextoDescarga(d).toStdString();
    EXPECT_EQ(d.ruta, ruta);
    EXPECT_EQ(leer(ruta), sello().der());
    // The folder holds only the .cer file afterwards, so nothing written beside it before the
    // rename is left behind.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), QStringList{Numero + QStringLiteral(".cer")});

    // The same certificate as PEM is left as it is.
    ASSERT_TRUE(sello().guardar(ruta, true));
    GuardarCertificado(sello().der(), carpeta, d);
    EXPECT_TRUE(d.guardado());
    EXPECT_EQ(leer(ruta), sello().pem());

    // Another one under its name, or what is no certificate, is replaced.
    for (const QByteArray& otro : {sello("00001000000999999998").der(), QByteArray("roto")}) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(otro);
        f.close();
        GuardarCertificado(sello().der(), carpeta, d);
        EXPECT_TRUE(d.guardado());
        EXPECT_EQ(leer(ruta), sello().der());
    }

    // A file where the folder would be.
    QFile estorbo(dir.filePath(QStringLiteral("archivo")));
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    Descarga fallida;
    fallida.numero = Numero;
    GuardarCertificado(sello().der(), dir.filePath(QStringLiteral("archivo/sat")), fallida);
    EXPECT_EQ(fallida.fallo, FalloDescarga::NoGuardado);
    EXPECT_TRUE(TextoDescarga(fallida).startsWith(QStringLiteral("no se pudo guardar en ")))
        << TextoDescarga(fallida).toStdString();
}

// 200 with the certificate: stored, and the SAT's seal of an invoice stamped with it, not
// verifiable before, verifies after.
TEST(CertificadoSat, DownloadedCertificateLetsTheSatsSealBeChecked) {
    const Credencial emisor(NuevaLlave(), QStringLiteral("EKU9003173C9"), "30001000000500003416",
                            Utc(2020, 1, 1), Utc(2030, 1, 1));
    Factura40 f;
    f.noCertificadoSat = Numero;
    const Credencial sat = sello();
    // emisor seals the invoice, and sat is passed as the stamp certificate, so the SAT seal is
    // made with sello()'s key.
    const QByteArray xml = Sellar(Plantilla40(f), emisor, &sat);
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("sat"));
    // The folder holds no certificate for Numero yet, so the SAT seal is NoVerificable rather than
    // invalid.
    ASSERT_EQ(verify::VerificarSello(xml, {carpeta})[verify::Prueba::SelloSat].resultado,
              verify::Resultado::NoVerificable);

    FakeSat servidor;
    // The server answers 200 only for Ruta. The request-line check below confirms that exactly one
    // GET for that path was sent.
    servidor.porRuta.insert(Ruta, HttpRespuesta(200, sat.der(), "application/pkix-cert"));
    const Descarga d = descargar(servidor.base(), carpeta);
    ASSERT_TRUE(d.guardado()) << TextoDescarga(d).toStdString();
    ASSERT_EQ(servidor.peticiones.size(), 1u);
    EXPECT_EQ(servidor.peticiones[0].linea, "GET " + Ruta + " HTTP/1.1");
    EXPECT_EQ(TextoDescarga(d),
              QStringLiteral("guardado en ") + QDir(carpeta).filePath(Numero + ".cer"));
    // With the same xml and folder the SAT seal is now Valido, which shows the saved file is found
    // by its number.
    const verify::VerificacionSello v = verify::VerificarSello(xml, {carpeta});
    EXPECT_EQ(v[verify::Prueba::SelloSat].resultado, verify::Resultado::Valido)
        << v[verify::Prueba::SelloSat].motivo.toStdString();
}

// Each server behaviour maps to one FalloDescarga and message prefix, and the folder stays empty
// with no hidden file left. 503 and a server that never answers are asked twice, while 404, 500
// and bad bodies are asked once. A refused connection never reaches this server, so it counts zero
// requests.
TEST(CertificadoSat, EachFailureSaysWhatFailedAndStoresNothing) {
    const struct {
        const char* nombre;
        QByteArray respuesta; // empty: the server never answers
        bool sinServidor;
        FalloDescarga fallo;
        size_t peticiones; // the network's failures are tried once more
        const char* texto;
    } casos[] = {
        {"404", HttpRespuesta(404, "Not Found", "text/html"), false, FalloDescarga::NoLoTiene, 1,
         "el SAT no tiene el certificado 00001000000999999999"},
        {"500", HttpRespuesta(500, "error", "text/html"), false, FalloDescarga::RespuestaNoValida,
         1, "respuesta no válida (HTTP 500)"},
        {"503", HttpRespuesta(503, "", "text/html"), false, FalloDescarga::RespuestaNoValida, 2,
         "respuesta no válida (HTTP 503)"},
        {"200 sin certificado", HttpRespuesta(200, "<html/>", "text/html"), false,
         FalloDescarga::RespuestaNoValida, 1, "respuesta no válida (no es un certificado)"},
        {"más de 64 KB", HttpRespuesta(200, QByteArray(200 * 1024, 'x'), "text/plain"), false,
         FalloDescarga::RespuestaNoValida, 1, "respuesta no válida (mide más de 64 KB)"},
        {"nunca responde", {}, false, FalloDescarga::SinRespuesta, 2, "el SAT no respondió"},
        {"sin servidor",
         {},
         true,
         FalloDescarga::SinConexion,
         0,
         "sin conexión (conexión rechazada)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir dir;
        // The server is still created in the sinServidor case so that its request count can be
        // checked as zero.
        FakeSat servidor(c.respuesta);
        QUrl base = servidor.base();
        // Resolving an absolute path keeps the host of DireccionSinServidor() and replaces its
        // path with /rccf.
        if (c.sinServidor)
            base = DireccionSinServidor().resolved(QUrl(QStringLiteral("/rccf")));
        const Descarga d = descargar(base, dir.path());
        EXPECT_EQ(d.fallo, c.fallo);
        // fallaDeRed must be true exactly for SinRespuesta and SinConexion.
        EXPECT_EQ(d.fallaDeRed(),
                  c.fallo == FalloDescarga::SinRespuesta || c.fallo == FalloDescarga::SinConexion);
        EXPECT_TRUE(TextoDescarga(d).startsWith(QString::fromUtf8(c.texto)))
            << TextoDescarga(d).toStdString();
        EXPECT_EQ(servidor.peticiones.size(), c.peticiones);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // A number that is not 20 digits is refused before any request.
    FakeSat servidor;
    QTemporaryDir dir;
    // This value is not 20 digits and holds a path, so it ends as NumeroNoValido and no request
    // reaches the server.
    const Descarga d = descargar(servidor.base(), dir.path(), QStringLiteral("123/../456"));
    EXPECT_EQ(d.fallo, FalloDescarga::NumeroNoValido);
    EXPECT_TRUE(servidor.peticiones.empty());
}
