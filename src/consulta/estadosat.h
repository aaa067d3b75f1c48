#pragma once

#include "cfdi/invoice.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velkaro::consulta {

// The SAT's public service that tells whether a CFDI is still valid. The program asks it only
// when the user asks (Ayuda > Consultar estado en el SAT, or --estado); besides the download of
// the SAT's certificates (consulta/certificadosat.h), also only when asked, nothing else it
// does goes to the network.
inline constexpr char DireccionEstadoSatPredeterminada[] =
    "https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc";
inline constexpr char AccionSoapConsulta[] = "http://tempuri.org/IConsultaCFDIService/Consulta";
// The environment variable that replaces the address (tests point it at a local server).
inline constexpr char VariableDireccionEstadoSat[] = "VELKARO_SAT_ESTADO_URL";
// The key of the user's settings ("Velkaro XML" INI file) that replaces the address.
inline constexpr char ClaveDireccionEstadoSat[] = "Settings/EstadoSatUrl";

// The address of one of the SAT's services: the environment variable when set, else the
// user's setting under clave, else predeterminada (the SAT's own address).
QString DireccionServicioSat(const char* variable, const char* clave, const char* predeterminada);
// The address to ask about a status (DireccionServicioSat of the status service).
QString DireccionEstadoSat();

// Why a status could not be had. A failure is never shown as a status.
enum class Fallo {
    Ninguno,           // the SAT answered: the status holds its answer
    SinConexion,       // the connection could not be made (no network, refused, name unknown)
    SinRespuesta,      // the SAT did not answer in time
    RespuestaNoValida, // an HTTP error, a SOAP fault or an answer that is not the service's
    NoDisponible,      // nothing to ask: a Retenciones (another service) or no stamp
};

// The SAT's answer about one invoice, or why there is none.
struct EstadoSat {
    Fallo fallo = Fallo::Ninguno;
    QString detalle; // the failure's particulars (the network's or the parser's words)

    QString codigoEstatus;      // "S - Comprobante obtenido satisfactoriamente."
    QString estado;             // "Vigente", "Cancelado", "No Encontrado"
    QString esCancelable;       // "Cancelable sin aceptación", "No cancelable", …
    QString estatusCancelacion; // "Cancelado sin aceptación", "En proceso", … or empty
    QString validacionEfos;     // as answered: "200" fine, "100" the issuer is listed as EFOS
    bool efos = false;          // validacionEfos is "100"
    QDateTime hora;             // when the answer (or the failure) came, local time

    bool respondida() const { return fallo == Fallo::Ninguno; }
    bool vigente() const;
    // Cancelled, or the SAT does not know the invoice (N - 601, N - 602).
    bool canceladaONoEncontrada() const;
};

// The failure in the user's words: "sin conexión", "el SAT no respondió", …
QString TextoFallo(Fallo fallo);

// One line for the user: "Vigente · cancelable sin aceptación · EFOS: no", "Cancelado
// (cancelado sin aceptación) · …", "No encontrado (N - 602: Comprobante no encontrado.)", or
// "No se pudo consultar: el SAT no respondió (…)". Without the time.
QString TextoEstado(const EstadoSat& e);
// The status in a word or two, for a list's cell or a spreadsheet's column: "Vigente",
// "Cancelado", "No encontrado", "No se pudo consultar: sin conexión", or why there was nothing
// to ask.
QString TextoEstadoBreve(const EstadoSat& e);
// The time of the answer as the window shows it: "14/12/2026 10:32:05".
QString TextoHora(const EstadoSat& e);

// The printed expression the service asks for: the invoice's QR text (3.3/4.0 and 3.2).
// Empty, with why set, when there is nothing to ask: a Retenciones, or a document without
// its stamp.
QString ExpresionImpresa(const cfdi::Invoice& invoice, QString& why);

// The SOAP 1.1 body of the question about expresion (XML-escaped in the element).
QByteArray SobreConsulta(const QString& expresion);

// Reads the service's answer: the children of ConsultaResult by local name, whatever their
// namespace prefixes. A SOAP fault, XML that is not well formed, or an answer without
// CodigoEstatus and Estado is RespuestaNoValida.
EstadoSat LeerRespuesta(const QByteArray& body);

} // namespace velkaro::consulta
