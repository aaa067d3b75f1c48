/*
 * Turns each finished batch input into one compact JSON report line and keeps a status line on
 * stderr while the batch runs. BatchProgress receives every result through finished(): it writes
 * the report line, prints failures and warnings above the status line, and redraws that line.
 * m_drawn records whether a status line is on screen, so clearLine() and finish() only act when
 * there is one. DurationText formats the time left in draw() and the elapsed time in
 * PrintBatchSummary.
 */
#include "shell/batchprogress.h"

#include "document/nativepath.h"
#include "shell/console.h"
#include "verify/verificacion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace velkaro {

namespace {

// The exact bytes of a path, in base64: what names a file whose name is not UTF-8.
QString base64(const QString& path) {
    // Base64 output is plain ASCII, so reading it as Latin-1 keeps every byte.
    return QString::fromLatin1(EncodePath(path).toBase64());
}

// The checks of a seal on a report line: the result, its one-line summary and each check's
// result by its key.
QJsonObject reportChecks(const verify::VerificacionSello& v) {
    QJsonObject o{{QStringLiteral("resultado"), verify::ClaveResultado(v.resultado())},
                  {QStringLiteral("resumen"), v.resumen()}};
    // QJsonObject::insert replaces an existing key, so if two checks share a key only the later
    // result stays.
    for (const verify::Comprobacion& c : v.comprobaciones)
        o.insert(verify::ClavePrueba(c.prueba), verify::ClaveResultado(c.resultado));
    return o;
}

} // namespace

QByteArray BatchReportLine(const batch::ItemResult& r) {
    QJsonObject line{{QStringLiteral("archivo"), DisplayPath(r.input)},
                     {QStringLiteral("resultado"), batch::OutcomeKey(r.outcome)}};
    // A name that is not UTF-8 is shown as its display form, and its exact bytes go beside it
    // in base64: archivo_bytes, and salidas_bytes with every output in order.
    if (HoldsRawBytes(r.input))
        line.insert(QStringLiteral("archivo_bytes"), base64(r.input));
    // Every output's bytes are collected, but they are only added when one of them is raw. Then
    // salidas_bytes has one entry for each entry of salidas, in the same order.
    QJsonArray outputs, outputBytes;
    bool rawOutputs = false;
    for (const QString& output : r.outputs) {
        outputs.append(DisplayPath(output));
        outputBytes.append(base64(output));
        rawOutputs = rawOutputs || HoldsRawBytes(output);
    }
    line.insert(QStringLiteral("salidas"), outputs);
    if (rawOutputs)
        line.insert(QStringLiteral("salidas_bytes"), outputBytes);
    if (!r.message.isEmpty())
        line.insert(QStringLiteral("mensaje"), DisplayPath(r.message));
    if (!r.uuid.isEmpty())
        line.insert(QStringLiteral("uuid"), r.uuid);
    if (r.borrador)
        line.insert(QStringLiteral("borrador"), true);
    if (r.verificacion)
        line.insert(QStringLiteral("verificacion"), reportChecks(*r.verificacion));
    // The compact form has no line breaks inside it, so the appended newline gives exactly one
    // object per line.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray BatchReportLineConEstado(const QByteArray& line, const batch::FilaResumen& fila) {
    // An unparsable line gives an empty object, so the result would hold only estado_sat.
    QJsonObject o = QJsonDocument::fromJson(line).object();
    QJsonObject estado;
    // An answered query comes first. A failed query is reported unless it is NoDisponible.
    // Otherwise the line says why nothing was asked, using sinConsulta if it is set and motivo if
    // not.
    if (fila.estadoSat && fila.estadoSat->respondida()) {
        const consulta::EstadoSat& e = *fila.estadoSat;
        estado = {{QStringLiteral("estado"), consulta::TextoEstadoBreve(e)},
                  {QStringLiteral("codigo_estatus"), e.codigoEstatus.trimmed()},
                  {QStringLiteral("es_cancelable"), e.esCancelable.trimmed()},
                  {QStringLiteral("estatus_cancelacion"), e.estatusCancelacion.trimmed()},
                  {QStringLiteral("validacion_efos"), e.validacionEfos.trimmed()},
                  {QStringLiteral("hora"), e.hora.toString(Qt::ISODate)}};
    } else if (fila.estadoSat && fila.estadoSat->fallo != consulta::Fallo::NoDisponible) {
        estado = {{QStringLiteral("fallo"), consulta::TextoFallo(fila.estadoSat->fallo)},
                  {QStringLiteral("detalle"), fila.estadoSat->detalle},
                  {QStringLiteral("hora"), fila.estadoSat->hora.toString(Qt::ISODate)}};
    } else {
        estado = {{QStringLiteral("no_consultado"),
                   fila.sinConsulta.isEmpty() ? fila.motivo : fila.sinConsulta}};
    }
    o.insert(QStringLiteral("estado_sat"), estado);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QString DurationText(double seconds, int decimals) {
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(seconds >= 0))
        seconds = 0;
    // Under a minute as long as the seconds, rounded, still read under 60.
    if (seconds < 60 - 0.5 * std::pow(10.0, -decimals))
        return QString::number(seconds, 'f', decimals) + QStringLiteral(" s");
    // With no decimals the limit is 59.5: 59.4 gives "59 s", while 59.6 would round to "60 s", so
    // it is shown as "1 min 00 s" instead.
    const auto whole = static_cast<std::int64_t>(std::llround(seconds));
    const auto two = [](std::int64_t n) {
        return QStringLiteral("%1").arg(qlonglong(n), 2, 10, QLatin1Char('0'));
    };
    if (whole < 3600)
        return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(two(whole % 60));
    // Minutes are truncated and seconds dropped: 3725 s gives "1 h 02 min".
    return QStringLiteral("%1 h %2 min").arg(whole / 3600).arg(two(whole % 3600 / 60));
}

// Only stderr is tested, since the status line is drawn there. The clock starts here, so the rate
// also counts the time before the first result.
BatchProgress::BatchProgress(QIODevice* report) : m_report(report), m_terminal(::isatty(2) == 1) {
    m_clock.start();
}

void BatchProgress::finished(const batch::ItemResult& r, std::int64_t done) {
    m_done = done;
    if (m_report && m_reportOk) {
        const QByteArray bytes = BatchReportLine(r);
        // After one short write, no later line is written, and reportOk() reports the failure.
        m_reportOk = m_report->write(bytes) == bytes.size();
    }
    const bool failure =
        r.outcome != batch::Outcome::Written && r.outcome != batch::Outcome::Exists;
    // What was written with something to say (rows past the layout, pages past the limit,
    // amounts kept as text) is told as a warning, as for one file.
    const bool warning = r.outcome == batch::Outcome::Written && !r.message.isEmpty();
    if (failure || warning) {
        clearLine();
        // A message that already begins with "Aviso: " is printed as it is, so the prefix is not
        // doubled.
        const bool told = failure || r.message.startsWith(QLatin1String("Aviso: "));
        PrintError(told ? QStringLiteral("%1: %2").arg(r.input, r.message)
                        : QStringLiteral("%1: Aviso: %2").arg(r.input, r.message));
    }
    // Redraws are limited to one every 100 ms, except after a printed message, which must put the
    // status line back below it.
    if (m_terminal && (failure || warning || !m_lastDraw.isValid() || m_lastDraw.elapsed() >= 100))
        draw();
}

void BatchProgress::finish() {
    // The last draw shows the final counts, and the newline leaves the summary on a line of its
    // own.
    if (m_terminal && m_drawn) {
        draw();
        std::fputc('\n', stderr);
        m_drawn = false;
    }
}

void BatchProgress::clearLine() {
    // Carriage return plus erase-to-end-of-line removes the status line, so the message prints in
    // its place.
    if (m_terminal && m_drawn)
        std::fputs("\r\033[K", stderr);
}

void BatchProgress::draw() {
    const double seconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    const double rate = seconds > 0 ? static_cast<double>(m_done) / seconds : 0;
    QString line = QStringLiteral("Convirtiendo: %1").arg(m_done);
    if (m_total >= 0) {
        line += QStringLiteral("/%1 (%2 %)")
                    .arg(m_total)
                    .arg(m_total > 0 ? m_done * 100 / m_total : 100);
    }
    line += QStringLiteral(" · %1 por segundo").arg(qRound(rate));
    // Time left is the remaining count divided by the overall rate: 150 remaining at 30 per second
    // gives "5 s".
    if (m_total >= 0 && rate > 0 && m_done < m_total)
        line += QStringLiteral(" · faltan %1")
                    .arg(DurationText(static_cast<double>(m_total - m_done) / rate));
    std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    m_drawn = true;
    m_lastDraw.start();
}

void PrintBatchSummary(const batch::Summary& s, bool soloLeidas) {
    using batch::Outcome;
    // With soloLeidas the Written count is reported as files read.
    if (soloLeidas)
        PrintError(QStringLiteral("Leídas: %1 · no son facturas: %2 · ilegibles: %3")
                       .arg(s.count(Outcome::Written))
                       .arg(s.count(Outcome::NotInvoice))
                       .arg(s.count(Outcome::Unreadable)));
    else
        PrintError(QStringLiteral("Escritos: %1 · ya existían: %2 · no son facturas: %3 · "
                                  "ilegibles: %4 · no se pudieron escribir: %5")
                       .arg(s.count(Outcome::Written))
                       .arg(s.count(Outcome::Exists))
                       .arg(s.count(Outcome::NotInvoice))
                       .arg(s.count(Outcome::Unreadable))
                       .arg(s.count(Outcome::WriteFailed)));
    const double rate = s.seconds > 0 ? static_cast<double>(s.done) / s.seconds : 0;
    PrintError(QStringLiteral("%1 %2 en %3 (%4 por segundo)")
                   .arg(s.done)
                   .arg(s.done == 1 ? QStringLiteral("entrada") : QStringLiteral("entradas"))
                   .arg(s.seconds < 10 ? QStringLiteral("%1 s").arg(s.seconds, 0, 'f', 2)
                                       : DurationText(s.seconds))
                   .arg(qRound(rate)));
}

} // namespace velkaro
