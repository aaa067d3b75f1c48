#include "headless.h"

#include "batch.h"
#include "cfdireader.h"
#include "comprobantejson.h"
#include "facturajson.h"
#include "invoicefile.h"
#include "nativepath.h"
#include "outputfile.h"
#include "pageexport.h"
#include "previewdocument.h"
#include "shellutils.h"
#include "verificacion.h"
#include "versiontext.h"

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

const char* const Help =
    "Uso: velkaro-xml [ARCHIVO.xml]\n"
    "     velkaro-xml --pdf SALIDA.pdf ARCHIVO.xml\n"
    "     velkaro-xml --png SALIDA.png [--dpi N] ARCHIVO.xml\n"
    "     velkaro-xml --json SALIDA.json ARCHIVO.xml\n"
    "     velkaro-xml --verify ARCHIVO.xml\n"
    "     velkaro-xml --pdf-dir CARPETA [--png-dir CARPETA] [--json-dir CARPETA] [-j N]\n"
    "                 [--recursive] [--force] [--report INFORME.jsonl] [--shard K/N]\n"
    "                 ENTRADA...\n"
    "\n"
    "Sin opciones abre la ventana de Velkaro XML (con la factura ARCHIVO.xml, si se da).\n"
    "\n"
    "Opciones (no abren ninguna ventana):\n"
    "  --pdf SALIDA.pdf   escribe la Representación Impresa en PDF (carta, texto vectorial),\n"
    "                     una hoja por página\n"
    "  --png SALIDA.png   escribe la página como imagen PNG; si hay varias, una imagen por\n"
    "                     página: SALIDA-1.png, SALIDA-2.png, ...\n"
    "  --dpi N            resolución de la imagen PNG, de 10 a 800 (150 si no se indica)\n"
    "  --json SALIDA.json escribe los datos de la factura en JSON ('-' para la salida estándar),\n"
    "                     con la verificación de su sello (\"Verificacion\")\n"
    "  --verify ARCHIVO   comprueba sin conexión el sello digital del emisor contra el contenido,\n"
    "                     su certificado (número, RFC y vigencia en la fecha de la factura) y el\n"
    "                     sello del SAT del timbre si su certificado NÚMERO.cer está en\n"
    "                     ~/.local/share/velkaro-xml/sat/ o en la carpeta sat/ de los archivos\n"
    "                     del programa; escribe cada comprobación\n"
    "\n"
    "Conversión por lotes (muchas facturas en un solo proceso):\n"
    "  --pdf-dir CARPETA  escribe el PDF de cada factura en CARPETA: factura.xml da\n"
    "                     factura.pdf, en la misma subcarpeta que tenía la factura\n"
    "  --png-dir CARPETA  lo mismo con las imágenes PNG (a la resolución de --dpi)\n"
    "  --json-dir CARPETA lo mismo con los datos en JSON\n"
    "  ENTRADA            un archivo XML; una carpeta (sus archivos *.xml); un archivo .zip\n"
    "                     (sus archivos *.xml, leídos sin extraerlos); '-' para leer de la\n"
    "                     entrada estándar una lista de rutas, una por línea\n"
    "  -j N, --jobs N     facturas a la vez (uno por núcleo si no se indica)\n"
    "  -r, --recursive    incluye las subcarpetas de cada carpeta\n"
    "  --force            reemplaza las salidas que ya existan (si no, se dejan y se cuentan)\n"
    "  --report ARCHIVO   escribe una línea JSON por entrada: archivo, resultado, salidas,\n"
    "                     mensaje, UUID y la verificación del sello\n"
    "  --shard K/N        convierte sólo la parte K de N partes iguales de las entradas\n"
    "\n"
    "  --help             muestra esta ayuda\n"
    "  --version          muestra la versión\n"
    "\n"
    "Una salida que ya existe y es un dispositivo (como /dev/null) se escribe tal cual; si es\n"
    "una carpeta, una tubería con nombre (FIFO) u otra cosa que no sea un archivo, no se toca.\n"
    "\n"
    "Estado de salida: 0 escrito, 2 error leyendo archivo, 3 no es una factura electrónica\n"
    "timbrada, 4 no se pudo escribir la salida, 5 no se pudo leer el archivo de formato\n"
    "(VelkaroXML.vkp, junto al programa o en ../share/velkaro-xml) que necesita la página\n"
    "de una factura 3.2, 6 (--verify) alguna comprobación falló o el sello del emisor no se\n"
    "pudo comprobar, 64 uso incorrecto. Por lotes: 0 todo escrito (o ya existía), 1 alguna\n"
    "entrada no se convirtió (las demás sí), 4 no se puede escribir en la carpeta de salida,\n"
    "5 falta el archivo de formato, 130 interrumpido con Ctrl+C (sin dejar archivos a medias).\n";

constexpr int DefaultDpi = 150;
constexpr int MinDpi = 10;
// A page image at 800 dots per inch is 56 million pixels (225 MB in memory); larger ones would
// take more memory than a desktop should give one export.
constexpr int MaxDpi = 800;

// Paths in the text are shown in their display form: a file name that is not UTF-8 prints its
// odd bytes as "\xNN", so what reaches the terminal is always valid UTF-8.
void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", DisplayPath(text).toLocal8Bit().constData());
}

// Messages of the render pass, kept until it is known whether the layout file was read: a
// file that was not is told by one message of its own.
class DeferredMessages : public Messages {
public:
    void show(const QString& text, MsgIcon, const QString&) override { m_texts.push_back(text); }
    void print() const {
        for (const QString& text : m_texts)
            printError(text);
    }

private:
    std::vector<QString> m_texts;
};

struct Request {
    QString pdf, png, json, input;
    bool verify = false; // --verify: the checks of the input's seal, printed
    int dpi = DefaultDpi;
    bool help = false, version = false;
    // A batch: its options, its inputs, and the report file.
    bool batch = false;
    batch::Options options;
    QStringList inputs;
    QString report;
};

bool isExportOption(const QString& a) {
    return a == u"--pdf" || a == u"--png" || a == u"--json" || a == u"--dpi";
}

bool isBatchOption(const QString& a) {
    return a == u"--pdf-dir" || a == u"--png-dir" || a == u"--json-dir" || a == u"--jobs" ||
           a == u"-j" || a == u"--report" || a == u"--shard";
}

// Reads the value of a batch option into r; false with error set when it is not valid.
bool setBatchOption(Request& r, const QString& option, const QString& value, QString& error) {
    r.batch = true;
    QString* folder = option == u"--pdf-dir"    ? &r.options.pdfDir
                      : option == u"--png-dir"  ? &r.options.pngDir
                      : option == u"--json-dir" ? &r.options.jsonDir
                      : option == u"--report"   ? &r.report
                                                : nullptr;
    if (folder) {
        if (!folder->isEmpty()) {
            error = QStringLiteral("%1 se indicó dos veces").arg(option);
            return false;
        }
        if (value.isEmpty()) {
            error = QStringLiteral("%1 necesita una ruta").arg(option);
            return false;
        }
        *folder = value;
        return true;
    }
    bool ok = false;
    if (option == u"--shard") {
        const QStringList parts = value.split(u'/');
        const int k = parts.size() == 2 ? parts[0].toInt(&ok) : 0;
        const int n = ok ? parts[1].toInt(&ok) : 0;
        if (!ok || n < 1 || k < 1 || k > n) {
            error = QStringLiteral("--shard debe ser K/N con 1 ≤ K ≤ N (por ejemplo 2/8)");
            return false;
        }
        r.options.shard = k;
        r.options.shards = n;
        return true;
    }
    constexpr int MaxJobs = 256;
    r.options.jobs = value.toInt(&ok);
    if (!ok || r.options.jobs < 1 || r.options.jobs > MaxJobs) {
        error = QStringLiteral("-j debe ser un número entero de 1 a %1").arg(MaxJobs);
        return false;
    }
    return true;
}

// The request the arguments make, or an error text.
std::optional<Request> parse(const QStringList& args, QString& error) {
    Request r;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--help" || a == u"-h") {
            r.help = true;
        } else if (a == u"--version") {
            r.version = true;
        } else if (a == u"--recursive" || a == u"-r") {
            r.batch = true;
            r.options.recursive = true;
        } else if (a == u"--verify") {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("falta el valor de %1").arg(a);
                return std::nullopt;
            }
            if (r.verify) {
                error = QStringLiteral("--verify se indicó dos veces");
                return std::nullopt;
            }
            r.verify = true;
            r.inputs << StripCommandLineQuotes(args[++i]);
        } else if (a == u"--force") {
            r.batch = true;
            r.options.force = true;
        } else if (a.startsWith(QLatin1String("-j")) && a.size() > 2 && a[2].isDigit()) {
            if (!setBatchOption(r, QStringLiteral("-j"), a.mid(2), error))
                return std::nullopt;
        } else if (isBatchOption(a)) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("falta el valor de %1").arg(a);
                return std::nullopt;
            }
            if (!setBatchOption(r, a, args[++i], error))
                return std::nullopt;
        } else if (isExportOption(a)) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("falta el valor de %1").arg(a);
                return std::nullopt;
            }
            const QString value = args[++i];
            QString* target = a == u"--pdf" ? &r.pdf : a == u"--png" ? &r.png : &r.json;
            if (a == u"--dpi") {
                bool ok = false;
                r.dpi = value.toInt(&ok);
                if (!ok || r.dpi < MinDpi || r.dpi > MaxDpi) {
                    error = QStringLiteral("--dpi debe ser un número entero de %1 a %2")
                                .arg(MinDpi)
                                .arg(MaxDpi);
                    return std::nullopt;
                }
            } else if (!target->isEmpty()) {
                error = QStringLiteral("%1 se indicó dos veces").arg(a);
                return std::nullopt;
            } else {
                *target = value;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("opción desconocida: %1").arg(a);
            return std::nullopt;
        } else {
            r.inputs << (a == u"-" ? a : StripCommandLineQuotes(a));
        }
    }
    if (r.help || r.version)
        return r;
    if (r.verify && (r.batch || !r.pdf.isEmpty() || !r.png.isEmpty() || !r.json.isEmpty())) {
        error = QStringLiteral("--verify va solo (--json y --report ya llevan la verificación)");
        return std::nullopt;
    }
    if (r.batch) {
        const batch::Options& o = r.options;
        if (!r.pdf.isEmpty() || !r.png.isEmpty() || !r.json.isEmpty()) {
            error = QStringLiteral("--pdf, --png y --json son para una sola factura; por lotes "
                                   "use --pdf-dir, --png-dir o --json-dir");
            return std::nullopt;
        }
        if (o.pdfDir.isEmpty() && o.pngDir.isEmpty() && o.jsonDir.isEmpty()) {
            error = QStringLiteral("indique --pdf-dir, --png-dir o --json-dir");
            return std::nullopt;
        }
        if (r.inputs.isEmpty()) {
            error = QStringLiteral("faltan las facturas (archivos, carpetas, .zip o '-')");
            return std::nullopt;
        }
        if (r.inputs.count(QStringLiteral("-")) > 1) {
            error = QStringLiteral("'-' (la lista de la entrada estándar) se indicó dos veces");
            return std::nullopt;
        }
        r.options.dpi = r.dpi;
        return r;
    }
    if (r.inputs.size() > 1) {
        error = QStringLiteral("sobra el argumento %1").arg(r.inputs[1]);
        return std::nullopt;
    }
    r.input = r.inputs.value(0);
    if (r.verify)
        return r;
    if (r.pdf.isEmpty() && r.png.isEmpty() && r.json.isEmpty()) {
        error = QStringLiteral("indique --pdf, --png o --json");
        return std::nullopt;
    }
    if (r.input.isEmpty()) {
        error = QStringLiteral("falta el archivo de factura");
        return std::nullopt;
    }
    return r;
}

// Writes an output under the rules of WriteOutputFile; says why when it cannot.
bool writeOutput(const QString& path, const QString& input, const OutputWriter& write) {
    QString reason;
    if (WriteOutputFile(path, input, write, reason) == OutputResult::Written)
        return true;
    printError(QStringLiteral("No se puede escribir %1: %2").arg(path, reason));
    return false;
}

// Standard output as a device, for what is written in pieces.
class StandardOutputDevice : public QIODevice {
public:
    StandardOutputDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        const auto n = static_cast<size_t>(size);
        return std::fwrite(data, 1, n, stdout) == n ? size : -1;
    }
};

// Writes what write produces to standard output, checked to the end (flush included); says
// why when it fails.
bool writeStandardOutput(const std::function<bool(QIODevice&)>& write) {
    errno = 0;
    StandardOutputDevice device;
    bool ok = write(device);
    if (ok)
        ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) {
        const int error = errno;
        printError(QStringLiteral("No se puede escribir en la salida estándar: %1")
                       .arg(error ? SystemReason(error) : QStringLiteral("error de escritura")));
    }
    return ok;
}

// Writes bytes to standard output, to the last byte: a full device or a reader that went
// away is a failure, never a silent loss.
bool writeStandardOutput(const QByteArray& bytes) {
    return writeStandardOutput([&](QIODevice& d) { return d.write(bytes) == bytes.size(); });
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

// The exact bytes of a path, in base64: what names a file whose name is not UTF-8.
QString base64(const QString& path) {
    return QString::fromLatin1(EncodePath(path).toBase64());
}

// The checks of a seal on a report line: the result, its one-line summary and each check's
// result by its key.
QJsonObject reportChecks(const verify::VerificacionSello& v) {
    QJsonObject o{{QStringLiteral("resultado"), verify::ClaveResultado(v.resultado())},
                  {QStringLiteral("resumen"), v.resumen()}};
    for (const verify::Comprobacion& c : v.comprobaciones)
        o.insert(verify::ClavePrueba(c.prueba), verify::ClaveResultado(c.resultado));
    return o;
}

QString duration(double seconds) {
    const qint64 s = static_cast<qint64>(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

// What a batch tells on the command line: on a terminal one line that updates in place
// (done/total, percent, rate, time left) with failures printed above it; otherwise one line
// per failure only. Every input also gets a line in the report file, when one was asked for.
class CommandLineObserver : public batch::Observer {
public:
    CommandLineObserver(QIODevice* report) : m_report(report), m_terminal(::isatty(2) == 1) {
        m_clock.start();
    }

    void total(std::int64_t n) override { m_total = n; }

    void finished(const batch::ItemResult& r, std::int64_t done) override {
        m_done = done;
        if (m_report && m_reportOk) {
            QJsonObject line{{QStringLiteral("archivo"), DisplayPath(r.input)},
                             {QStringLiteral("resultado"), batch::OutcomeKey(r.outcome)}};
            // A name that is not UTF-8 is shown as its display form, and its exact bytes go
            // beside it in base64: archivo_bytes, and salidas_bytes with every output in order.
            if (HoldsRawBytes(r.input))
                line.insert(QStringLiteral("archivo_bytes"), base64(r.input));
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
            if (r.verificacion)
                line.insert(QStringLiteral("verificacion"), reportChecks(*r.verificacion));
            const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
            m_reportOk = m_report->write(bytes) == bytes.size();
        }
        const bool failure =
            r.outcome != batch::Outcome::Written && r.outcome != batch::Outcome::Exists;
        // What was written with something to say (rows past the layout, pages past the limit,
        // amounts kept as text) is told as a warning, as for one file.
        const bool warning = r.outcome == batch::Outcome::Written && !r.message.isEmpty();
        if (failure || warning) {
            clearLine();
            const bool told = failure || r.message.startsWith(QLatin1String("Aviso: "));
            printError(told ? QStringLiteral("%1: %2").arg(r.input, r.message)
                            : QStringLiteral("%1: Aviso: %2").arg(r.input, r.message));
        }
        if (m_terminal &&
            (failure || warning || !m_lastDraw.isValid() || m_lastDraw.elapsed() >= 100))
            draw();
    }

    // Ends the progress line before the summary.
    void finish() {
        if (m_terminal && m_drawn) {
            draw();
            std::fputc('\n', stderr);
            m_drawn = false;
        }
    }

    bool reportOk() const { return m_reportOk; }

private:
    void clearLine() {
        if (m_terminal && m_drawn)
            std::fputs("\r\033[K", stderr);
    }

    void draw() {
        const double seconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
        const double rate = seconds > 0 ? static_cast<double>(m_done) / seconds : 0;
        QString line = QStringLiteral("Convirtiendo: %1").arg(m_done);
        if (m_total >= 0) {
            line += QStringLiteral("/%1 (%2 %)")
                        .arg(m_total)
                        .arg(m_total > 0 ? m_done * 100 / m_total : 100);
        }
        line += QStringLiteral(" · %1 por segundo").arg(qRound(rate));
        if (m_total >= 0 && rate > 0 && m_done < m_total)
            line += QStringLiteral(" · faltan %1")
                        .arg(duration(static_cast<double>(m_total - m_done) / rate));
        std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
        std::fflush(stderr);
        m_drawn = true;
        m_lastDraw.start();
    }

    QIODevice* m_report;
    bool m_reportOk = true;
    bool m_terminal;
    bool m_drawn = false;
    std::int64_t m_total = -1;
    std::int64_t m_done = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastDraw;
};

// The counts and time of a finished batch, as the last lines it prints.
void printSummary(const batch::Summary& s) {
    using batch::Outcome;
    printError(QStringLiteral("Escritos: %1 · ya existían: %2 · no son facturas: %3 · "
                              "ilegibles: %4 · no se pudieron escribir: %5")
                   .arg(s.count(Outcome::Written))
                   .arg(s.count(Outcome::Exists))
                   .arg(s.count(Outcome::NotInvoice))
                   .arg(s.count(Outcome::Unreadable))
                   .arg(s.count(Outcome::WriteFailed)));
    const double rate = s.seconds > 0 ? static_cast<double>(s.done) / s.seconds : 0;
    printError(QStringLiteral("%1 %2 en %3 (%4 por segundo)")
                   .arg(s.done)
                   .arg(s.done == 1 ? QStringLiteral("entrada") : QStringLiteral("entradas"))
                   .arg(s.seconds < 10 ? QStringLiteral("%1 s").arg(s.seconds, 0, 'f', 2)
                                       : duration(s.seconds))
                   .arg(qRound(rate)));
}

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

int runBatch(Request& request, const QString& programFolder) {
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
            printError(QStringLiteral("No se puede escribir el informe %1: %2")
                           .arg(request.report, why.isEmpty() ? report->reason() : why));
            return ExitCannotWrite;
        }
    }
    QFile list;
    if (request.inputs.contains(QStringLiteral("-")) &&
        !list.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        printError(QStringLiteral("No se puede leer la entrada estándar"));
        return ExitUsage;
    }

    CommandLineObserver observer(report ? &report->device() : nullptr);
    batch::Summary summary;
    {
        InterruptGuard guard;
        summary = batch::Run(request.options, request.inputs, observer, batchInterrupted,
                             list.isOpen() ? &list : nullptr);
    }
    observer.finish();
    if (summary.stop == batch::Summary::Stop::OutputFolder) {
        printError(summary.message);
        return ExitCannotWrite;
    }
    printSummary(summary);
    int status = summary.allGood() ? ExitOk : 1;
    if (summary.stop == batch::Summary::Stop::Layout) {
        printError(summary.message);
        status = ExitBadLayout;
    } else if (summary.cancelled) {
        printError(QStringLiteral("Interrumpido: las entradas que faltaban no se convirtieron."));
        status = 130;
    }
    if (report && report->commit(observer.reportOk()) != OutputResult::Written) {
        printError(QStringLiteral("No se puede escribir el informe %1: %2")
                       .arg(request.report, report->reason()));
        if (status == ExitOk)
            status = ExitCannotWrite;
    }
    return status;
}

} // namespace

QString MsgPixelesDeMas(int pages, int dpi, qint64 pixels, const QString& advice) {
    const auto millions = [](qint64 n) { return QString::number((n + 999'999) / 1'000'000); };
    return QStringLiteral("Las imágenes de este documento sumarían %1 millones de píxeles "
                          "(%2 %3 a %4 ppp) y el máximo es %5 millones: %6")
        .arg(millions(pixels))
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
        .arg(dpi)
        .arg(MaxImageExportPixels / 1'000'000)
        .arg(advice);
}

QString MsgDemasiadosPixeles(int pages, int dpi, qint64 pixels) {
    return MsgPixelesDeMas(pages, dpi, pixels,
                           QStringLiteral("use una resolución menor con --dpi o exporte a PDF "
                                          "con --pdf."));
}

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
    auto request = parse(arguments, error);
    if (!request) {
        printError(QStringLiteral("velkaro-xml: ") + error);
        std::fputs("Use --help para ver las opciones.\n", stderr);
        return ExitUsage;
    }
    if (request->help)
        return writeStandardOutput(Help) ? ExitOk : ExitCannotWrite;
    if (request->version)
        return writeStandardOutput("Velkaro XML " + ProgramVersionText().toLocal8Bit() + '\n')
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
        printError(QStringLiteral("%1: %2: %3")
                       .arg(request->input, read.message,
                            cfdi::LoadFailureReason(request->input, read.parserError)));
        return ExitErrorLeyendo;
    case cfdi::InvoiceOutcome::TooLarge:
        printError(QStringLiteral("%1: %2").arg(request->input, read.message));
        return ExitErrorLeyendo;
    case cfdi::InvoiceOutcome::NotInvoice:
    case cfdi::InvoiceOutcome::NotStamped:
        printError(read.message);
        return ExitNoEsFactura;
    case cfdi::InvoiceOutcome::Read:
        break;
    }
    if (read.comprobante)
        for (const cfdi::ImporteIlegible& i : read.comprobante->ImportesIlegibles)
            printError(cfdi::MsgImporteIlegible(i));

    if (request->verify) {
        const verify::VerificacionSello v =
            verify::VerificarSello(bytes, verify::CarpetasCertificadosSat(programFolder));
        if (!writeStandardOutput(verify::TextoVerificacion(v).toLocal8Bit()))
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
        if (request->json == u"-" ? !writeStandardOutput(writeJson)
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
            printError(page.layout.failureText());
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
                printError(MsgDemasiadosPixeles(doc.pageCount(), request->dpi, pixels));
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
            printError(OverflowMessage(factura.NumConceptos, page.MaxProd));
        // The pages written end where composing stopped; the last one says so too.
        if (!page.stopped.isEmpty())
            printError(QStringLiteral("Aviso: ") + page.stopped);
    }
    return ExitOk;
}

} // namespace velkaro
