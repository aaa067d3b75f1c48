/*
 * Turns a certificate number into its address on the SAT's server, then fetches, checks and stores
 * that certificate. DireccionCertificado builds the address, RevisarCertificado judges the
 * received bytes and GuardarCertificado writes them. DescargaCertificadosSat chains these steps:
 * descargar queues a number and siguiente starts requests within the in-flight and per-second
 * limits. enviar sends one request with its own time and size guards, and recibir sorts the reply,
 * then requeues it or emits descargado before calling siguiente again. The queue, the in-flight
 * count and the time of the last start are the state these methods share.
 */
#include "consulta/certificadosat.h"

#include "consulta/estadosat.h"
#include "verify/autoridades.h"
#include "verify/certificado.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <memory>

namespace velkaro::consulta {

namespace {

// Needs exactly 20 UTF-16 units, each an ASCII digit. The explicit range refuses other scripts'
// digits that QChar::isDigit would accept, so every cut by position falls on whole digits.
bool esNumero(const QString& numero) {
    if (numero.size() != 20)
        return false;
    for (QChar c : numero)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString DireccionCertificadosSat() {
    return DireccionServicioSat(VariableDireccionCertificadosSat, ClaveDireccionCertificadosSat,
                                DireccionCertificadosSatPredeterminada);
}

// Trailing slashes are stripped so that base and base/ give one address. The cuts are digits 0–5,
// 6–11, 12–13, 14–15 and 16–17, so 12345678901234567890 gives
// base/123456/789012/34/56/78/12345678901234567890.cer, and the last two digits appear only in the
// file name.
QString DireccionCertificado(const QString& base, const QString& n) {
    if (!esNumero(n))
        return {};
    QString raiz = base.trimmed();
    while (raiz.endsWith(u'/'))
        raiz.chop(1);
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7.cer")
        .arg(raiz, n.mid(0, 6), n.mid(6, 6), n.mid(12, 2), n.mid(14, 2), n.mid(16, 2), n);
}

Descarga RevisarCertificado(const QByteArray& bytes, const QString& numero,
                            const verify::CertificadosSat& sat) {
    Descarga d;
    d.numero = numero;
    // The size is checked before any parsing. recibir reads one byte past the limit, so an
    // oversized body fails here instead of reaching the parser.
    if (bytes.size() > MaxCertificadoBytes) {
        d.fallo = FalloDescarga::RespuestaNoValida;
        d.detalle = QStringLiteral("mide más de %1 KB").arg(MaxCertificadoBytes / 1024);
        return d;
    }
    QString error;
    const std::optional<verify::Certificado> cert = verify::Certificado::desdeBytes(bytes, error);
    if (!cert) {
        d.fallo = FalloDescarga::RespuestaNoValida;
        d.detalle = QStringLiteral("no es un certificado");
        return d;
    }
    const verify::DatosCertificado datos = cert->datos();
    // The first failing check decides, in the order number, RFC, issuer. detalle keeps what was
    // found instead, which TextoDescarga shows.
    if (datos.numero != numero) {
        d.fallo = FalloDescarga::OtroNumero;
        d.detalle = datos.numero;
        return d;
    }
    if (datos.rfc.trimmed() != QLatin1String(RfcSat)) {
        d.fallo = FalloDescarga::OtroRfc;
        d.detalle = datos.rfc.trimmed();
        return d;
    }
    // Who issued it, whatever the day: an authority of the SAT not known here lets it pass.
    const verify::Emision emision = sat.emision(*cert, QDateTime());
    // Only Invalido refuses. Pruebas is kept as a flag, so such a certificate is still stored.
    if (emision.resultado == verify::Resultado::Invalido) {
        d.fallo = FalloDescarga::NoEmitidoSat;
        d.detalle = emision.motivo;
        return d;
    }
    d.pruebas = emision.resultado == verify::Resultado::Pruebas;
    return d;
}

void GuardarCertificado(const QByteArray& bytes, const QString& carpeta, Descarga& d) {
    // ruta is set before anything can fail, so a NoGuardado answer still names the intended file.
    d.ruta = QDir(carpeta).filePath(d.numero + QStringLiteral(".cer"));
    if (!QDir().mkpath(carpeta)) {
        d.fallo = FalloDescarga::NoGuardado;
        d.detalle = QStringLiteral("no se pudo crear la carpeta");
        return;
    }
    // The same certificate already there (DER or PEM) stays as it is.
    QFile existente(d.ruta);
    // size() is 0 for a missing file and open then fails, so a new file skips this block. An
    // existing file that is too large, unreadable or holds another number is overwritten.
    if (existente.size() <= MaxCertificadoBytes && existente.open(QIODevice::ReadOnly)) {
        QString error;
        const auto cert = verify::Certificado::desdeBytes(existente.readAll(), error);
        if (cert && cert->datos().numero == d.numero)
            return;
        existente.close();
    }
    QSaveFile archivo(d.ruta);
    // With the fallback off, QSaveFile fails when it cannot make its temporary file instead of
    // writing straight over the target.
    archivo.setDirectWriteFallback(false);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() ||
        !archivo.commit()) {
        d.fallo = FalloDescarga::NoGuardado;
        d.detalle = archivo.errorString();
    }
}

DescargaCertificadosSat::DescargaCertificadosSat(OpcionesConsulta opciones, QStringList carpetas,
                                                 QObject* parent)
    : QObject(parent), m_opciones(std::move(opciones)), m_carpetas(std::move(carpetas)),
      m_red(new QNetworkAccessManager(this)) {
    // Both are kept at 1 or more: porSegundo divides 1000 in siguiente, and a maximum of 0 would
    // never let the queue drain.
    m_opciones.maximoEnCurso = std::max(1, m_opciones.maximoEnCurso);
    m_opciones.porSegundo = std::max(1, m_opciones.porSegundo);
    m_ritmo.setSingleShot(true);
    connect(&m_ritmo, &QTimer::timeout, this, &DescargaCertificadosSat::siguiente);
}

DescargaCertificadosSat::~DescargaCertificadosSat() = default;

void DescargaCertificadosSat::descargar(const QString& numero) {
    m_cola.push_back(Pedido{numero});
    // Started from the event loop, so that a caller connects before any answer.
    if (!m_ritmo.isActive())
        m_ritmo.start(0);
}

void DescargaCertificadosSat::siguiente() {
    // The default of 10 per second gives 100 ms. If the last request started 30 ms ago, the timer
    // is set for 70 ms and the loop stops until then; above 1000 per second the interval is 0 and
    // only the in-flight limit holds.
    const qint64 intervalo = 1000 / m_opciones.porSegundo;
    while (!m_cola.empty() && m_enCurso < m_opciones.maximoEnCurso) {
        const QString direccion =
            DireccionCertificado(m_opciones.direccion.toString(), m_cola.front().numero);
        // An invalid number is answered at once and takes neither a rate slot nor an in-flight
        // place.
        if (direccion.isEmpty()) {
            // Refused before any request.
            Descarga d;
            d.numero = m_cola.front().numero;
            m_cola.pop_front();
            d.fallo = FalloDescarga::NumeroNoValido;
            responder(d);
            continue;
        }
        if (m_ultimo.isValid() && m_ultimo.elapsed() < intervalo) {
            m_ritmo.start(int(intervalo - m_ultimo.elapsed()));
            return;
        }
        m_ultimo.start();
        Pedido p = std::move(m_cola.front());
        m_cola.pop_front();
        enviar(std::move(p));
    }
    if (m_cola.empty() && m_enCurso == 0)
        emit terminada();
}

void DescargaCertificadosSat::enviar(Pedido p) {
    // intentos counts sends. With reintentos 1, the first send (1) may be retried and the second
    // (2) is final.
    ++p.intentos;
    ++m_enCurso;
    QNetworkRequest request(QUrl(DireccionCertificado(m_opciones.direccion.toString(), p.numero)));
    QNetworkReply* reply = m_red->get(request);
    // The flags are shared because the abort lambdas and the finished lambda hold separate copies.
    // An abort ends in finished with a cancel error, and only these flags tell a timeout or an
    // oversized body apart.
    auto vencida = std::make_shared<bool>(false);
    auto excedida = std::make_shared<bool>(false);
    // Nothing past the limit is taken: a larger answer is no certificate.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, excedida](qint64 recibidos, qint64 total) {
                // total is -1 when the server sends no length, and -1 never passes the test, so
                // then only the bytes received count.
                if (recibidos > MaxCertificadoBytes || total > MaxCertificadoBytes) {
                    *excedida = true;
                    reply->abort();
                }
            });
    auto* limite = new QTimer(reply);
    limite->setSingleShot(true);
    connect(limite, &QTimer::timeout, reply, [reply, vencida] {
        *vencida = true;
        reply->abort();
    });
    limite->start(m_opciones.limiteMs);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, p = std::move(p), vencida, excedida] {
                recibir(reply, p, *vencida, *excedida);
            });
}

void DescargaCertificadosSat::recibir(QNetworkReply* reply, Pedido p, bool vencida, bool excedida) {
    // deleteLater waits for the event loop, so the reply can still be read below. m_enCurso drops
    // before siguiente so that the freed place is usable.
    reply->deleteLater();
    --m_enCurso;
    const QVariant http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    Descarga d;
    d.numero = p.numero;
    // The abort flags come first because an aborted reply also reports an error. HTTP statuses
    // come before the network error because Qt also sets an error for HTTP failures such as 404.
    if (excedida) {
        d.fallo = FalloDescarga::RespuestaNoValida;
        d.detalle = QStringLiteral("mide más de %1 KB").arg(MaxCertificadoBytes / 1024);
    } else if (vencida) {
        d.fallo = FalloDescarga::SinRespuesta;
        d.detalle = QStringLiteral("sin respuesta en %1 s").arg(m_opciones.limiteMs / 1000.0);
    } else if (http.isValid() && http.toInt() == 404) {
        d.fallo = FalloDescarga::NoLoTiene;
    } else if (http.isValid() && http.toInt() != 200) {
        d.fallo = FalloDescarga::RespuestaNoValida;
        d.detalle = QStringLiteral("HTTP %1").arg(http.toInt());
    } else if (error != QNetworkReply::NoError) {
        d.fallo = FalloDescarga::SinConexion;
        d.detalle = MotivoRed(error);
    } else {
        const QByteArray bytes = reply->read(MaxCertificadoBytes + 1);
        d = RevisarCertificado(bytes, p.numero, *verify::CertificadosSatDe(m_carpetas));
        if (d.guardado())
            GuardarCertificado(bytes, m_carpetas.value(0), d);
    }
    // One more try when the connection failed, the answer did not come or a gateway said the
    // SAT is away for now; any other answer would be the same again.
    const int codigo = http.toInt();
    const bool otra = (d.fallaDeRed() || (d.fallo == FalloDescarga::RespuestaNoValida &&
                                          codigo >= 502 && codigo <= 504)) &&
                      p.intentos <= m_opciones.reintentos;
    if (otra)
        m_cola.push_front(std::move(p));
    else
        responder(d);
    siguiente();
}

void DescargaCertificadosSat::responder(const Descarga& d) {
    emit descargado(d);
}

} // namespace velkaro::consulta
