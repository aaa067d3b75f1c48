#include "headless.h"

#include "cfdireader.h"
#include "comprobantejson.h"
#include "facturajson.h"
#include "invoicefile.h"
#include "pageexport.h"
#include "previewdocument.h"
#include "shellutils.h"
#include "versiontext.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <functional>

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
    "  --dpi N            resolución de la imagen PNG, de 10 a 1200 (150 si no se indica)\n"
    "  --json SALIDA.json escribe los datos de la factura en JSON ('-' para la salida estándar)\n"
    "  --help             muestra esta ayuda\n"
    "  --version          muestra la versión\n"
    "\n"
    "Estado de salida: 0 escrito, 2 error leyendo archivo, 3 no es una factura electrónica\n"
    "timbrada, 4 no se pudo escribir la salida, 64 uso incorrecto.\n";

constexpr int DefaultDpi = 150;
constexpr int MinDpi = 10;
constexpr int MaxDpi = 1200;

void printError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Messages of the layout file, on standard error.
class ErrorStreamMessages : public Messages {
public:
    void show(const QString& text, MsgIcon, const QString&) override { printError(text); }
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

// Writes an output through a temporary file that replaces the target only when complete.
// The invoice file itself is never an output.
bool writeOutput(const QString& path, const QString& input,
                 const std::function<bool(QIODevice&)>& write) {
    const QFileInfo out(path);
    if (out.exists() && out.canonicalFilePath() == QFileInfo(input).canonicalFilePath()) {
        printError(
            QStringLiteral("No se puede escribir %1: es el archivo de la factura").arg(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        printError(QStringLiteral("No se puede escribir %1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace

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
    QString error;
    const auto request = parse(arguments, error);
    if (!request) {
        printError(QStringLiteral("velkaro-xml: ") + error);
        std::fputs("Use --help para ver las opciones.\n", stderr);
        return ExitUsage;
    }
    if (request->help) {
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (request->version) {
        std::printf("Velkaro XML %s\n", qPrintable(ProgramVersionText()));
        return ExitOk;
    }

    Factura factura;
    ClearFactura(factura);
    const cfdi::InvoiceRead read = cfdi::ReadInvoiceFile(request->input, factura);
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
        const QByteArray json =
            read.comprobante ? cfdi::ComprobanteToJson(*read.comprobante) : FacturaToJson(factura);
        if (request->json == u"-") {
            std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        } else if (!writeOutput(request->json, request->input,
                                [&](QIODevice& d) { return d.write(json) == json.size(); })) {
            return ExitCannotWrite;
        }
    }

    if (!request->pdf.isEmpty() || !request->png.isEmpty()) {
        ErrorStreamMessages messages;
        Documento doc;
        const StandalonePage page = RenderInvoicePage(
            doc, factura, programFolder, messages, read.comprobante ? &*read.comprobante : nullptr);
        if (!request->pdf.isEmpty() &&
            !writeOutput(request->pdf, request->input, [&](QIODevice& d) {
                return WriteDocumentPdf(doc, d, QFileInfo(request->input).fileName());
            }))
            return ExitCannotWrite;
        if (!request->png.isEmpty()) {
            const QStringList paths = PageImagePaths(request->png, doc.pageCount());
            for (int i = 0; i < paths.size(); ++i)
                if (!writeOutput(paths[i], request->input, [&](QIODevice& d) {
                        const QImage image = RenderPageImage(doc.page(i), request->dpi);
                        return !image.isNull() && image.save(&d, "PNG");
                    }))
                    return ExitCannotWrite;
        }
        if (page.ExcedeMaxProd)
            printError(OverflowMessage(factura.NumConceptos, page.MaxProd));
    }
    return ExitOk;
}

} // namespace velkaro
