// --estado and --descargar-certificados against a stand-in of the SAT on 127.0.0.1
// (VELKARO_SAT_ESTADO_URL, VELKARO_SAT_CERTIFICADOS_URL): the line of each file or certificate
// and the exit statuses.
#include "common/cfdi40sample.h"
#include "common/fakesat.h"
#include "common/firmante.h"
#include "shell/headless.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velkaro;
using namespace velkaro::test;

namespace {

const QString Program = QStringLiteral(VELKARO_PROGRAM);
const QString Sample = QStringLiteral(VELKARO_ASSETS_DIR "/ejemplo-factura.xml");
const QString SampleUuid = QStringLiteral("2865592D-4284-4295-9EB9-13F8DAC85B7C");
const QString Corpus = QStringLiteral(VELKARO_CORPUS_DIR);

const QByteArray Ok = "S - Comprobante obtenido satisfactoriamente.";

struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs the program with the service at url; the event loop turns meanwhile, so that the
// stand-in in this process answers.
Outcome run(const QStringList& args, const QUrl& url,
            const QProcessEnvironment& extra = QProcessEnvironment()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKARO_SAT_ESTADO_URL"), url.toString());
    env.insert(extra);
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    p.start(Program, args);
    loop.exec();
    EXPECT_EQ(p.state(), QProcess::NotRunning);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(Estado, EachFileGetsItsLineAndTheExitStatusSaysTheWorst) {
    const struct {
        const char* nombre;
        QByteArray respuesta;
        bool sinServidor;
        int status;
        const char* linea;
    } casos[] = {
        {"vigente",
         HttpRespuesta(200, RespuestaSat(Ok, "Vigente", "Cancelable sin aceptación", "", "200")),
         false, ExitOk, "Vigente · cancelable sin aceptación · EFOS: no"},
        {"cancelado",
         HttpRespuesta(200, RespuestaSat(Ok, "Cancelado", "Cancelable sin aceptación",
                                         "Cancelado sin aceptación", "200")),
         false, ExitEstadoNoVigente,
         "Cancelado (cancelado sin aceptación) · cancelable sin "
         "aceptación · EFOS: no"},
        {"no encontrado",
         HttpRespuesta(
             200, RespuestaSat("N - 602: Comprobante no encontrado.", "No Encontrado", "", "", "")),
         false, ExitEstadoNoVigente, "No encontrado (N - 602: Comprobante no encontrado.)"},
        {"HTTP 500", HttpRespuesta(500, "no"), false, ExitEstadoSinConsulta,
         "No se pudo consultar: respuesta no válida (HTTP 500)"},
        {"sin servidor", {}, true, ExitEstadoSinConsulta, "No se pudo consultar: sin conexión"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        FakeSat sat(c.respuesta);
        const Outcome r = run({QStringLiteral("--estado"), Sample},
                              c.sinServidor ? DireccionSinServidor() : sat.url());
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // The file as it was named, then its answer or what failed.
        EXPECT_TRUE(r.out.startsWith(Sample + QStringLiteral(": ") + QString::fromUtf8(c.linea)))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.endsWith(u'\n'));
        EXPECT_EQ(r.out.count(u'\n'), 1);
        if (!c.sinServidor) {
            ASSERT_EQ(sat.peticiones.size(), 1u);
            // The sample is a 3.2: its expression is the 3.2 code's text.
            EXPECT_TRUE(sat.peticiones[0].expresion().startsWith(u"?re="));
            EXPECT_TRUE(
                sat.peticiones[0].expresion().endsWith(QStringLiteral("&id=") + SampleUuid));
        }
    }
}

TEST(Estado, FilesThatCannotBeAskedAboutSaySoInTheirOrder) {
    QTemporaryDir dir;
    const QString otro = dir.filePath(QStringLiteral("otro.xml"));
    QFile f(otro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<otro/>");
    f.close();
    const QString falta = dir.filePath(QStringLiteral("falta.xml"));
    FakeSat sat(HttpRespuesta(200, RespuestaSat(Ok, "Vigente", "No cancelable", "", "200")));

    Outcome r = run({QStringLiteral("--estado"), falta, Sample}, sat.url());
    EXPECT_EQ(r.status, ExitErrorLeyendo);
    QStringList lineas = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lineas[0].startsWith(falta + QStringLiteral(": "))) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[1].endsWith(u"ejemplo-factura.xml: Vigente · no cancelable · EFOS: no"));

    r = run({QStringLiteral("--estado"), Sample, otro}, sat.url());
    EXPECT_EQ(r.status, ExitNoEsFactura);
    lineas = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lineas[0].contains(u"Vigente"));
    EXPECT_TRUE(lineas[1].startsWith(otro + QStringLiteral(": ")));
    EXPECT_EQ(sat.peticiones.size(), 2u); // the sample, once per run

    const QString retenciones = Corpus + QStringLiteral("/satcfdi-retenciones20-min-comps.xml");
    if (!QFile::exists(retenciones))
        GTEST_SKIP() << "no corpus at " VELKARO_CORPUS_DIR;
    r = run({QStringLiteral("--estado"), retenciones}, sat.url());
    EXPECT_EQ(r.status, ExitNoEsFactura);
    EXPECT_TRUE(r.out.endsWith(u": no disponible para Retenciones\n")) << r.out.toStdString();
    EXPECT_EQ(sat.peticiones.size(), 2u); // nothing asked
}

// In a batch, --estado asks once per distinct invoice after reading them all, and the answers go
// to the report's lines and to the spreadsheet's columns; the exit status says the worst.
TEST(Estado, ABatchCarriesEachAnswerToItsReportLineAndSpreadsheetRow) {
    QTemporaryDir dir;
    const QDir entrada(dir.filePath(QStringLiteral("entrada")));
    ASSERT_TRUE(entrada.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QFile::copy(Sample, entrada.filePath(QStringLiteral("a.xml"))));
    ASSERT_TRUE(QFile::copy(Sample, entrada.filePath(QStringLiteral("b.xml"))));
    const auto escribir = [&](const char* nombre, const QByteArray& bytes) {
        QFile f(entrada.filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    escribir("c.xml", bench::Invoice40(1));
    escribir("d.xml", "<roto");
    // The sample is vigente, the 4.0 cancelled.
    FakeSat sat;
    sat.responder = [](const FakeSat::Peticion& p) {
        return p.expresion().contains(SampleUuid)
                   ? HttpRespuesta(200, RespuestaSat(Ok, "Vigente", "No cancelable", "", "200"))
                   : HttpRespuesta(200, RespuestaSat(Ok, "Cancelado", "Cancelable sin aceptación",
                                                     "Cancelado sin aceptación", "100"));
    };
    const QString informe = dir.filePath(QStringLiteral("informe.jsonl"));
    const QString csv = dir.filePath(QStringLiteral("csv"));
    const Outcome r = run({QStringLiteral("--csv"), csv, QStringLiteral("--report"), informe,
                           QStringLiteral("--estado"), entrada.path()},
                          sat.url());
    EXPECT_EQ(r.status, 1) << r.err.toStdString(); // the batch's own first: d.xml is broken
    EXPECT_EQ(sat.peticiones.size(), 2u);          // a.xml and b.xml are the same invoice
    EXPECT_TRUE(r.err.contains(u"Estado en el SAT: 2 vigentes · 1 cancelados o no encontrados"))
        << r.err.toStdString();

    QFile report(informe);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    QHash<QString, QJsonObject> estados;
    for (const QByteArray& line : report.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        estados.insert(QFileInfo(o[u"archivo"].toString()).fileName(), o[u"estado_sat"].toObject());
    }
    ASSERT_EQ(estados.size(), 4);
    EXPECT_EQ(estados[QStringLiteral("a.xml")][u"estado"].toString(), u"Vigente");
    EXPECT_EQ(estados[QStringLiteral("b.xml")][u"estado"].toString(), u"Vigente");
    EXPECT_EQ(estados[QStringLiteral("c.xml")][u"estado"].toString(), u"Cancelado");
    EXPECT_EQ(estados[QStringLiteral("c.xml")][u"validacion_efos"].toString(), u"100");
    EXPECT_TRUE(estados[QStringLiteral("d.xml")].contains(u"no_consultado"));

    QFile comprobantes(QDir(csv).filePath(QStringLiteral("comprobantes.csv")));
    ASSERT_TRUE(comprobantes.open(QIODevice::ReadOnly));
    const QStringList lineas =
        QString::fromUtf8(comprobantes.readAll().mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lineas.size(), 4);
    EXPECT_TRUE(
        lineas[0].endsWith(u",Estado SAT,Cancelable,Estatus de cancelación,EFOS,Consultado"))
        << lineas[0].toStdString();
    EXPECT_TRUE(lineas[3].contains(u",Cancelado,Cancelable sin aceptación,Cancelado sin "
                                   u"aceptación,sí,"))
        << lineas[3].toStdString();

    // Without the batch's own failures, the status says the worst answer.
    const Outcome cancelada =
        run({QStringLiteral("--report"), dir.filePath(QStringLiteral("c.jsonl")),
             QStringLiteral("--estado"), entrada.filePath(QStringLiteral("c.xml"))},
            sat.url());
    EXPECT_EQ(cancelada.status, ExitEstadoNoVigente) << cancelada.err.toStdString();

    // Without the service, every document says what failed, and the status says so.
    const Outcome sin = run({QStringLiteral("--report"), dir.filePath(QStringLiteral("otro.jsonl")),
                             QStringLiteral("--estado"), entrada.filePath(QStringLiteral("a.xml"))},
                            DireccionSinServidor());
    EXPECT_EQ(sin.status, ExitEstadoSinConsulta) << sin.err.toStdString();
    EXPECT_TRUE(sin.err.contains(u"1 sin consultar (sin conexión)")) << sin.err.toStdString();

    // Alone with a batch's outputs, it has nowhere to go.
    const Outcome uso = run({QStringLiteral("--pdf-dir"), dir.filePath(QStringLiteral("pdf")),
                             QStringLiteral("--estado"), entrada.path()},
                            sat.url());
    EXPECT_EQ(uso.status, ExitUsage);
}

// An invoice stamped with the SAT certificate numbered numero, which the program does not
// have, written to dir; and that certificate (under an authority of the SAT's name the program
// does not know).
struct Timbrada {
    QString path;
    QByteArray cer;
};
Timbrada timbrada(const QTemporaryDir& dir, const char* name, const QString& numero) {
    static const Credencial emisor(NuevaLlave(), QStringLiteral("EKU9003173C9"),
                                   "30001000000500003416", Utc(2020, 1, 1), Utc(2030, 1, 1));
    static const Credencial ac(NuevaLlave(), QString(), "7", Utc(2023, 1, 1), Utc(2031, 1, 1),
                               QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"), true);
    Credencial sat(NuevaLlave(), QStringLiteral("SAT970701NN3"), numero.toLatin1(), Utc(2023, 6, 1),
                   Utc(2027, 6, 1), QStringLiteral("SAT"));
    sat.emitir(ac);
    Factura40 f;
    f.noCertificadoSat = numero;
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Sellar(Plantilla40(f), emisor, &sat));
    return {path, sat.der()};
}

QByteArray rutaDe(const QString& numero) {
    return "/rccf/" + numero.left(6).toLatin1() + '/' + numero.mid(6, 6).toLatin1() + '/' +
           numero.mid(12, 2).toLatin1() + '/' + numero.mid(14, 2).toLatin1() + '/' +
           numero.mid(16, 2).toLatin1() + '/' + numero.toLatin1() + ".cer";
}

// Each distinct number not known is asked once and stored in the user's folder; one known (the
// sample's, built in) or stored by an earlier run is not asked again; files that cannot be read
// or have no stamp get their line; the exit status says whether every certificate is there.
TEST(DescargarCertificados, TheMissingCertificatesAreFetchedOnceAndStored) {
    QTemporaryDir dir;
    const QString A = QStringLiteral("00001000000999999991");
    const QString B = QStringLiteral("00001000000999999992");
    const Timbrada a1 = timbrada(dir, "a1.xml", A);
    const Timbrada a2 = timbrada(dir, "a2.xml", A);
    const Timbrada b = timbrada(dir, "b.xml", B);
    const QString datos = dir.filePath(QStringLiteral("datos"));
    const QString carpeta = datos + QStringLiteral("/velkaro-xml/sat");
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), datos);
    FakeSat sat(HttpRespuesta(404, "Not Found", "text/html"));
    sat.porRuta.insert(rutaDe(A), HttpRespuesta(200, a1.cer, "application/pkix-cert"));
    env.insert(QStringLiteral("VELKARO_SAT_CERTIFICADOS_URL"), sat.base().toString());
    const QString Descargar = QStringLiteral("--descargar-certificados");

    Outcome r = run({Descargar, a1.path, Sample, a2.path}, QUrl(), env);
    EXPECT_EQ(r.status, ExitOk) << r.out.toStdString() << r.err.toStdString();
    const QString esperado = A + QStringLiteral(": guardado en ") + carpeta + u'/' + A +
                             QStringLiteral(".cer\n00001000000301234567: ya se tiene\n");
    EXPECT_EQ(r.out.toStdString(), esperado.toStdString());
    EXPECT_EQ(sat.peticiones.size(), 1u);
    QFile guardado(carpeta + u'/' + A + QStringLiteral(".cer"));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), a1.cer);

    // Stored: not asked again. B is not on the server: a failed download.
    const QString otro = dir.filePath(QStringLiteral("otro.xml"));
    QFile f(otro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<otro/>");
    f.close();
    r = run({Descargar, a2.path, otro, b.path}, QUrl(), env);
    EXPECT_EQ(r.status, ExitEstadoSinConsulta) << r.out.toStdString();
    QStringList lineas = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 3) << r.out.toStdString();
    EXPECT_EQ(lineas[0], A + QStringLiteral(": ya se tiene"));
    EXPECT_TRUE(lineas[1].startsWith(otro + QStringLiteral(": "))) << lineas[1].toStdString();
    EXPECT_EQ(lineas[2], B + QStringLiteral(": el SAT no tiene el certificado ") + B);
    EXPECT_EQ(sat.peticiones.size(), 2u);

    // Only files that are no invoices or cannot be read: 3, or 2.
    r = run({Descargar, a1.path, otro}, QUrl(), env);
    EXPECT_EQ(r.status, ExitNoEsFactura) << r.out.toStdString();
    r = run({Descargar, dir.filePath(QStringLiteral("falta.xml")), a1.path}, QUrl(), env);
    EXPECT_EQ(r.status, ExitErrorLeyendo) << r.out.toStdString();

    // Without a server: the network's failure, 8, and nothing stored.
    env.insert(QStringLiteral("VELKARO_SAT_CERTIFICADOS_URL"), DireccionSinServidor().toString());
    r = run({Descargar, b.path}, QUrl(), env);
    EXPECT_EQ(r.status, ExitEstadoSinConsulta);
    EXPECT_EQ(r.out, B + QStringLiteral(": sin conexión (conexión rechazada)\n"));
    EXPECT_FALSE(QFile::exists(carpeta + u'/' + B + QStringLiteral(".cer")));
    EXPECT_EQ(sat.peticiones.size(), 2u);

    // A Retenciones names its stamp's certificate the same way.
    const QString retenciones = Corpus + QStringLiteral("/satcfdi-retenciones20-min-comps.xml");
    if (!QFile::exists(retenciones))
        GTEST_SKIP() << "no corpus at " VELKARO_CORPUS_DIR;
    env.insert(QStringLiteral("VELKARO_SAT_CERTIFICADOS_URL"), sat.base().toString());
    r = run({Descargar, retenciones}, QUrl(), env);
    EXPECT_EQ(r.status, ExitEstadoSinConsulta);
    EXPECT_EQ(r.out.toStdString(),
              "30001000000300023699: el SAT no tiene el certificado 30001000000300023699\n");
    ASSERT_EQ(sat.peticiones.size(), 3u);
    EXPECT_EQ(sat.peticiones[2].linea,
              "GET " + rutaDe(QStringLiteral("30001000000300023699")) + " HTTP/1.1");
}

} // namespace
