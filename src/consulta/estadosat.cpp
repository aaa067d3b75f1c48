/*
 * Finds the SAT service addresses, builds the SOAP question for an invoice, reads the SOAP answer
 * into an EstadoSat and words the result for the user. ExpresionImpresa gives the expression that
 * SobreConsulta wraps, and LeerRespuesta parses the reply, setting fallo when it cannot.
 * TextoEstado, TextoEstadoBreve and TextoFallo turn an EstadoSat into text. vigente and
 * canceladaONoEncontrada both require an answer, so a failed query is neither.
 */
#include "consulta/estadosat.h"

#include "cfdi/timbre.h"

#include <QSettings>
#include <QXmlStreamReader>

namespace velkaro::consulta {

// The environment comes first, then the setting, then the built-in address. Each is trimmed, so a
// value of only spaces counts as unset; the settings are the user's INI file for "Velkaro XML",
// with no application name.
QString DireccionServicioSat(const char* variable, const char* clave, const char* predeterminada) {
    const QString deVariable = qEnvironmentVariable(variable).trimmed();
    if (!deVariable.isEmpty())
        return deVariable;
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                             QStringLiteral("Velkaro XML"), QString());
    const QString configurada = settings.value(QLatin1String(clave)).toString().trimmed();
    return configurada.isEmpty() ? QString::fromLatin1(predeterminada) : configurada;
}

QString DireccionEstadoSat() {
    return DireccionServicioSat(VariableDireccionEstadoSat, ClaveDireccionEstadoSat,
                                DireccionEstadoSatPredeterminada);
}

bool EstadoSat::vigente() const {
    // Case and surrounding spaces are ignored, so " VIGENTE " is vigente.
    return respondida() && estado.trimmed().compare(u"Vigente", Qt::CaseInsensitive) == 0;
}

bool EstadoSat::canceladaONoEncontrada() const {
    return respondida() && !vigente();
}

QString TextoFallo(Fallo fallo) {
    switch (fallo) {
    case Fallo::Ninguno:
        return {};
    case Fallo::SinConexion:
        return QStringLiteral("sin conexión");
    case Fallo::SinRespuesta:
        return QStringLiteral("el SAT no respondió");
    case Fallo::RespuestaNoValida:
        return QStringLiteral("respuesta no válida");
    case Fallo::NoDisponible:
        return QStringLiteral("no disponible");
    }
    return {};
}

namespace {

// "Cancelable sin aceptación" as the middle of a sentence: "cancelable sin aceptación".
QString enMinusculaInicial(const QString& text) {
    QString t = text.trimmed();
    if (!t.isEmpty())
        t[0] = t[0].toLower();
    return t;
}

} // namespace

QString TextoEstado(const EstadoSat& e) {
    // NoDisponible carries ready text in detalle, returned without the "No se pudo consultar"
    // prefix.
    if (e.fallo == Fallo::NoDisponible)
        return e.detalle;
    if (!e.respondida()) {
        QString text = QStringLiteral("No se pudo consultar: ") + TextoFallo(e.fallo);
        if (!e.detalle.isEmpty())
            text += QStringLiteral(" (%1)").arg(e.detalle);
        return text;
    }
    QString text = TextoEstadoBreve(e);
    // Why it was not found (N - 601 an expression the SAT does not take, N - 602 unknown).
    if (!e.vigente() && e.codigoEstatus.trimmed().startsWith(u'N'))
        text += QStringLiteral(" (%1)").arg(e.codigoEstatus.trimmed());
    else if (!e.estatusCancelacion.trimmed().isEmpty())
        text += QStringLiteral(" (%1)").arg(enMinusculaInicial(e.estatusCancelacion));
    if (!e.esCancelable.trimmed().isEmpty())
        text += QStringLiteral(" · ") + enMinusculaInicial(e.esCancelable);
    if (!e.validacionEfos.trimmed().isEmpty())
        text += e.efos ? QStringLiteral(" · EFOS: emisor en la lista del SAT (%1)")
                             .arg(e.validacionEfos.trimmed())
                       : QStringLiteral(" · EFOS: no");
    return text;
}

QString TextoEstadoBreve(const EstadoSat& e) {
    if (e.fallo == Fallo::NoDisponible)
        return e.detalle;
    if (!e.respondida())
        return QStringLiteral("No se pudo consultar: ") + TextoFallo(e.fallo);
    const QString estado = e.estado.trimmed();
    // Only "No Encontrado", in any case, is rewritten; other states are shown trimmed as the SAT
    // sent them.
    return estado.compare(u"No Encontrado", Qt::CaseInsensitive) == 0
               ? QStringLiteral("No encontrado")
               : estado;
}

QString TextoHora(const EstadoSat& e) {
    return e.hora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString ExpresionImpresa(const cfdi::Invoice& invoice, QString& why) {
    why.clear();
    if (std::holds_alternative<cfdi::Retenciones>(invoice)) {
        why = QStringLiteral("no disponible para Retenciones");
        return {};
    }
    const auto* f = std::get_if<Factura>(&invoice);
    const auto* c = std::get_if<cfdi::Comprobante>(&invoice);
    // For a Factura the Uuid stands for the stamp; otherwise the invoice is read as a Comprobante
    // and needs its timbre. why is cleared first, so it is empty whenever an expression is
    // returned.
    if (f ? f->Uuid.isEmpty() : !c->timbre()) {
        why = QStringLiteral("sin timbre fiscal: no hay nada que consultar");
        return {};
    }
    return f ? cfdi::CodigoQrTexto32(f->EmisorRfc, f->ReceptorRfc, f->Total, f->Uuid)
             : cfdi::CodigoQrTexto(*c);
}

QByteArray SobreConsulta(const QString& expresion) {
    // The expression is escaped, so an & in it goes out as &amp; and cannot break the envelope.
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:tem=\"http://tempuri.org/\">"
               "<soap:Body><tem:Consulta><tem:expresionImpresa>") +
           expresion.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("</tem:expresionImpresa></tem:Consulta></soap:Body>"
                             "</soap:Envelope>");
}

EstadoSat LeerRespuesta(const QByteArray& body) {
    EstadoSat e;
    QXmlStreamReader xml(body);
    // dentro holds only between ConsultaResult's tags, resultado records that ConsultaResult
    // appeared at all, and falla that a Fault did.
    bool dentro = false, resultado = false, falla = false;
    QString faultstring;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The end tag is checked before the start-tag filter. Names are local, so any namespace
        // prefix matches.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"ConsultaResult")
            dentro = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"Fault") {
            falla = true;
        } else if (name == u"faultstring") {
            faultstring = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"ConsultaResult") {
            dentro = resultado = true;
        } else if (dentro) {
            QString* campo = name == u"CodigoEstatus"        ? &e.codigoEstatus
                             : name == u"Estado"             ? &e.estado
                             : name == u"EsCancelable"       ? &e.esCancelable
                             : name == u"EstatusCancelacion" ? &e.estatusCancelacion
                             : name == u"ValidacionEFOS"     ? &e.validacionEfos
                                                             : nullptr;
            // Unknown children are read too, which consumes their subtree, so a nested element
            // with a known name is not taken for a field.
            const QString text =
                xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (campo)
                *campo = text;
        }
    }
    // Malformed XML outranks a SOAP fault, which outranks a missing result. Each case resets e, so
    // no partial field survives.
    if (xml.hasError()) {
        e = EstadoSat{};
        e.fallo = Fallo::RespuestaNoValida;
        e.detalle = QStringLiteral("XML mal formado: %1").arg(xml.errorString());
    } else if (falla) {
        e = EstadoSat{};
        e.fallo = Fallo::RespuestaNoValida;
        e.detalle = faultstring.isEmpty() ? QStringLiteral("error SOAP")
                                          : QStringLiteral("error SOAP: %1").arg(faultstring);
    } else if (!resultado || e.codigoEstatus.isEmpty() || e.estado.isEmpty()) {
        e = EstadoSat{};
        e.fallo = Fallo::RespuestaNoValida;
        e.detalle = QStringLiteral("sin CodigoEstatus ni Estado");
    }
    // This runs after any reset, so efos is false on every failure. It is true only for the exact
    // text "100".
    e.efos = e.validacionEfos.trimmed() == u"100";
    e.hora = QDateTime::currentDateTime();
    return e;
}

} // namespace velkaro::consulta
