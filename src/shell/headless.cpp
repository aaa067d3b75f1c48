#include "shell/headless.h"

#include "about/versiontext.h"
#include "batch/batch.h"
#include "batch/conversion.h"
#include "batch/libro.h"
#include "document/nativepath.h"
#include "export/outputfile.h"
#include "export/pageexport.h"
#include "shell/batchprogress.h"
#include "shell/cmdline.h"
#include "shell/console.h"
#include "shell/shellutils.h"
#include "verify/verificacion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velkaro {

namespace {

// Writes an output under the rules of WriteOutputFile; says why when it cannot.
bool writeOutput(const QString& path, const QString& input, const OutputWriter& write) {
    QString reason;
    if (WriteOutputFile(path, input, write, reason) == OutputResult::Written)
        return true;
    PrintError(QStringLiteral("No se puede escribir %1: %2").arg(path, reason));
    return false;
}

// Set by Ctrl+C (or a termination request) during a batch: the batch stops cleanly.
std::atomic<bool> batchInterrupted{false};

extern "C" void interruptBatch(int) {
    batchInterrupted.store(true);
}

// Stops the batch on Ctrl+C or a termination request while it runs; the handlers the
// program had come back after it.
class InterruptGuard {
public:
    InterruptGuard() {
        batchInterrupted.store(false);
        struct sigaction action {};
        action.sa_handler = interruptBatch;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// The path with its links and "." and ".." steps resolved, as bytes; empty when it cannot be.
QByteArray realPath(const QByteArray& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// True when the batch over inputs reads the file at path: one of the inputs itself, or an
// invoice (*.xml) of a folder among them (at any depth with recursive). Paths are compared as
// their bytes, which need not be UTF-8.
bool readByRun(const QString& path, const QStringList& inputs, bool recursive) {
    struct stat st {};
    const QByteArray file = EncodePath(path);
    if (::stat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QByteArray canonical = realPath(file);
    if (canonical.isEmpty())
        return false;
    const bool xml =
        QFileInfo(path).fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    const qsizetype slash = canonical.lastIndexOf('/');
    const QByteArray parent = slash > 0 ? canonical.left(slash) : QByteArray("/");
    for (const QString& input : inputs) {
        const QByteArray in = EncodePath(input);
        if (::stat(in.constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode) && realPath(in) == canonical)
            return true;
        if (!S_ISDIR(st.st_mode) || !xml)
            continue;
        const QByteArray folder = realPath(in);
        if (!folder.isEmpty() &&
            (parent == folder || (recursive && parent.startsWith(folder + '/'))))
            return true;
    }
    return false;
}

// True for a character device (a terminal, /dev/null): written into, never "already there".
bool isDevice(const QString& path) {
    struct stat st {};
    return ::stat(EncodePath(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Why the spreadsheet's file at path cannot be written by this run, before it starts (so that
// a long run does not end without it); empty when it can be.
QString whyNotSpreadsheet(const QString& path, const CommandLine& request) {
    if (readByRun(path, request.inputs, request.options.recursive))
        return QStringLiteral("es uno de los archivos de entrada");
    const QFileInfo info(path);
    if (!request.options.force && !isDevice(path) && (info.exists() || info.isSymLink()))
        return QStringLiteral("ya existe (use --force para reemplazarlo)");
    return {};
}

// Gathers the summary of every input for the spreadsheet, as the progress goes. When the SAT's
// status is asked after the reading, the report's lines wait for it here (each with its row).
class SpreadsheetProgress : public BatchProgress {
public:
    SpreadsheetProgress(QIODevice* report, bool retenerInforme)
        : BatchProgress(retenerInforme ? nullptr : report), m_retener(retenerInforme) {}
    void finished(const batch::ItemResult& r, std::int64_t done) override {
        BatchProgress::finished(r, done);
        if (m_retener)
            lineas.push_back({BatchReportLine(r), r.resumen ? libro.filas() : -1});
        libro.agregar(r.resumen);
    }
    batch::LibroResumen libro;
    struct Linea {
        QByteArray texto;
        qsizetype fila; // its row in libro
    };
    std::vector<Linea> lineas;

private:
    bool m_retener;
};

// The SAT's answers in the rows of the spreadsheet; the line that counts them. Returns the
// exit status they give: ExitOk when every one asked is vigente, ExitEstadoNoVigente when one
// is cancelled or unknown to the SAT, else ExitEstadoSinConsulta when one could not be asked.
int ponerEstados(batch::LibroResumen& libro, const std::vector<consulta::EstadoSat>& estados) {
    qsizetype vigentes = 0, noVigentes = 0, fallidas = 0, sinConsulta = 0;
    QString fallo;
    for (qsizetype i = 0; i < libro.filas(); ++i) {
        if (batch::EsError(libro.fila(i)))
            continue;
        if (libro.fila(i).expresion.isEmpty()) {
            ++sinConsulta;
            continue;
        }
        const consulta::EstadoSat& e = estados[std::size_t(i)];
        vigentes += e.vigente();
        noVigentes += e.canceladaONoEncontrada();
        if (!e.respondida()) {
            ++fallidas;
            fallo = consulta::TextoFallo(e.fallo);
        }
        libro.ponerEstadoSat(i, e);
    }
    QString line = QStringLiteral("Estado en el SAT: %1 vigentes · %2 cancelados o no encontrados")
                       .arg(vigentes)
                       .arg(noVigentes);
    if (fallidas > 0)
        line += QStringLiteral(" · %1 sin consultar (%2)").arg(fallidas).arg(fallo);
    if (sinConsulta > 0)
        line += QStringLiteral(" · %1 sin nada que consultar (Retenciones o sin timbre)")
                    .arg(sinConsulta);
    PrintError(line);
    return noVigentes > 0 ? ExitEstadoNoVigente : fallidas > 0 ? ExitEstadoSinConsulta : ExitOk;
}

// The spreadsheet's line of the summary: documents, errors, and the totals per currency.
void printSpreadsheetSummary(const batch::LibroResumen& libro) {
    const std::vector<const batch::FilaResumen*> filas = libro.filasComprobantes();
    qsizetype borradores = 0;
    for (const batch::FilaResumen* f : filas)
        borradores += f->estado == batch::EstadoFila::Borrador ? 1 : 0;
    QString line = QStringLiteral("Resumen: %1 %2")
                       .arg(libro.documentos())
                       .arg(libro.documentos() == 1 ? QStringLiteral("documento")
                                                    : QStringLiteral("documentos"));
    if (borradores > 0)
        line += QStringLiteral(" (%1 sin timbrar, que no se suman)").arg(borradores);
    line += QStringLiteral(" · %1 %2")
                .arg(libro.errores())
                .arg(libro.errores() == 1 ? QStringLiteral("error") : QStringLiteral("errores"));
    for (const auto& [moneda, t] : batch::SumarPorMoneda(filas)) {
        line +=
            QStringLiteral(" · %1: total %2 (%3 %4)")
                .arg(moneda.isEmpty() ? QStringLiteral("sin moneda") : moneda, t.total.toString())
                .arg(t.documentos)
                .arg(t.documentos == 1 ? QStringLiteral("documento")
                                       : QStringLiteral("documentos"));
        if (t.sinTotal > 0 || !t.exacto)
            line += QStringLiteral(", incompleto");
    }
    PrintError(line);
}

// The look of --estilo FILE (the pages' own when none is given); a file that cannot be read
// is said, and the pages keep their own look.
Estilo readEstiloOption(const QString& file) {
    if (file.isEmpty())
        return {};
    QString why;
    const auto estilo = ReadEstiloFile(file, &why);
    if (!estilo) {
        PrintError(why + QStringLiteral(" Se usa el estilo de siempre."));
        return {};
    }
    return *estilo;
}

int runBatch(CommandLine& request, const QString& programFolder, EntradaModuloEstado moduloEstado) {
    request.options.programFolder = programFolder;
    // What the look goes without is told once for the whole batch.
    request.options.estilo = readEstiloOption(request.estilo);
    for (const QString& warning : CheckEstilo(request.options.estilo))
        PrintError(warning);
    // The SAT's status is asked once the documents are read; without the module that asks it,
    // nothing is read.
    EstadoLoteRunner estadoLote = nullptr;
    if (request.estado) {
        estadoLote = reinterpret_cast<EstadoLoteRunner>(
            moduloEstado ? moduloEstado(VELKARO_ESTADO_LOTE_ENTRY) : nullptr);
        if (!estadoLote) {
            PrintError(QStringLiteral("velkaro-xml: la consulta del estado en el SAT no está "
                                      "disponible. Reinstale el programa."));
            return ExitEstadoSinConsulta;
        }
    }
    // The spreadsheet's Sello column tells each seal's check.
    request.options.verify =
        !request.report.isEmpty() || !request.options.jsonDir.isEmpty() || request.options.resumir;
    // The spreadsheet is written at the end: a file it cannot replace is said now.
    {
        QStringList targets;
        if (!request.xlsx.isEmpty())
            targets << request.xlsx;
        if (!request.csv.isEmpty())
            for (const QString& name : batch::LibroResumen::archivosCsv())
                targets << QDir(request.csv).filePath(name);
        for (const QString& target : targets) {
            const QString why = whyNotSpreadsheet(target, request);
            if (!why.isEmpty()) {
                PrintError(QStringLiteral("No se puede escribir %1: %2")
                               .arg(QDir::toNativeSeparators(target), why));
                return ExitCannotWrite;
            }
        }
    }
    request.options.satFolders = verify::CarpetasCertificadosSat(programFolder);
    // The report is written as the batch goes, into a file that takes its name at the end.
    std::unique_ptr<OutputFile> report;
    if (!request.report.isEmpty()) {
        report = std::make_unique<OutputFile>();
        const QString why = readByRun(request.report, request.inputs, request.options.recursive)
                                ? QStringLiteral("es uno de los archivos de entrada")
                                : QString();
        if (!why.isEmpty() || report->open(request.report, request.inputs, Existing::Replace) !=
                                  OutputResult::Written) {
            PrintError(QStringLiteral("No se puede escribir el informe %1: %2")
                           .arg(request.report, why.isEmpty() ? report->reason() : why));
            return ExitCannotWrite;
        }
    }
    QFile list;
    if (request.inputs.contains(QStringLiteral("-")) &&
        !list.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        PrintError(QStringLiteral("No se puede leer la entrada estándar"));
        return ExitUsage;
    }

    SpreadsheetProgress observer(report ? &report->device() : nullptr,
                                 request.estado && report != nullptr);
    batch::Summary summary;
    {
        InterruptGuard guard;
        summary = batch::Run(request.options, request.inputs, observer, batchInterrupted,
                             list.isOpen() ? &list : nullptr);
    }
    observer.finish();
    if (summary.stop == batch::Summary::Stop::OutputFolder) {
        PrintError(summary.message);
        return ExitCannotWrite;
    }
    const batch::Options& o = request.options;
    PrintBatchSummary(summary, o.pdfDir.isEmpty() && o.pngDir.isEmpty() && o.jsonDir.isEmpty());
    int status = summary.allGood() ? ExitOk : 1;
    if (summary.stop == batch::Summary::Stop::Layout) {
        PrintError(summary.message);
        status = ExitBadLayout;
    } else if (summary.cancelled) {
        PrintError(QStringLiteral("Interrumpido: las entradas que faltaban no se convirtieron."));
        status = 130;
    }
    int estadoStatus = ExitOk;
    if (estadoLote && !summary.cancelled && summary.stop == batch::Summary::Stop::None) {
        QStringList expresiones;
        for (qsizetype i = 0; i < observer.libro.filas(); ++i)
            expresiones << (batch::EsError(observer.libro.fila(i))
                                ? QString()
                                : observer.libro.fila(i).expresion);
        std::vector<consulta::EstadoSat> estados;
        {
            InterruptGuard guard;
            estadoLote(&expresiones, &estados, &batchInterrupted);
        }
        if (batchInterrupted.load()) {
            PrintError(QStringLiteral("Interrumpido: el estado en el SAT no se terminó de "
                                      "consultar."));
            summary.cancelled = true;
            status = 130;
        } else {
            estadoStatus = ponerEstados(observer.libro, estados);
        }
    }
    if (request.options.resumir && (!request.xlsx.isEmpty() || !request.csv.isEmpty())) {
        if (summary.cancelled || summary.stop != batch::Summary::Stop::None) {
            // Half a set of documents would give wrong totals: nothing is written.
            PrintError(QStringLiteral("El resumen no se escribió: la lectura no terminó."));
        } else {
            printSpreadsheetSummary(observer.libro);
            const bool replace = request.options.force;
            QString error;
            if (!request.xlsx.isEmpty() &&
                !observer.libro.escribirXlsx(request.xlsx, replace || isDevice(request.xlsx), error,
                                             request.inputs)) {
                PrintError(QStringLiteral("No se puede escribir el libro %1: %2")
                               .arg(QDir::toNativeSeparators(request.xlsx), error));
                status = ExitCannotWrite;
            }
            if (!request.csv.isEmpty() &&
                !observer.libro.escribirCsv(request.csv, replace, error, request.inputs)) {
                PrintError(QStringLiteral("No se pueden escribir los CSV en %1: %2")
                               .arg(QDir::toNativeSeparators(request.csv), error));
                status = ExitCannotWrite;
            }
        }
    }
    // The report's lines that waited for the SAT's answers.
    bool reportOk = observer.reportOk();
    for (const SpreadsheetProgress::Linea& l : observer.lineas) {
        const QByteArray bytes =
            l.fila >= 0 && !summary.cancelled
                ? BatchReportLineConEstado(l.texto, observer.libro.fila(l.fila))
                : l.texto;
        reportOk = reportOk && report && report->device().write(bytes) == bytes.size();
    }
    if (report && report->commit(reportOk) != OutputResult::Written) {
        PrintError(QStringLiteral("No se puede escribir el informe %1: %2")
                       .arg(request.report, report->reason()));
        if (status == ExitOk)
            status = ExitCannotWrite;
    }
    return status == ExitOk ? estadoStatus : status;
}

} // namespace

bool IsHeadlessRequest(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(QLatin1String("--")) || arguments[i] == u"-h")
            return true;
    return false;
}

bool HeadlessNeedsGui(const QStringList& arguments) {
    for (const char* option : {"--pdf", "--png", "--pdf-dir", "--png-dir"})
        if (arguments.contains(QLatin1String(option)))
            return true;
    return false;
}

int RunHeadless(const QStringList& arguments, const QString& programFolder,
                EntradaModuloEstado moduloEstado) {
    // A reader of standard output that goes away makes the next write fail (and the program
    // say so, with its exit status) instead of ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // A file past the user's size limit (ulimit -f) is a failed write with its reason, not the
    // end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QString error;
    auto request = ParseCommandLine(arguments, error);
    if (!request) {
        PrintError(QStringLiteral("velkaro-xml: ") + error);
        std::fputs("Use --help para ver las opciones.\n", stderr);
        return ExitUsage;
    }
    if (request->help)
        return WriteStandardOutput(CommandLineHelp) ? ExitOk : ExitCannotWrite;
    if (request->version)
        return WriteStandardOutput("Velkaro XML " + ProgramVersionText().toLocal8Bit() + '\n')
                   ? ExitOk
                   : ExitCannotWrite;
    if (request->batch)
        return runBatch(*request, programFolder, moduloEstado);
    if (request->estado) {
        const auto estado = reinterpret_cast<EstadoRunner>(
            moduloEstado ? moduloEstado(VELKARO_ESTADO_ENTRY) : nullptr);
        if (!estado) {
            PrintError(QStringLiteral("velkaro-xml: la consulta del estado en el SAT no está "
                                      "disponible (falta el módulo %1). Reinstale el programa.")
                           .arg(QLatin1String(VELKARO_ESTADO_MODULE)));
            return ExitEstadoSinConsulta;
        }
        return estado(&request->inputs);
    }
    if (request->descargarCertificados) {
        const auto descarga = reinterpret_cast<DescargaRunner>(
            moduloEstado ? moduloEstado(VELKARO_DESCARGA_ENTRY) : nullptr);
        if (!descarga) {
            PrintError(QStringLiteral("velkaro-xml: la descarga de certificados del SAT no está "
                                      "disponible (falta el módulo %1). Reinstale el programa.")
                           .arg(QLatin1String(VELKARO_ESTADO_MODULE)));
            return ExitEstadoSinConsulta;
        }
        return descarga(&request->inputs, &programFolder);
    }

    batch::ConversionRequest conversion;
    conversion.programFolder = programFolder;
    conversion.satFolders = verify::CarpetasCertificadosSat(programFolder);
    // The seal is checked on the bytes the invoice was read from; the JSON carries it.
    conversion.verify = request->verify || !request->json.isEmpty();
    if (!request->verify) {
        // --verify asks for the checks alone.
        conversion.json = request->json;
        conversion.pdf = request->pdf;
        conversion.png = request->png;
    }
    conversion.dpi = request->dpi;
    conversion.estilo = readEstiloOption(request->estilo);
    conversion.title = DisplayPath(QFileInfo(request->input).fileName());
    conversion.pixelAdvice = AdviceLowerDpiOrPdf;
    conversion.notice = [](const QString& notice) { PrintError(notice); };
    conversion.stopAtFirstFailure = true;
    // Each output is written at once under the rules of WriteOutputFile, or standard output.
    bool failedOutput = false;
    // Only the JSON goes to standard output for "-": a PDF or PNG named "-" is a file.
    const batch::OutputSink output = [&](const QString& path, int set, const OutputWriter& write) {
        const bool written = set == batch::JsonSet && path == u"-"
                                 ? WriteStandardOutput(write)
                                 : writeOutput(path, request->input, write);
        failedOutput = failedOutput || !written;
        return written;
    };
    const batch::Conversion c =
        batch::ConvertInvoice(batch::InvoiceSource{request->input}, conversion, output);
    switch (c.status) {
    // A refusal to read names the file, as the batch does.
    case batch::Conversion::Status::Unreadable:
        PrintError(QStringLiteral("%1: %2").arg(request->input, c.message));
        return ExitErrorLeyendo;
    case batch::Conversion::Status::NotInvoice:
        PrintError(c.message);
        return ExitNoEsFactura;
    case batch::Conversion::Status::NoLayout:
        PrintError(c.message);
        return ExitBadLayout;
    case batch::Conversion::Status::Converted:
        break;
    }
    // A draft is written, and said to be one.
    if (!c.draft.isEmpty())
        PrintError(QStringLiteral("Aviso: %1: %2").arg(request->input, c.draft));
    if (request->verify) {
        if (!WriteStandardOutput(verify::TextoVerificacion(*c.verificacion).toLocal8Bit()))
            return ExitCannotWrite;
        return c.verificacion->resultado() == verify::Resultado::Valido ? ExitOk
                                                                        : ExitSelloInvalido;
    }
    for (const QString& message : c.messages)
        PrintError(message);
    if (c.failed || failedOutput)
        return ExitCannotWrite;
    if (!c.overflow.isEmpty())
        PrintError(c.overflow);
    // The pages written end where composing stopped; the last one says so too.
    if (!c.stopped.isEmpty())
        PrintError(QStringLiteral("Aviso: ") + c.stopped);
    return ExitOk;
}

} // namespace velkaro
