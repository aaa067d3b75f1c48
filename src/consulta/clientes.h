#pragma once

// The SAT's two services as the window and the list of invoices ask them: the clients behind an
// interface, so that what asks them needs neither Qt Network nor the certificate checks; the
// window makes them through its status module (velkaro-xml-estado.so), loaded the first time
// the SAT is asked.
#include "consulta/estadosat.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace velkaro::consulta {

// How the questions go out: a few at a time and at a modest rate, so that a thousand
// invoices never hammer the service, each with its time limit and one more try.
struct OpcionesConsulta {
    QUrl direccion;        // the service (DireccionEstadoSat())
    int limiteMs = 10000;  // one request's time limit
    int reintentos = 1;    // further tries after a failure to connect or to answer
    int maximoEnCurso = 4; // requests in flight at most
    int porSegundo = 10;   // requests started per second at most
};

// Why a certificate could not be had.
enum class FalloDescarga {
    Ninguno,           // stored
    NumeroNoValido,    // not 20 digits: nothing was asked
    SinConexion,       // the connection could not be made
    SinRespuesta,      // the SAT did not answer in time
    NoLoTiene,         // HTTP 404
    RespuestaNoValida, // another HTTP error, or bytes that are not a certificate (or too many)
    OtroNumero,        // a certificate, but another number's
    OtroRfc,           // a certificate, not the SAT's
    NoEmitidoSat,      // the SAT's RFC, but no authority of the SAT issued it
    NoGuardado,        // the file could not be written
};

// What became of one certificate asked for.
struct Descarga {
    QString numero;
    FalloDescarga fallo = FalloDescarga::Ninguno;
    QString ruta;         // the file it was stored in (or was to be)
    QString detalle;      // the failure's particulars: the other number, the RFC, the reason
    bool pruebas = false; // stored, but issued by a test authority of the SAT

    bool guardado() const { return fallo == FalloDescarga::Ninguno; }
    // The network failed (no connection, no answer): asking again later may do.
    bool fallaDeRed() const {
        return fallo == FalloDescarga::SinConexion || fallo == FalloDescarga::SinRespuesta;
    }
};

// The outcome in the user's words: "guardado en RUTA" (", certificado de pruebas del SAT"), or
// "sin conexión (conexión rechazada)", "el SAT no respondió", "el SAT no tiene el certificado
// NÚMERO", "respuesta no válida (HTTP 500)", "es el certificado X, no el NÚMERO", "no es un
// certificado del SAT (RFC …)", "no lo emitió el SAT", "no se pudo guardar en RUTA: …".
QString TextoDescarga(const Descarga& d);

// Asks the SAT about invoices, in the background of the event loop of the thread that made
// it (see ConsultaEstadoSat): each question gets exactly one answer, through respondida.
class ClienteEstado {
public:
    virtual ~ClienteEstado() = default;
    // Queues the question about expresion (ExpresionImpresa); id comes back with its answer.
    virtual void consultar(qint64 id, const QString& expresion) = 0;
    // Questions queued or in flight.
    virtual qsizetype pendientes() const = 0;
};
using Respondida = std::function<void(qint64 id, const EstadoSat& estado)>;
// A client of the status service at opciones.direccion (DireccionEstadoSat() when empty).
std::unique_ptr<ClienteEstado> NuevoClienteEstado(const OpcionesConsulta& opciones,
                                                  Respondida respondida);

// Fetches the SAT's certificates in the background of the event loop of the thread that made
// it, and stores the good ones in the first of carpetas (see DescargaCertificadosSat): each
// number gets exactly one answer, through descargado.
class ClienteCertificados {
public:
    virtual ~ClienteCertificados() = default;
    virtual void descargar(const QString& numero) = 0;
};
using Descargado = std::function<void(const Descarga& descarga)>;
// A client of the SAT's certificates at opciones.direccion (DireccionCertificadosSat() when
// empty).
std::unique_ptr<ClienteCertificados> NuevoClienteCertificados(const OpcionesConsulta& opciones,
                                                              const QStringList& carpetas,
                                                              Descargado descargado);

} // namespace velkaro::consulta
