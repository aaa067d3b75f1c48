#pragma once

#include "consulta/clientes.h"
#include "consulta/estadosat.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace velkaro::consulta {

// Why a connection failed (a QNetworkReply::NetworkError), in the user's words: "conexión
// rechazada", "no se encontró el servidor", … (the network library's own are English).
QString MotivoRed(int codigo);

// Asks the SAT about invoices, in the background of the event loop. Each question gets
// exactly one answer (respondida), a status or a failure; terminada comes when none is left.
class ConsultaEstadoSat : public QObject {
    Q_OBJECT
public:
    explicit ConsultaEstadoSat(OpcionesConsulta opciones, QObject* parent = nullptr);
    ~ConsultaEstadoSat() override;

    // Queues the question about expresion (ExpresionImpresa); id comes back with its answer.
    void consultar(qint64 id, const QString& expresion);
    // Questions queued or in flight.
    qsizetype pendientes() const { return qsizetype(m_cola.size()) + m_enCurso; }

signals:
    void respondida(qint64 id, const velkaro::consulta::EstadoSat& estado);
    void terminada();

private:
    struct Pregunta {
        qint64 id;
        QString expresion;
        int intentos = 0;
    };
    void siguiente();
    void enviar(Pregunta p);
    void recibir(QNetworkReply* reply, Pregunta p, bool vencida);

    OpcionesConsulta m_opciones;
    QNetworkAccessManager* m_red;
    std::deque<Pregunta> m_cola;
    int m_enCurso = 0;
    QTimer m_ritmo;         // wakes the queue when the rate allows the next request
    QElapsedTimer m_ultimo; // since the last request started
};

} // namespace velkaro::consulta
