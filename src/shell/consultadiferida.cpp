// The SAT's clients as the window makes them: through the status module (see headless.h),
// loaded the first time the SAT is asked, so that the window opens without Qt Network, OpenSSL
// and the certificate checks.
#include "consulta/clientes.h"
#include "shell/headless.h"
#include "shell/modulos.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace velkaro::consulta {

namespace {

using NuevoEstado = void (*)(const OpcionesConsulta*, Respondida*, std::unique_ptr<ClienteEstado>*);
using NuevoCertificados = void (*)(const OpcionesConsulta*, const QStringList*, Descargado*,
                                   std::unique_ptr<ClienteCertificados>*);

// Looks up an entry point of the status module by name; the last argument names the feature for
// EntradaModulo. A null result makes the callers fall back to the module-less clients below.
void* entradaEstado(const char* entrada) {
    return EntradaModulo(VELKARO_ESTADO_MODULE, entrada, "la consulta al SAT");
}

QString sinModulo() {
    return QStringLiteral("no se pudo cargar %1; reinstale el programa")
        .arg(QLatin1String(VELKARO_ESTADO_MODULE));
}

// Without the module every question is answered, a moment later, with why it could not be
// asked.
class EstadoSinModulo : public ClienteEstado {
public:
    explicit EstadoSinModulo(Respondida respondida) : m_respondida(std::move(respondida)) {}
    // The answer comes through a zero-delay timer, so it reaches respondida from the event loop
    // after consultar has returned. The pending count rises now and falls just before the
    // callback, so it reaches zero only when every answer has been given. Since m_contexto is the
    // timer's context, destroying the client drops the answers it has not yet delivered.
    void consultar(qint64 id, const QString&) override {
        ++m_pendientes;
        QTimer::singleShot(0, &m_contexto, [this, id] {
            --m_pendientes;
            EstadoSat e;
            e.fallo = Fallo::SinConexion;
            e.detalle = sinModulo();
            e.hora = QDateTime::currentDateTime();
            m_respondida(id, e);
        });
    }
    qsizetype pendientes() const override { return m_pendientes; }

private:
    Respondida m_respondida;
    QObject m_contexto;
    qsizetype m_pendientes = 0;
};

class CertificadosSinModulo : public ClienteCertificados {
public:
    explicit CertificadosSinModulo(Descargado descargado) : m_descargado(std::move(descargado)) {}
    // Each number gets a failure answer on the next turn of the event loop, as in EstadoSinModulo
    // but without a pending count.
    void descargar(const QString& numero) override {
        QTimer::singleShot(0, &m_contexto, [this, numero] {
            Descarga d;
            d.numero = numero;
            d.fallo = FalloDescarga::SinConexion;
            d.detalle = sinModulo();
            m_descargado(d);
        });
    }

private:
    Descargado m_descargado;
    QObject m_contexto;
};

} // namespace

std::unique_ptr<ClienteEstado> NuevoClienteEstado(const OpcionesConsulta& opciones,
                                                  Respondida respondida) {
    // The static holds the lookup from the first call for the rest of the process, a null result
    // included.
    static const auto entrada =
        reinterpret_cast<NuevoEstado>(entradaEstado("VelkaroNuevoClienteEstado"));
    if (!entrada)
        return std::make_unique<EstadoSinModulo>(std::move(respondida));
    std::unique_ptr<ClienteEstado> cliente;
    // The module's entry point fills cliente through its pointer; the options and the callback are
    // passed by address.
    entrada(&opciones, &respondida, &cliente);
    return cliente;
}

std::unique_ptr<ClienteCertificados> NuevoClienteCertificados(const OpcionesConsulta& opciones,
                                                              const QStringList& carpetas,
                                                              Descargado descargado) {
    static const auto entrada =
        reinterpret_cast<NuevoCertificados>(entradaEstado("VelkaroNuevoClienteCertificados"));
    if (!entrada)
        return std::make_unique<CertificadosSinModulo>(std::move(descargado));
    std::unique_ptr<ClienteCertificados> cliente;
    entrada(&opciones, &carpetas, &descargado, &cliente);
    return cliente;
}

} // namespace velkaro::consulta
