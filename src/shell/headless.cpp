#include "headless.h"

#include "cfdireader.h"
#include "comprobantejson.h"
#include "facturajson.h"
#include "invoicefile.h"
#include "outputfile.h"
#include "pageexport.h"
#include "previewdocument.h"
#include "shellutils.h"
#include "versiontext.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace velkaro {

namespace {

const char* const Help =
    "Uso: velkaro-xml [ARCHIVO.xml]\n"
    "     velkaro-xml --pdf SALIDA.pdf ARCHIVO.xml\n"
    "     velkaro-xml --png SALIDA.png [--dpi N] ARCHIVO.xml\n"
    "     velkaro-xml --json SALIDA.json ARCHIVO.xml\n"
    "\n"
    "Sin opciones abre la ventana de Velkaro XML (con la factura ARCHIVO.xml, si se da).\n"
    "\n"
    "Opciones (no abren ninguna ventana):\n"
    "  --pdf SALIDA.pdf   escribe la Representación Impresa en PDF (carta, texto vectorial),\n"
    "                     una hoja por página\n"
    "  --png SALIDA.png   escribe la página como imagen PNG; si hay varias, una imagen por\n"
    "                     página: SALIDA-1.png, SALIDA-2.png, ...\n"
    "  --dpi N            resolución de la imagen PNG, de 10 a 800 (150 si no se indica)\n"
    "  --json SALIDA.json escribe los datos de la factura en JSON ('-' para la salida estándar)\n"
    "  --help             muestra esta ayuda\n"
    "  --version          muestra la versión\n"
    "\n"
    "Una salida que ya existe y es un dispositivo (como /dev/null) se escribe tal cual; si es\n"
    "una carpeta, una tubería con nombre (FIFO) u otra cosa que no sea un archivo, no se toca.\n"
    "\n"
    "Estado de salida: 0 escrito, 2 error leyendo archivo, 3 no es una factura electrónica\n"
    "timbrada, 4 no se pudo escribir la salida, 5 no se pudo leer el archivo de formato\n"
    "(VelkaroXML.vkp, junto al programa) que necesita la página de una factura 3.2,\n"
    "64 uso incorrecto.\n";

constexpr int DefaultDpi = 150;
constexpr int MinDpi = 10;
// A page image at 800 dots per inch is 56 million pixels (225 MB in memory); larger ones would
// take more memory than a desktop should give one export.
constexpr int MaxDpi = 800;

void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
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
    int dpi = DefaultDpi;
    bool help = false, version = false;
};

bool isExportOption(const QString& a) {
    return a == u"--pdf" || a == u"--png" || a == u"--json" || a == u"--dpi";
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
        } else if (r.input.isEmpty()) {
            r.input = StripCommandLineQuotes(a);
        } else {
            error = QStringLiteral("sobra el argumento %1").arg(a);
            return std::nullopt;
        }
    }
    if (r.help || r.version)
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

} // namespace

QString MsgDemasiadosPixeles(int pages, int dpi, qint64 pixels) {
    const auto millions = [](qint64 n) { return QString::number((n + 999'999) / 1'000'000); };
    return QStringLiteral("Las imágenes de este documento sumarían %1 millones de píxeles "
                          "(%2 %3 a %4 ppp) y el máximo es %5 millones: use una resolución "
                          "menor con --dpi o exporte a PDF con --pdf.")
        .arg(millions(pixels))
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
        .arg(dpi)
        .arg(MaxImageExportPixels / 1'000'000);
}

bool IsHeadlessRequest(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(QLatin1String("--")) || arguments[i] == u"-h")
            return true;
    return false;
}

bool HeadlessNeedsGui(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--pdf")) ||
           arguments.contains(QStringLiteral("--png"));
}

int RunHeadless(const QStringList& arguments, const QString& programFolder) {
    // A reader of standard output that goes away makes the next write fail (and the program
    // say so, with its exit status) instead of ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    QString error;
    const auto request = parse(arguments, error);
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

    Factura factura;
    ClearFactura(factura);
    const cfdi::InvoiceRead read =
        cfdi::ReadInvoiceFile(request->input, factura, cfdi::PanelTexts::Skip);
    switch (read.outcome) {
    case cfdi::InvoiceOutcome::LoadFailed:
    case cfdi::InvoiceOutcome::TooLarge:
        printError(read.message);
        return ExitErrorLeyendo;
    case cfdi::InvoiceOutcome::NotInvoice:
    case cfdi::InvoiceOutcome::NotStamped:
        printError(read.message);
        return ExitNoEsFactura;
    case cfdi::InvoiceOutcome::Read:
        break;
    }

    if (!request->json.isEmpty()) {
        // A 3.3/4.0 model goes out as it is written: to a file or standard output its JSON is
        // never whole in memory.
        const auto writeJson = [&](QIODevice& d) {
            if (read.comprobante)
                return cfdi::ComprobanteToJson(*read.comprobante, d);
            const QByteArray json = FacturaToJson(factura);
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
                return WriteDocumentPdf(doc, d, QFileInfo(request->input).fileName());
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
    }
    return ExitOk;
}

} // namespace velkaro
