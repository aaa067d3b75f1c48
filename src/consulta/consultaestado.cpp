/*
 * Sends the SAT's status questions over the network and turns each reply into an EstadoSat.
 * consultar queues a question and arms a zero-delay timer, and siguiente starts requests within
 * the in-flight and per-second limits. enviar posts a SOAP envelope under its own time limit.
 * recibir sorts the reply, then requeues it for another try or emits respondida, calls siguiente,
 * and emits terminada once nothing is queued or in flight. MotivoRed gives Spanish reasons for
 * network failures.
 */
#include "consulta/consultaestado.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace velkaro::consulta {

QString MotivoRed(int codigo) {
    // The int is cast back to the enum. Codes without their own wording fall to the default, which
    // keeps the number.
    switch (QNetworkReply::NetworkError(codigo)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("conexión rechazada");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("no se encontró el servidor");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("el servidor cerró la conexión");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("no se pudo establecer la conexión segura");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("la red no está disponible");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("falló el proxy");
    default:
        return QStringLiteral("error de red %1").arg(codigo);
    }
}

ConsultaEstadoSat::ConsultaEstadoSat(OpcionesConsulta opciones, QObject* parent)
    : QObject(parent), m_opciones(std::move(opciones)), m_red(new QNetworkAccessManager(this)) {
    // Both limits are kept at 1 or more, since porSegundo divides 1000 and a maximum of 0 would
    // stall the queue.
    m_opciones.maximoEnCurso = std::max(1, m_opciones.maximoEnCurso);
    m_opciones.porSegundo = std::max(1, m_opciones.porSegundo);
    m_ritmo.setSingleShot(true);
    connect(&m_ritmo, &QTimer::timeout, this, &ConsultaEstadoSat::siguiente);
}

ConsultaEstadoSat::~ConsultaEstadoSat() = default;

void ConsultaEstadoSat::consultar(qint64 id, const QString& expresion) {
    m_cola.push_back(Pregunta{id, expresion});
    // Started from the event loop, so that a caller connects before any answer.
    if (!m_ritmo.isActive())
        m_ritmo.start(0);
}

void ConsultaEstadoSat::siguiente() {
    // 10 per second gives 100 ms between starts. A start due sooner rearms the single-shot timer
    // for the remainder and leaves the rest queued.
    const qint64 intervalo = 1000 / m_opciones.porSegundo;
    while (!m_cola.empty() && m_enCurso < m_opciones.maximoEnCurso) {
        if (m_ultimo.isValid() && m_ultimo.elapsed() < intervalo) {
            m_ritmo.start(int(intervalo - m_ultimo.elapsed()));
            return;
        }
        m_ultimo.start();
        Pregunta p = std::move(m_cola.front());
        m_cola.pop_front();
        enviar(std::move(p));
    }
}

void ConsultaEstadoSat::enviar(Pregunta p) {
    // Counted per send: with reintentos 1, the first send (1) may be retried and the second (2) is
    // final.
    ++p.intentos;
    ++m_enCurso;
    QNetworkRequest request(m_opciones.direccion);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("SOAPAction"), QByteArray(AccionSoapConsulta));
    // A redirect is not the service's answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_red->post(request, SobreConsulta(p.expresion));
    // The time limit is the program's own timer, so that a service that never answers is told
    // apart from any other abort.
    auto* limite = new QTimer(reply);
    limite->setSingleShot(true);
    auto vencida = std::make_shared<bool>(false);
    connect(limite, &QTimer::timeout, reply, [reply, vencida] {
        *vencida = true;
        reply->abort();
    });
    limite->start(m_opciones.limiteMs);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, p = std::move(p), vencida] { recibir(reply, p, *vencida); });
}

void ConsultaEstadoSat::recibir(QNetworkReply* reply, Pregunta p, bool vencida) {
    // Deletion waits for the event loop, so the status and body are still read below.
    reply->deleteLater();
    --m_enCurso;
    EstadoSat e;
    const QVariant http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The timeout comes first because the abort also sets a network error. Any non-200 status,
    // including a 3xx left unfollowed, comes before the network error, because Qt reports an error
    // for HTTP failures too.
    if (vencida) {
        e.fallo = Fallo::SinRespuesta;
        e.detalle = QStringLiteral("sin respuesta en %1 s").arg(m_opciones.limiteMs / 1000.0);
    } else if (http.isValid() && http.toInt() != 200) {
        // The body of an HTTP error may carry a SOAP fault that says why.
        const EstadoSat cuerpo = LeerRespuesta(reply->readAll());
        e.fallo = Fallo::RespuestaNoValida;
        e.detalle = QStringLiteral("HTTP %1").arg(http.toInt());
        if (cuerpo.detalle.startsWith(QLatin1String("error SOAP")))
            e.detalle += QStringLiteral(", ") + cuerpo.detalle;
    } else if (error != QNetworkReply::NoError) {
        e.fallo = Fallo::SinConexion;
        e.detalle = MotivoRed(error);
    } else {
        e = LeerRespuesta(reply->readAll());
    }
    e.hora = QDateTime::currentDateTime();
    // One more try when the connection failed, the answer did not come or a gateway said the
    // service is away for now; any other answer that is not valid would be the same again.
    const bool otra =
        (e.fallo == Fallo::SinConexion || e.fallo == Fallo::SinRespuesta ||
         (e.fallo == Fallo::RespuestaNoValida && http.toInt() >= 502 && http.toInt() <= 504)) &&
        p.intentos <= m_opciones.reintentos;
    if (otra)
        m_cola.push_front(std::move(p));
    else
        emit respondida(p.id, e);
    siguiente();
    // siguiente here does not emit terminada itself, so the check follows it.
    if (m_cola.empty() && m_enCurso == 0)
        emit terminada();
}

} // namespace velkaro::consulta
