// The SAT's status service asked through a stand-in on 127.0.0.1: what goes out, how each
// answer reads, and that a failure is never taken for a status.
#include "common/fakesat.h"
#include "consulta/clientes.h"
#include "consulta/consultaestado.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>

using namespace velkaro;
using namespace velkaro::consulta;
using namespace velkaro::test;

namespace {

// An expression with an RFC that holds "&" (written "&amp;" by the QR text) and a "<".
const QString Expresion = QStringLiteral(
    "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=4C7B4D8A-0F32-4E1A-"
    "9B1C-2D3E4F5A6B7C&re=A&amp;B010101AAA&rr=XAXX010101000&tt=1160.0&fe=bV<8j3Q=");

OpcionesConsulta opciones(const QUrl& url) {
    OpcionesConsulta o;
    o.direccion = url;
    o.limiteMs = 300;
    return o;
}

// Asks once and waits for the answer.
EstadoSat preguntar(const QUrl& url) {
    // The ConsultaEstadoSat lives only inside this call, so both spies must be attached before
    // consultar, and the wait must end before the object is destroyed on return.
    ConsultaEstadoSat consulta(opciones(url));
    QSignalSpy respuestas(&consulta, &ConsultaEstadoSat::respondida);
    QSignalSpy fin(&consulta, &ConsultaEstadoSat::terminada);
    // The id 7 is checked again below: the first argument of respondida must echo the id passed to
    // consultar.
    consulta.consultar(7, Expresion);
    // QSignalSpy::wait runs the event loop for up to 5 s, and the answer can only arrive while
    // that loop runs. The failure rows of the table also read their EstadoSat from here, so
    // respondida is expected exactly once even when the request fails.
    EXPECT_TRUE(fin.wait(5000));
    EXPECT_EQ(respuestas.size(), 1);
    // If nothing came back, a default EstadoSat is returned, so the caller's checks fail on values
    // instead of indexing an empty spy.
    if (respuestas.isEmpty())
        return {};
    EXPECT_EQ(respuestas[0][0].toLongLong(), 7);
    return respuestas[0][1].value<EstadoSat>();
}

TEST(ConsultaEstado, TheRequestIsTheServiceSoapQuestionWithTheExpressionEscaped) {
    // The server answers every request with this one canned reply. The test looks only at what the
    // server received.
    FakeSat sat(
        HttpRespuesta(200, RespuestaSat("S - Comprobante obtenido satisfactoriamente.", "Vigente",
                                        "Cancelable sin aceptación", "", "200")));
    preguntar(sat.url());
    // A 200 answer is taken at once, so exactly one request is recorded.
    ASSERT_EQ(sat.peticiones.size(), 1u);
    const FakeSat::Peticion& p = sat.peticiones[0];
    EXPECT_EQ(p.linea, "POST /ConsultaCFDIService.svc HTTP/1.1");
    EXPECT_EQ(p.cabeceras.value("content-type"), "text/xml; charset=utf-8");
    EXPECT_EQ(p.cabeceras.value("soapaction"), "http://tempuri.org/IConsultaCFDIService/Consulta");
    EXPECT_TRUE(p.cuerpo.contains("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                                  "envelope/\" xmlns:tem=\"http://tempuri.org/\">"));
    // The reader gets back exactly the QR text: every "&" and "<" was escaped once more.
    EXPECT_EQ(p.expresion(), Expresion);
    // Traced: the QR text holds "re=A&amp;B010101AAA". Escaping it again for the XML body turns
    // the "&" before "re" into "&amp;" and the "&amp;" into "&amp;amp;". A reader that unescapes
    // once therefore gets back the QR text, as checked just above.
    EXPECT_TRUE(p.cuerpo.contains("&amp;re=A&amp;amp;B010101AAA&amp;rr="));
    // The "<" inside fe is escaped to "&lt;", so it cannot open an element in the envelope.
    EXPECT_TRUE(p.cuerpo.contains("fe=bV&lt;8j3Q="));
}

// Describes one row of the table: the canned HTTP reply and what the client must make of it. The
// defaults describe a successful request answered on the first try.
struct Caso {
    const char* nombre;
    QByteArray respuesta; // empty: the server never answers
    // When set, the client is pointed at DireccionSinServidor instead of the row's FakeSat, so
    // that server records no request at all; such a row expects 0 requests.
    bool sinServidor = false;
    Fallo fallo = Fallo::Ninguno;
    bool vigente = false;
    bool efos = false;
    const char* texto; // the user's line, or a part of it for a failure
    // Counts the requests the row's FakeSat must record: 2 where the client asks again (503, no
    // answer), and 0 when nothing listens.
    size_t peticiones = 1;
};

TEST(ConsultaEstado, EachAnswerReadsAsItsStatusOrItsFailure) {
    const QByteArray S = "S - Comprobante obtenido satisfactoriamente.";
    const QByteArray falla =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
        "<faultcode>s:Client</faultcode><faultstring xml:lang=\"es-MX\">La acción no es "
        "válida</faultstring></s:Fault></s:Body></s:Envelope>";
    // Each row is brace-initialised in the field order of Caso: name, reply, sinServidor, fallo,
    // vigente, efos, texto, then peticiones only where it is not 1.
    const std::vector<Caso> casos = {
        {"vigente",
         HttpRespuesta(200, RespuestaSat(S, "Vigente", "Cancelable sin aceptación", "", "200")),
         false, Fallo::Ninguno, true, false, "Vigente · cancelable sin aceptación · EFOS: no"},
        {"cancelado",
         HttpRespuesta(200, RespuestaSat(S, "Cancelado", "Cancelable con aceptación",
                                         "Cancelado con aceptación", "200")),
         false, Fallo::Ninguno, false, false,
         "Cancelado (cancelado con aceptación) · cancelable con aceptación · EFOS: no"},
        {"no encontrado",
         HttpRespuesta(
             200, RespuestaSat("N - 602: Comprobante no encontrado.", "No Encontrado", "", "", "")),
         false, Fallo::Ninguno, false, false,
         "No encontrado (N - 602: Comprobante no encontrado.)"},
        {"expresión no válida",
         HttpRespuesta(200, RespuestaSat("N - 601: La expresión impresa proporcionada no es "
                                         "válida.",
                                         "No Encontrado", "", "", "")),
         false, Fallo::Ninguno, false, false,
         "No encontrado (N - 601: La expresión impresa proporcionada no es válida.)"},
        {"EFOS", HttpRespuesta(200, RespuestaSat(S, "Vigente", "No cancelable", "", "100")), false,
         Fallo::Ninguno, true, true,
         "Vigente · no cancelable · EFOS: emisor en la lista del SAT (100)"},
        // A SOAP fault comes with HTTP 500; asking again would get the same.
        {"HTTP 500", HttpRespuesta(500, falla), false, Fallo::RespuestaNoValida, false, false,
         "HTTP 500, error SOAP: La acción no es válida"},
        // A gateway that says the service is away for now is asked once more.
        {"HTTP 503", HttpRespuesta(503, "", "text/html"), false, Fallo::RespuestaNoValida, false,
         false, "HTTP 503", 2},
        {"fault with 200", HttpRespuesta(200, falla), false, Fallo::RespuestaNoValida, false, false,
         "error SOAP"},
        {"XML mal formado", HttpRespuesta(200, "<s:Envelope><a:Estado>Vigente</s:Envelope>"), false,
         Fallo::RespuestaNoValida, false, false, "XML mal formado"},
        {"otra página", HttpRespuesta(200, "<html><body>Estado: Vigente</body></html>"), false,
         Fallo::RespuestaNoValida, false, false, "sin CodigoEstatus ni Estado"},
        {"vacía", HttpRespuesta(200, ""), false, Fallo::RespuestaNoValida, false, false,
         "XML mal formado"},
        {"sin respuesta", {}, false, Fallo::SinRespuesta, false, false, "el SAT no respondió", 2},
        {"sin servidor",
         {},
         true,
         Fallo::SinConexion,
         false,
         false,
         "sin conexión (conexión rechazada)",
         0},
    };
    // Each row gets its own FakeSat, so the count checked at the end of the loop holds only that
    // row's requests.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        FakeSat sat(c.respuesta);
        const EstadoSat e = preguntar(c.sinServidor ? DireccionSinServidor() : sat.url());
        EXPECT_EQ(e.fallo, c.fallo);
        EXPECT_EQ(e.vigente(), c.vigente);
        // This holds exactly for successful answers that are not Vigente. A failure is neither
        // Vigente nor cancelled, so a failed request can never be read as a cancelled or missing
        // document.
        EXPECT_EQ(e.canceladaONoEncontrada(), c.fallo == Fallo::Ninguno && !c.vigente);
        EXPECT_EQ(e.efos, c.efos);
        // The time is set on every outcome, failures included.
        EXPECT_TRUE(e.hora.isValid());
        const QString texto = TextoEstado(e);
        // Successful rows compare the whole line. Failure rows compare only a part, because the
        // detail around it varies with the error.
        if (c.fallo == Fallo::Ninguno) {
            EXPECT_EQ(texto, QString::fromUtf8(c.texto));
        } else {
            // A failure says what failed, and never reads as a status.
            EXPECT_TRUE(texto.startsWith(QStringLiteral("No se pudo consultar: ")));
            EXPECT_TRUE(texto.contains(QString::fromUtf8(c.texto))) << texto.toStdString();
            // On failure no status text is kept, even when part of the reply was read.
            EXPECT_TRUE(e.estado.isEmpty());
            EXPECT_FALSE(texto.contains(u"Vigente"));
        }
        EXPECT_EQ(sat.peticiones.size(), c.peticiones);
    }
}

TEST(ConsultaEstado, ManyQuestionsGoAFewAtATimeAndAtTheRate) {
    // Each answer waits 60 ms, so that requests would overlap if nothing held them back.
    FakeSat sat(HttpRespuesta(200, RespuestaSat("S - Comprobante obtenido satisfactoriamente.",
                                                "Vigente", "", "", "200")));
    // A 60 ms delay per answer means that, without the limits below, several of the twelve
    // requests would be in flight at once.
    sat.demoraMs = 60;
    OpcionesConsulta o = opciones(sat.url());
    // The limit is raised so that no request is cut off while the others hold the queue back.
    o.limiteMs = 5000;
    o.maximoEnCurso = 2;
    o.porSegundo = 40; // one every 25 ms
    ConsultaEstadoSat consulta(o);
    std::map<qint64, int> porId;
    // Answers are counted per id. A lost or duplicated answer would show up in porId.
    QObject::connect(&consulta, &ConsultaEstadoSat::respondida, [&](qint64 id, const EstadoSat& e) {
        EXPECT_TRUE(e.vigente());
        ++porId[id];
    });
    QSignalSpy fin(&consulta, &ConsultaEstadoSat::terminada);
    constexpr int Preguntas = 12;
    for (int i = 0; i < Preguntas; ++i)
        consulta.consultar(i, Expresion);
    // Right after queuing, all twelve are pending: nothing is answered before the event loop runs.
    EXPECT_EQ(consulta.pendientes(), Preguntas);
    ASSERT_TRUE(fin.wait(10000));
    // terminada fires once, after the last of the twelve, not once per batch.
    EXPECT_EQ(fin.size(), 1);
    EXPECT_EQ(consulta.pendientes(), 0);
    // Every question got exactly one answer.
    EXPECT_EQ(porId.size(), size_t(Preguntas));
    for (const auto& [id, veces] : porId)
        EXPECT_EQ(veces, 1) << id;
    // maxEnCurso is the largest number of requests the server saw open at the same time.
    EXPECT_LE(sat.maxEnCurso, 2);
    // Worked bound for the timing check below: 11 × 25 = 275 ms, less 30 ms of clock margin, so
    // the first and last arrivals must lie at least 245 ms apart.
    ASSERT_EQ(sat.peticiones.size(), size_t(Preguntas));
    // Twelve starts at least 25 ms apart span eleven intervals (less a margin for the clock).
    EXPECT_GE(sat.peticiones.back().llegada - sat.peticiones.front().llegada, 11 * 25 - 30);
}

// The window asks through its status module: a client made by the module's entries reaches the
// service and answers each question once; a certificate asked for gets its one answer.
TEST(ConsultaEstado, TheWindowAsksThroughItsStatusModule) {
    // The path comes from the build. RTLD_NOW resolves every symbol at load time, so a broken
    // module fails here and not midway through the test.
    void* modulo = dlopen(VELKARO_ESTADO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(modulo) << dlerror();
    // Each factory is found by name and cast to its signature: options, callback, and an
    // out-parameter that receives the new client. The compiler cannot check this cast, so the
    // signatures must match the module's exports by hand.
    const auto nuevoEstado = reinterpret_cast<void (*)(const OpcionesConsulta*, Respondida*,
                                                       std::unique_ptr<ClienteEstado>*)>(
        dlsym(modulo, "VelkaroNuevoClienteEstado"));
    const auto nuevoCertificados =
        reinterpret_cast<void (*)(const OpcionesConsulta*, const QStringList*, Descargado*,
                                  std::unique_ptr<ClienteCertificados>*)>(
            dlsym(modulo, "VelkaroNuevoClienteCertificados"));
    ASSERT_TRUE(nuevoEstado && nuevoCertificados);

    FakeSat sat(
        HttpRespuesta(200, RespuestaSat("S - Comprobante obtenido satisfactoriamente.", "Vigente",
                                        "Cancelable sin aceptación", "", "200")));
    std::vector<std::pair<qint64, EstadoSat>> respuestas;
    // The module receives a pointer to this callable. It is declared before cliente, so it is
    // destroyed after it and outlives the client.
    Respondida respondida = [&](qint64 id, const EstadoSat& e) { respuestas.push_back({id, e}); };
    std::unique_ptr<ClienteEstado> cliente;
    const OpcionesConsulta o = opciones(sat.url());
    nuevoEstado(&o, &respondida, &cliente);
    ASSERT_TRUE(cliente);
    cliente->consultar(7, Expresion);
    // Right after consultar the request is still in flight, because the event loop has not yet
    // run.
    EXPECT_EQ(cliente->pendientes(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !respuestas.empty(); }, 5000));
    // The extra 50 ms gives a second respondida time to arrive, so the size check below catches a
    // duplicated answer.
    QTest::qWait(50);
    ASSERT_EQ(respuestas.size(), 1u);
    EXPECT_EQ(respuestas[0].first, 7);
    EXPECT_TRUE(respuestas[0].second.vigente());
    EXPECT_EQ(cliente->pendientes(), 0);
    ASSERT_EQ(sat.peticiones.size(), 1u);
    EXPECT_EQ(sat.peticiones[0].expresion(), Expresion);

    // This server answers 404 to every request.
    FakeSat certificados(HttpRespuesta(404, "Not Found", "text/html"));
    std::vector<Descarga> descargas;
    // As with respondida, descargado is declared before descarga, so the client is destroyed
    // first.
    Descargado descargado = [&](const Descarga& d) { descargas.push_back(d); };
    std::unique_ptr<ClienteCertificados> descarga;
    const OpcionesConsulta oc = opciones(certificados.url());
    const QStringList carpetas{QDir::temp().filePath(QStringLiteral("velkaro-sin-certificados"))};
    nuevoCertificados(&oc, &carpetas, &descargado, &descarga);
    ASSERT_TRUE(descarga);
    descarga->descargar(QStringLiteral("00001000000504465028"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !descargas.empty(); }, 5000));
    EXPECT_EQ(descargas[0].numero, QStringLiteral("00001000000504465028"));
    // A 404 is read as the SAT not having the certificate, not as a connection or reply failure.
    EXPECT_EQ(descargas[0].fallo, FalloDescarga::NoLoTiene);
    EXPECT_EQ(TextoDescarga(descargas[0]),
              QStringLiteral("el SAT no tiene el certificado 00001000000504465028"));
}

TEST(ConsultaEstado, ExpressionOfEachKindOfDocument) {
    QString why;
    // Retenciones documents get no printed expression; the empty result comes with the reason in
    // why.
    EXPECT_TRUE(ExpresionImpresa(cfdi::Invoice{cfdi::Retenciones{}}, why).isEmpty());
    EXPECT_EQ(why, QStringLiteral("no disponible para Retenciones"));
    // A default Comprobante has no stamp data, so it also yields an empty expression.
    EXPECT_TRUE(ExpresionImpresa(cfdi::Invoice{cfdi::Comprobante{}}, why).isEmpty());
    EXPECT_TRUE(why.contains(u"sin timbre"));
    Factura f;
    f.EmisorRfc = QStringLiteral("AAA010101AAA");
    f.ReceptorRfc = QStringLiteral("XAXX010101000");
    f.Uuid = QStringLiteral("2865592D-4284-4295-9EB9-13F8DAC85B7C");
    // The expression is built in the order re, rr, tt, id. The unset total is written with ten
    // integer digits and six decimals.
    EXPECT_EQ(ExpresionImpresa(cfdi::Invoice{Factura{f}}, why),
              QStringLiteral("?re=AAA010101AAA&rr=XAXX010101000&tt=0000000000.000000&id=2865592D-"
                             "4284-4295-9EB9-13F8DAC85B7C"));
    // why was filled by the previous call, so a successful call must clear it.
    EXPECT_TRUE(why.isEmpty());
}

TEST(ConsultaEstado, TheEnvironmentChoosesTheAddress) {
    // The variable's previous value is saved so it can be put back at the end of the test.
    const QByteArray antes = qgetenv(VariableDireccionEstadoSat);
    // Whatever the variable holds is returned unchanged as the address.
    qputenv(VariableDireccionEstadoSat, "http://127.0.0.1:9/x");
    EXPECT_EQ(DireccionEstadoSat(), QStringLiteral("http://127.0.0.1:9/x"));
    qunsetenv(VariableDireccionEstadoSat);
    // Without it, the user's setting or the SAT's own address: never an empty one.
    EXPECT_FALSE(DireccionEstadoSat().isEmpty());
    if (!antes.isEmpty())
        qputenv(VariableDireccionEstadoSat, antes);
}

} // namespace
