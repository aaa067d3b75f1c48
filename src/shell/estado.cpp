/*
 * Runs the network questions of the command line. RunEstado asks for the SAT status of each file,
 * RunEstadoLote does the same for a batch's QR expressions, and RunDescargarCertificados fetches
 * missing SAT stamp certificates. Each one reads its inputs and starts the questions on a client,
 * then runs a local QEventLoop until the client's terminada signal. In the two printing runs,
 * answers fill lines reserved in input order in LineasEnOrden, which prints them as soon as the
 * lines before them are ready. LineasEnOrden also turns the worst line into the exit status
 * through rango.
 */
#include "shell/estado.h"

#include "cfdi/invoicefile.h"
#include "consulta/certificadosat.h"
#include "document/nativepath.h"
#include "shell/console.h"
#include "shell/headless.h"
#include "verify/autoridades.h"

#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace velkaro {

namespace {

// How a file's line weighs on the exit status: the highest rank wins.
int rango(int status) {
    // For example, an unreadable file (rank 1) and a cancelled invoice (rank 4) give
    // ExitEstadoNoVigente. Any status not listed ranks 0, like ExitOk.
    switch (status) {
    case ExitEstadoNoVigente:
        return 4;
    case ExitEstadoSinConsulta:
        return 3;
    case ExitNoEsFactura:
        return 2;
    case ExitErrorLeyendo:
        return 1;
    default:
        return 0;
    }
}

// One line per file or certificate, in order; a line's text is empty while its answer is
// awaited. Lines go out in their order, each as soon as those before it are there.
struct Linea {
    QString texto;
    int status = ExitOk;
};
class LineasEnOrden {
public:
    std::vector<Linea> lineas;

    void escribir() {
        for (; m_escritas < lineas.size() && !lineas[m_escritas].texto.isEmpty(); ++m_escritas)
            m_fallaEscritura = !WriteStandardOutput((lineas[m_escritas].texto + u'\n').toUtf8()) ||
                               m_fallaEscritura;
    }
    // The exit status the lines give: the highest ranked, or ExitCannotWrite when one could not
    // be written.
    int status() const {
        int status = ExitOk;
        for (const Linea& l : lineas)
            if (rango(l.status) > rango(status))
                status = l.status;
        // A failed write overrides every line's status.
        return m_fallaEscritura ? ExitCannotWrite : status;
    }

private:
    size_t m_escritas = 0;
    bool m_fallaEscritura = false;
};

} // namespace

// Line i belongs to files[i], and the id given to consultar is that same index, which is how each
// answer finds its line.
int RunEstado(const QStringList& files, consulta::OpcionesConsulta opciones) {
    // An empty address falls back to DireccionEstadoSat.
    if (opciones.direccion.isEmpty())
        opciones.direccion = QUrl(consulta::DireccionEstadoSat());
    LineasEnOrden salida;
    std::vector<Linea>& lineas = salida.lineas;
    lineas.resize(size_t(files.size()));
    consulta::ConsultaEstadoSat consulta(opciones);
    for (qsizetype i = 0; i < files.size(); ++i) {
        Linea& l = lineas[size_t(i)];
        const QString nombre = DisplayPath(files[i]);
        const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(files[i], cfdi::PanelTexts::Skip);
        if (read.outcome == cfdi::InvoiceOutcome::LoadFailed) {
            l = {nombre + QStringLiteral(": ") +
                     cfdi::LoadFailureReason(files[i], read.parserError),
                 ExitErrorLeyendo};
            continue;
        }
        if (!read.invoice) {
            l = {nombre + QStringLiteral(": ") + read.message, ExitNoEsFactura};
            continue;
        }
        QString why;
        const QString expresion = consulta::ExpresionImpresa(*read.invoice, why);
        // Files that cannot be asked about get their text now; the others keep an empty text until
        // their answer arrives.
        if (expresion.isEmpty())
            l = {nombre + QStringLiteral(": ") + why, ExitNoEsFactura};
        else
            consulta.consultar(i, expresion);
    }
    QEventLoop loop;
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::respondida, &loop,
                     [&](qint64 id, const consulta::EstadoSat& e) {
                         Linea& l = lineas[size_t(id)];
                         l.texto = DisplayPath(files[id]) + QStringLiteral(": ") +
                                   consulta::TextoEstado(e);
                         // No answer gives ExitEstadoSinConsulta; an answer that is not "vigente"
                         // gives ExitEstadoNoVigente.
                         l.status = !e.respondida() ? ExitEstadoSinConsulta
                                    : e.vigente()   ? ExitOk
                                                    : ExitEstadoNoVigente;
                         salida.escribir();
                     });
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::terminada, &loop, &QEventLoop::quit);
    // Lines already filled at the head, such as read errors, are printed before any waiting.
    salida.escribir();
    // The loop runs only while questions are pending; with none, every line is already filled.
    if (consulta.pendientes() > 0)
        loop.exec();
    salida.escribir();
    return salida.status();
}

// Returns one status per expression. Empty expressions, and those still unanswered on cancel, keep
// NoDisponible. For [A, "", A], A is asked once as id 0, documentos[A] is {0, 2}, and index 1
// stays NoDisponible.
std::vector<consulta::EstadoSat> RunEstadoLote(const QStringList& expresiones,
                                               const std::atomic<bool>& cancel,
                                               consulta::OpcionesConsulta opciones) {
    if (opciones.direccion.isEmpty())
        opciones.direccion = QUrl(consulta::DireccionEstadoSat());
    std::vector<consulta::EstadoSat> estados(std::size_t(expresiones.size()));
    for (consulta::EstadoSat& e : estados)
        e.fallo = consulta::Fallo::NoDisponible;
    // Each expression once; its answer goes to every document that has it.
    QHash<QString, std::vector<qsizetype>> documentos;
    consulta::ConsultaEstadoSat consulta(opciones);
    for (qsizetype i = 0; i < expresiones.size(); ++i) {
        if (expresiones[i].isEmpty())
            continue;
        std::vector<qsizetype>& mismos = documentos[expresiones[i]];
        if (mismos.empty())
            consulta.consultar(i, expresiones[i]);
        mismos.push_back(i);
    }
    // With no question started, the result returns at once without a loop.
    const qsizetype preguntas = consulta.pendientes();
    if (preguntas == 0)
        return estados;
    // Progress is shown only when standard error is a terminal; "\r\033[K" rewrites the same line
    // each time.
    const bool terminal = ::isatty(2) == 1;
    qsizetype respondidas = 0;
    const auto avance = [&] {
        if (terminal)
            std::fprintf(stderr, "\r\033[KConsultando el estado en el SAT: %lld de %lld…",
                         static_cast<long long>(respondidas), static_cast<long long>(preguntas));
    };
    QEventLoop loop;
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::respondida, &loop,
                     [&](qint64 id, const consulta::EstadoSat& e) {
                         for (qsizetype i : documentos.value(expresiones[id]))
                             estados[std::size_t(i)] = e;
                         ++respondidas;
                         avance();
                     });
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::terminada, &loop, &QEventLoop::quit);
    QTimer vigia;
    // The cancel flag is polled every 100 ms. Quitting leaves the unanswered entries as
    // NoDisponible.
    QObject::connect(&vigia, &QTimer::timeout, &loop, [&] {
        if (cancel.load())
            loop.quit();
    });
    vigia.start(100);
    avance();
    loop.exec();
    if (terminal)
        std::fputs("\r\033[K", stderr);
    return estados;
}

namespace {

// The number of the SAT certificate of an invoice's stamp; empty without a stamp.
QString numeroCertificadoSat(const cfdi::Invoice& invoice) {
    // A Factura counts only when it has a UUID. The other kinds take the number from their timbre,
    // or give empty without one.
    return std::visit(cfdi::Overloaded{
                          [](const Factura& f) {
                              return f.Uuid.isEmpty() ? QString() : f.NoCertificadoSat;
                          },
                          [](const auto& c) {
                              const cfdi::TimbreFiscalDigital* t = c.timbre();
                              return t ? t->NoCertificadoSAT : QString();
                          },
                      },
                      invoice)
        .trimmed();
}

} // namespace

// Lines are appended in file order: one per file that fails, and one per distinct certificate
// number. A number's line index is kept in lineaDe so that its download can fill it.
int RunDescargarCertificados(const QStringList& files, const QString& programFolder,
                             consulta::OpcionesConsulta opciones) {
    if (opciones.direccion.isEmpty())
        opciones.direccion = QUrl(consulta::DireccionCertificadosSat());
    const QStringList carpetas = verify::CarpetasCertificadosSat(programFolder);
    const auto sat = verify::CertificadosSatDe(carpetas);
    LineasEnOrden salida;
    std::vector<Linea>& lineas = salida.lineas;
    QHash<QString, size_t> lineaDe; // a number's line
    consulta::DescargaCertificadosSat descarga(opciones, carpetas);
    for (const QString& file : files) {
        const QString nombre = DisplayPath(file);
        const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(file, cfdi::PanelTexts::Skip);
        if (read.outcome == cfdi::InvoiceOutcome::LoadFailed) {
            lineas.push_back(
                {nombre + QStringLiteral(": ") + cfdi::LoadFailureReason(file, read.parserError),
                 ExitErrorLeyendo});
            continue;
        }
        if (!read.invoice) {
            lineas.push_back({nombre + QStringLiteral(": ") + read.message, ExitNoEsFactura});
            continue;
        }
        const QString numero = numeroCertificadoSat(*read.invoice);
        if (numero.isEmpty()) {
            lineas.push_back({nombre + QStringLiteral(": sin timbre fiscal: no trae el número del "
                                                      "certificado del SAT"),
                              ExitNoEsFactura});
            continue;
        }
        // A number already seen in an earlier file adds no line and no second download.
        if (lineaDe.contains(numero))
            continue;
        lineaDe.insert(numero, lineas.size());
        // A certificate already found in the SAT certificate folders is not downloaded.
        if (sat->sello(numero)) {
            lineas.push_back({numero + QStringLiteral(": ya se tiene"), ExitOk});
            continue;
        }
        // An empty placeholder keeps this number's place in the order until the download answers.
        lineas.push_back({});
        descarga.descargar(numero);
    }
    QEventLoop loop;
    QObject::connect(&descarga, &consulta::DescargaCertificadosSat::descargado, &loop,
                     [&](const consulta::Descarga& d) {
                         Linea& l = lineas[lineaDe.value(d.numero)];
                         l.texto = d.numero + QStringLiteral(": ") + consulta::TextoDescarga(d);
                         // A saved certificate gives ExitOk, an invalid number gives
                         // ExitNoEsFactura, and any other failure gives ExitEstadoSinConsulta.
                         l.status = d.guardado() ? ExitOk
                                    : d.fallo == consulta::FalloDescarga::NumeroNoValido
                                        ? ExitNoEsFactura
                                        : ExitEstadoSinConsulta;
                         salida.escribir();
                     });
    QObject::connect(&descarga, &consulta::DescargaCertificadosSat::terminada, &loop,
                     &QEventLoop::quit);
    salida.escribir();
    if (descarga.pendientes() > 0)
        loop.exec();
    salida.escribir();
    return salida.status();
}

} // namespace velkaro
