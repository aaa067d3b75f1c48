// --estado against a stand-in of the SAT's service on 127.0.0.1 (VELKARO_SAT_ESTADO_URL): the
// line of each file and the exit statuses.
#include "common/fakesat.h"
#include "shell/headless.h"

#include <QEventLoop>
#include <QFile>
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
Outcome run(const QStringList& args, const QUrl& url) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKARO_SAT_ESTADO_URL"), url.toString());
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

} // namespace
