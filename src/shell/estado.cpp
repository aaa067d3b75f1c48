#include "shell/estado.h"

#include "cfdi/invoicefile.h"
#include "document/nativepath.h"
#include "shell/console.h"
#include "shell/headless.h"

#include <QEventLoop>
#include <optional>
#include <vector>

namespace velkaro {

namespace {

// How a file's line weighs on the exit status: the highest rank wins.
int rango(int status) {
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

} // namespace

int RunEstado(const QStringList& files, consulta::OpcionesConsulta opciones) {
    if (opciones.direccion.isEmpty())
        opciones.direccion = QUrl(consulta::DireccionEstadoSat());
    struct Linea {
        QString texto; // empty while its answer is awaited
        int status = ExitOk;
    };
    std::vector<Linea> lineas(size_t(files.size()));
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
        if (expresion.isEmpty())
            l = {nombre + QStringLiteral(": ") + why, ExitNoEsFactura};
        else
            consulta.consultar(i, expresion);
    }
    // Lines go out in the order of the files, each as soon as those before it are there.
    size_t escritas = 0;
    bool fallaEscritura = false;
    const auto escribir = [&] {
        for (; escritas < lineas.size() && !lineas[escritas].texto.isEmpty(); ++escritas)
            fallaEscritura =
                !WriteStandardOutput((lineas[escritas].texto + u'\n').toUtf8()) || fallaEscritura;
    };
    QEventLoop loop;
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::respondida, &loop,
                     [&](qint64 id, const consulta::EstadoSat& e) {
                         Linea& l = lineas[size_t(id)];
                         l.texto = DisplayPath(files[id]) + QStringLiteral(": ") +
                                   consulta::TextoEstado(e);
                         l.status = !e.respondida() ? ExitEstadoSinConsulta
                                    : e.vigente()   ? ExitOk
                                                    : ExitEstadoNoVigente;
                         escribir();
                     });
    QObject::connect(&consulta, &consulta::ConsultaEstadoSat::terminada, &loop, &QEventLoop::quit);
    escribir();
    if (consulta.pendientes() > 0)
        loop.exec();
    escribir();
    int status = ExitOk;
    for (const Linea& l : lineas)
        if (rango(l.status) > rango(status))
            status = l.status;
    return fallaEscritura ? ExitCannotWrite : status;
}

} // namespace velkaro
