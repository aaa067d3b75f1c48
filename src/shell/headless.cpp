#include "shell/headless.h"

#include "about/versiontext.h"
#include "batch/batch.h"
#include "cfdi/cfdireader.h"
#include "cfdi/comprobantejson.h"
#include "cfdi/facturajson.h"
#include "cfdi/invoicefile.h"
#include "compose/previewdocument.h"
#include "document/nativepath.h"
#include "export/outputfile.h"
#include "export/pageexport.h"
#include "shell/batchprogress.h"
#include "shell/cmdline.h"
#include "shell/console.h"
#include "shell/shellutils.h"
#include "verify/verificacion.h"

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

// Messages of the render pass, kept until it is known whether the layout file was read: a
// file that was not is told by one message of its own.
class DeferredMessages : public Messages {
public:
    void show(const QString& text, MsgIcon, const QString&) override { m_texts.push_back(text); }
    void print() const {
        for (const QString& text : m_texts)
            PrintError(text);
    }

private:
    std::vector<QString> m_texts;
};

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

int runBatch(CommandLine& request, const QString& programFolder) {
    request.options.programFolder = programFolder;
    request.options.verify = !request.report.isEmpty() || !request.options.jsonDir.isEmpty();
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

    BatchProgress observer(report ? &report->device() : nullptr);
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
    PrintBatchSummary(summary);
    int status = summary.allGood() ? ExitOk : 1;
    if (summary.stop == batch::Summary::Stop::Layout) {
        PrintError(summary.message);
        status = ExitBadLayout;
    } else if (summary.cancelled) {
        PrintError(QStringLiteral("Interrumpido: las entradas que faltaban no se convirtieron."));
        status = 130;
    }
    if (report && report->commit(observer.reportOk()) != OutputResult::Written) {
        PrintError(QStringLiteral("No se puede escribir el informe %1: %2")
                       .arg(request.report, report->reason()));
        if (status == ExitOk)
            status = ExitCannotWrite;
    }
    return status;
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

int RunHeadless(const QStringList& arguments, const QString& programFolder) {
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
        return runBatch(*request, programFolder);

    Factura factura;
    ClearFactura(factura);
    // The seal is checked on the bytes the invoice was read from.
    const bool verifies = request->verify || !request->json.isEmpty();
    QByteArray bytes;
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(
        request->input, factura, cfdi::PanelTexts::Skip, verifies ? &bytes : nullptr);
    switch (read.outcome) {
    // A refusal to read names the file, as the batch does.
    case cfdi::InvoiceOutcome::LoadFailed:
        PrintError(QStringLiteral("%1: %2: %3")
                       .arg(request->input, read.message,
                            cfdi::LoadFailureReason(request->input, read.parserError)));
        return ExitErrorLeyendo;
    case cfdi::InvoiceOutcome::TooLarge:
        PrintError(QStringLiteral("%1: %2").arg(request->input, read.message));
        return ExitErrorLeyendo;
    case cfdi::InvoiceOutcome::NotInvoice:
    case cfdi::InvoiceOutcome::NotStamped:
        PrintError(read.message);
        return ExitNoEsFactura;
    case cfdi::InvoiceOutcome::Read:
        break;
    }
    if (read.comprobante)
        for (const cfdi::ImporteIlegible& i : read.comprobante->ImportesIlegibles)
            PrintError(cfdi::MsgImporteIlegible(i));

    if (request->verify) {
        const verify::VerificacionSello v =
            verify::VerificarSello(bytes, verify::CarpetasCertificadosSat(programFolder));
        if (!WriteStandardOutput(verify::TextoVerificacion(v).toLocal8Bit()))
            return ExitCannotWrite;
        return v.resultado() == verify::Resultado::Valido ? ExitOk : ExitSelloInvalido;
    }

    if (!request->json.isEmpty()) {
        const verify::VerificacionSello v =
            verify::VerificarSello(bytes, verify::CarpetasCertificadosSat(programFolder));
        const JsonMembers checks = [&](JsonWriter& w) {
            w.key(u"Verificacion");
            verify::EscribirJson(w, v);
        };
        // A 3.3/4.0 model goes out as it is written: to a file or standard output its JSON is
        // never whole in memory.
        const auto writeJson = [&](QIODevice& d) {
            if (read.comprobante)
                return cfdi::ComprobanteToJson(*read.comprobante, d, checks);
            const QByteArray json = FacturaToJson(factura, checks);
            return d.write(json) == json.size();
        };
        if (request->json == u"-" ? !WriteStandardOutput(writeJson)
                                  : !writeOutput(request->json, request->input, writeJson))
            return ExitCannotWrite;
    }

    if (!request->pdf.isEmpty() || !request->png.isEmpty()) {
        DeferredMessages messages;
        Documento doc;
        const StandalonePage page = RenderInvoicePage(
            doc, factura, programFolder, messages, read.comprobante ? &*read.comprobante : nullptr);
        // A 3.2 page drawn without its layout would be blank or half placed: nothing is written.
        if (page.layout.failed()) {
            PrintError(page.layout.failureText());
            return ExitBadLayout;
        }
        messages.print();
        if (!request->pdf.isEmpty() &&
            !writeOutput(request->pdf, request->input, [&](QIODevice& d) {
                return WriteDocumentPdf(doc, d, DisplayPath(QFileInfo(request->input).fileName()));
            }))
            return ExitCannotWrite;
        if (!request->png.isEmpty()) {
            const qint64 pixels = PageImagePixels(request->dpi) * doc.pageCount();
            if (pixels > MaxImageExportPixels) {
                PrintError(MsgDemasiadosPixeles(doc.pageCount(), request->dpi, pixels));
                return ExitCannotWrite;
            }
            const QStringList paths = PageImagePaths(request->png, doc.pageCount());
            for (int i = 0; i < paths.size(); ++i)
                if (!writeOutput(paths[i], request->input, [&](QIODevice& d) {
                        const QImage image = RenderPageImage(doc.page(i), request->dpi);
                        return !image.isNull() && WritePng(image, d);
                    }))
                    return ExitCannotWrite;
        }
        if (page.ExcedeMaxProd)
            PrintError(OverflowMessage(factura.NumConceptos, page.MaxProd));
        // The pages written end where composing stopped; the last one says so too.
        if (!page.stopped.isEmpty())
            PrintError(QStringLiteral("Aviso: ") + page.stopped);
    }
    return ExitOk;
}

} // namespace velkaro
