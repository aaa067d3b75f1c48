#pragma once

// A stand-in for the SAT's services on 127.0.0.1 (the status service's POST, the certificates'
// GET): it records each request (headers and body) and answers with the canned HTTP response
// (the one for the request's path when porRuta has it), or never answers when there is none.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <functional>
#include <vector>

namespace velkaro::test {

// An HTTP response with its body.
inline QByteArray HttpRespuesta(int code, const QByteArray& body,
                                const QByteArray& contentType = "text/xml; charset=utf-8") {
    return "HTTP/1.1 " + QByteArray::number(code) + (code == 200 ? " OK" : " Error") +
           "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The service's answer as it writes it: the children of ConsultaResult under the "a" prefix.
inline QByteArray RespuestaSat(const QByteArray& codigo, const QByteArray& estado,
                               const QByteArray& esCancelable, const QByteArray& estatusCancelacion,
                               const QByteArray& efos) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<ConsultaResponse xmlns=\"http://tempuri.org/\"><ConsultaResult "
           "xmlns:a=\"http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi."
           "Servicio\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<a:CodigoEstatus>" +
           codigo + "</a:CodigoEstatus><a:EsCancelable>" + esCancelable +
           "</a:EsCancelable><a:Estado>" + estado + "</a:Estado>" +
           (estatusCancelacion.isEmpty()
                ? QByteArray("<a:EstatusCancelacion/>")
                : "<a:EstatusCancelacion>" + estatusCancelacion + "</a:EstatusCancelacion>") +
           "<a:ValidacionEFOS>" + efos +
           "</a:ValidacionEFOS></ConsultaResult></ConsultaResponse></s:Body></s:Envelope>";
}

class FakeSat : public QObject {
public:
    struct Peticion {
        QByteArray linea;                        // "POST /ConsultaCFDIService.svc HTTP/1.1"
        QHash<QByteArray, QByteArray> cabeceras; // names in lower case
        QByteArray cuerpo;
        qint64 llegada = 0; // milliseconds since the server started
        // The text of expresionImpresa, as an XML reader reads it.
        QString expresion() const {
            QXmlStreamReader xml(cuerpo);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement &&
                    xml.name() == u"expresionImpresa")
                    return xml.readElementText();
            return {};
        }
    };

    // answer empty: the server takes the request and never answers.
    explicit FakeSat(QByteArray answer = {}) : respuesta(std::move(answer)) {
        m_reloj.start();
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { leer(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ConsultaCFDIService.svc")
                        .arg(m_server.serverPort()));
    }

    // The address of the SAT's certificates here: GET base()/…/NUMERO.cer.
    QUrl base() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/rccf").arg(m_server.serverPort()));
    }

    QByteArray respuesta;
    // When set, the answer to each request (empty: none), in place of porRuta and respuesta.
    std::function<QByteArray(const Peticion&)> responder;
    QHash<QByteArray, QByteArray> porRuta; // path ("/rccf/…/N.cer") → its response
    int demoraMs = 0;                      // how long each answer waits
    bool registrar = true;   // keep each request in peticiones (a benchmark keeps only the count)
    qsizetype atendidas = 0; // requests taken
    std::vector<Peticion> peticiones;
    // Requests taken and not answered yet: now, and the most there were at once.
    int enCurso = 0, maxEnCurso = 0;

private:
    void leer(QTcpSocket* s) {
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype fin = buffer.indexOf("\r\n\r\n");
        if (fin < 0)
            return;
        Peticion p;
        const QList<QByteArray> lineas = buffer.left(fin).split('\n');
        p.linea = lineas.value(0).trimmed();
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype colon = lineas[i].indexOf(':');
            if (colon > 0)
                p.cabeceras.insert(lineas[i].left(colon).trimmed().toLower(),
                                   lineas[i].mid(colon + 1).trimmed());
        }
        const qsizetype largo = p.cabeceras.value("content-length").toLongLong();
        if (buffer.size() - fin - 4 < largo)
            return;
        p.cuerpo = buffer.mid(fin + 4, largo);
        p.llegada = m_reloj.elapsed();
        m_buffers.remove(s);
        ++atendidas;
        const QByteArray ruta = p.linea.split(' ').value(1);
        const QByteArray r = responder ? responder(p) : porRuta.value(ruta, respuesta);
        if (registrar)
            peticiones.push_back(p);
        maxEnCurso = std::max(maxEnCurso, ++enCurso);
        if (r.isEmpty())
            return;
        QTimer::singleShot(demoraMs, s, [this, s, r] {
            --enCurso;
            s->write(r);
            s->disconnectFromHost();
        });
    }

    QElapsedTimer m_reloj;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A port on 127.0.0.1 where nobody listens: a connection there is refused.
inline QUrl DireccionSinServidor() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/ConsultaCFDIService.svc").arg(port));
}

} // namespace velkaro::test
