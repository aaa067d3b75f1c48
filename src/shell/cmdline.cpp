/*
 * Turns the program's arguments into a CommandLine. ParseCommandLine walks the arguments once,
 * filling fields directly or through setBatchOption, with isBatchOption and isExportOption telling
 * value-taking options apart. It then checks the combinations in a fixed order: help and version,
 * --estilo, --verify, --descargar-certificados, --estado, batch, and last the single-invoice
 * exports. Any batch-only flag (the folders, -j, --report, --shard, --xlsx, --csv, -r, --force)
 * sets r.batch, and that flag decides which of those rules apply. A failure gives no result and
 * leaves the reason in error as Spanish text for the user.
 */
#include "shell/cmdline.h"

#include "shell/shellutils.h"

namespace velkaro {

// The limits this text promises are the ones the parser enforces: --dpi from MinDpi to MaxDpi with
// DefaultDpi when absent, and --shard K/N with 1 ≤ K ≤ N.
const char* const CommandLineHelp =
    "Uso: velkaro-xml [ARCHIVO.xml]\n"
    "     velkaro-xml --pdf SALIDA.pdf [--estilo ESTILO.ini] ARCHIVO.xml\n"
    "     velkaro-xml --png SALIDA.png [--dpi N] ARCHIVO.xml\n"
    "     velkaro-xml --json SALIDA.json ARCHIVO.xml\n"
    "     velkaro-xml --verify ARCHIVO.xml\n"
    "     velkaro-xml --estado ARCHIVO.xml...\n"
    "     velkaro-xml --descargar-certificados ARCHIVO.xml...\n"
    "     velkaro-xml --pdf-dir CARPETA [--png-dir CARPETA] [--json-dir CARPETA] [-j N]\n"
    "                 [--recursive] [--force] [--report INFORME.jsonl] [--shard K/N]\n"
    "                 ENTRADA...\n"
    "     velkaro-xml --xlsx RESUMEN.xlsx [--csv CARPETA] [-j N] [-r] [--force] ENTRADA...\n"
    "     velkaro-xml --report INFORME.jsonl --estado [-r] ENTRADA...\n"
    "\n"
    "Sin opciones abre la ventana de Velkaro XML (con la factura ARCHIVO.xml, si se da).\n"
    "\n"
    "Opciones (no abren ninguna ventana):\n"
    "  --pdf SALIDA.pdf   escribe la Representación Impresa en PDF (carta o A4, texto vectorial),\n"
    "                     una hoja por página\n"
    "  --png SALIDA.png   escribe la página como imagen PNG; si hay varias, una imagen por\n"
    "                     página: SALIDA-1.png, SALIDA-2.png, ...\n"
    "  --dpi N            resolución de la imagen PNG, de 10 a 800 (150 si no se indica)\n"
    "  --estilo ESTILO.ini\n"
    "                     dibuja las páginas compuestas (CFDI 3.3 y 4.0, pagos, nómina,\n"
    "                     Retenciones, anexos de una 3.2) con el estilo del grupo [Estilo]\n"
    "                     del archivo: Logo, LogosPorRfc, ColorPrincipal, Fondo, NotaPie y\n"
    "                     Papel (Carta o A4), como en Herramientas > Preferencias; rutas\n"
    "                     relativas al archivo. Sirve también por lotes. Sin --estilo, el\n"
    "                     estilo de siempre\n"
    "  --json SALIDA.json escribe los datos de la factura en JSON ('-' para la salida estándar),\n"
    "                     con la verificación de su sello (\"Verificacion\")\n"
    "  --verify ARCHIVO   comprueba sin conexión el sello digital del emisor contra el contenido,\n"
    "                     su certificado (número, RFC, vigencia en la fecha de la factura y que\n"
    "                     lo haya emitido una autoridad del SAT en esa fecha) y el sello del SAT\n"
    "                     del timbre; a los certificados del SAT que trae el programa se suman\n"
    "                     los de ~/.local/share/velkaro-xml/sat/ y de la carpeta sat/ de los\n"
    "                     archivos del programa (NÚMERO.cer, otros .cer y el Cert_Prod.zip del\n"
    "                     SAT tal como se descarga); escribe cada comprobación\n"
    "  --estado ARCHIVO   pregunta al SAT si cada factura sigue vigente y escribe una línea\n"
    "                     por archivo: Vigente, Cancelado o No encontrado, si es cancelable,\n"
    "                     el estatus de la cancelación y si el emisor está en la lista de\n"
    "                     EFOS; o qué falló (sin conexión, el SAT no respondió, respuesta no\n"
    "                     válida). Sólo va a la red cuando se le pide: el texto del código\n"
    "                     QR (UUID, RFC, total y final del sello) va al servicio del SAT, o a\n"
    "                     la dirección de la variable VELKARO_SAT_ESTADO_URL o de EstadoSatUrl\n"
    "                     en la configuración. No disponible para Retenciones\n"
    "  --descargar-certificados ARCHIVO\n"
    "                     descarga del SAT los certificados de sello del SAT (NoCertificadoSAT\n"
    "                     del timbre) que faltan para comprobar el sello del SAT de cada\n"
    "                     factura y, si son del SAT (RFC SAT970701NN3, emitidos por el SAT),\n"
    "                     los guarda como NÚMERO.cer en ~/.local/share/velkaro-xml/sat/; una\n"
    "                     línea por certificado: guardado en RUTA, ya se tiene, o qué falló.\n"
    "                     Sólo pide el número del certificado, a https://rdc.sat.gob.mx/rccf\n"
    "                     o a la dirección de VELKARO_SAT_CERTIFICADOS_URL o de\n"
    "                     CertificadosSatUrl en la configuración. Con --estado, lo único que\n"
    "                     el programa envía a la red\n"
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
    "Resumen para contabilidad (en la misma pasada, con o sin las opciones anteriores):\n"
    "  --xlsx ARCHIVO     escribe un libro de Excel con las hojas Comprobantes, Conceptos,\n"
    "                     Pagos, Nómina, Retenciones, Errores (los archivos que no se\n"
    "                     pudieron leer o no son facturas, con el motivo) y Totales (por\n"
    "                     moneda, sólo de los comprobantes timbrados); comprueba cada sello\n"
    "  --csv CARPETA      escribe las mismas hojas como archivos CSV (UTF-8) en CARPETA:\n"
    "                     comprobantes.csv, conceptos.csv, pagos.csv, nomina.csv,\n"
    "                     retenciones.csv, errores.csv y totales.csv\n"
    "                     Sin --force, un libro o CSV que ya existe no se reemplaza.\n"
    "  --estado           (con --report, --xlsx o --csv) leídas todas las entradas, pregunta al\n"
    "                     SAT por cada documento timbrado (una vez por factura) y lleva la\n"
    "                     respuesta a su línea del informe (\"estado_sat\") y a las columnas\n"
    "                     Estado SAT, Cancelable, Estatus de cancelación, EFOS y Consultado de\n"
    "                     la hoja Comprobantes; al final, una línea con las cuentas\n"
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
    "de una factura 3.2, 6 (--verify) alguna comprobación falló, el certificado es de pruebas\n"
    "del SAT o el sello del emisor no se pudo comprobar, 7 (--estado) alguna factura está\n"
    "cancelada o el SAT no la encuentra, 8 (--estado) no se pudo consultar alguna o\n"
    "(--descargar-certificados) no se pudo descargar algún certificado (2 o 3 si sólo\n"
    "fallaron archivos que no se pudieron leer o que no se pueden consultar), 64 uso\n"
    "incorrecto. Por lotes: 0 todo\n"
    "escrito (o ya existía), 1 alguna entrada no se convirtió o no se pudo leer (las demás sí),\n"
    "4 no se puede escribir en la carpeta de salida, el libro o los CSV, 5 falta el archivo de\n"
    "formato, 130 interrumpido con Ctrl+C (sin dejar archivos a medias); con --estado, si el\n"
    "lote dio 0: 7 alguno cancelado o no encontrado, 8 alguno no se pudo consultar.\n";

namespace {

// Options of a single invoice's output that take a value. --dpi and --estilo are also read in a
// batch, but neither turns batch mode on.
bool isExportOption(const QString& a) {
    return a == u"--pdf" || a == u"--png" || a == u"--json" || a == u"--dpi" || a == u"--estilo";
}

// Options that take a value in the next argument and mark a batch. The attached form "-j8" is
// matched before this test, because it is a single argument.
bool isBatchOption(const QString& a) {
    return a == u"--pdf-dir" || a == u"--png-dir" || a == u"--json-dir" || a == u"--jobs" ||
           a == u"-j" || a == u"--report" || a == u"--shard" || a == u"--xlsx" || a == u"--csv";
}

// Reads the value of a batch option into r; false with error set when it is not valid.
bool setBatchOption(CommandLine& r, const QString& option, const QString& value, QString& error) {
    // Every option that reaches this function is a batch option, so the flag is set even when the
    // value turns out invalid; the parse fails then anyway.
    r.batch = true;
    // The options whose value is a path share one route by picking the field they fill. --shard,
    // -j and --jobs get nullptr and are handled below.
    QString* folder = option == u"--pdf-dir"    ? &r.options.pdfDir
                      : option == u"--png-dir"  ? &r.options.pngDir
                      : option == u"--json-dir" ? &r.options.jsonDir
                      : option == u"--report"   ? &r.report
                      : option == u"--xlsx"     ? &r.xlsx
                      : option == u"--csv"      ? &r.csv
                                                : nullptr;
    if (folder) {
        // A field that is already set means the option was given twice. This check comes before
        // the empty test, so a repeat is reported even when its second value is empty.
        if (!folder->isEmpty()) {
            error = QStringLiteral("%1 se indicó dos veces").arg(option);
            return false;
        }
        // An empty value (as from "") is refused, because an empty field is what every later check
        // reads as "not given".
        if (value.isEmpty()) {
            error = QStringLiteral("%1 necesita una ruta").arg(option);
            return false;
        }
        *folder = value;
        return true;
    }
    bool ok = false;
    if (option == u"--shard") {
        // For "2/8", the split gives ["2","8"], so k=2 and n=8. "3" and "2/8/1" do not have two
        // parts, so ok stays false. "0/4" fails on k<1 and "5/4" fails on k>n. n is parsed only
        // when k parsed.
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
    // Only -j and --jobs get here, in either the "-j 8" or the "-j8" form.
    constexpr int MaxJobs = 256;
    // toInt fails on "", "4x" or "1.5", which leaves ok false; 0 and 300 parse but fail the range
    // check.
    r.options.jobs = value.toInt(&ok);
    if (!ok || r.options.jobs < 1 || r.options.jobs > MaxJobs) {
        error = QStringLiteral("-j debe ser un número entero de 1 a %1").arg(MaxJobs);
        return false;
    }
    return true;
}

} // namespace

std::optional<CommandLine> ParseCommandLine(const QStringList& args, QString& error) {
    CommandLine r;
    // The loop starts at 1 because args[0] is the program.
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
            // --verify takes its file as its own value. That file joins inputs like a plain
            // argument, and r.input picks it up after the checks.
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
        } else if (a == u"--estado") {
            if (r.estado) {
                error = QStringLiteral("--estado se indicó dos veces");
                return std::nullopt;
            }
            r.estado = true;
        } else if (a == u"--descargar-certificados") {
            if (r.descargarCertificados) {
                error = QStringLiteral("--descargar-certificados se indicó dos veces");
                return std::nullopt;
            }
            r.descargarCertificados = true;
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
            // --dpi also lands on &r.json here. The --dpi branch below runs first, so target is
            // never used for it.
            QString* target = a == u"--pdf"      ? &r.pdf
                              : a == u"--png"    ? &r.png
                              : a == u"--estilo" ? &r.estilo
                                                 : &r.json;
            // --dpi has no repeat check: each occurrence must be valid, and the last one wins.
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
            } else if (value.isEmpty()) {
                error = QStringLiteral("%1 necesita una ruta").arg(a);
                return std::nullopt;
            } else {
                *target = value;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("opción desconocida: %1").arg(a);
            return std::nullopt;
        } else {
            // "-" is kept exactly as given, as the marker for a list of paths on standard input.
            r.inputs << (a == u"-" ? a : StripCommandLineQuotes(a));
        }
    }
    // Help and version return before any combination check, so "--help --pdf" succeeds without a
    // file.
    if (r.help || r.version)
        return r;
    // --estilo only shapes pages. It is refused with --verify, with --descargar-certificados and
    // with --estado alone. With --estado in a batch it is allowed, since the batch may still write
    // pages.
    if (!r.estilo.isEmpty() && (r.verify || r.descargarCertificados || (r.estado && !r.batch))) {
        error = QStringLiteral("--estilo es para las páginas de --pdf, --png y los lotes");
        return std::nullopt;
    }
    // Any batch flag, even --force or -r, counts as a batch here and makes --verify fail.
    if (r.verify && (r.batch || !r.pdf.isEmpty() || !r.png.isEmpty() || !r.json.isEmpty())) {
        error = QStringLiteral("--verify va solo (--json y --report ya llevan la verificación)");
        return std::nullopt;
    }
    // --descargar-certificados allows no other mode and needs one or more real files.
    if (r.descargarCertificados) {
        if (r.estado || r.verify || r.batch || !r.pdf.isEmpty() || !r.png.isEmpty() ||
            !r.json.isEmpty()) {
            error = QStringLiteral("--descargar-certificados va solo, con las facturas");
            return std::nullopt;
        }
        if (r.inputs.isEmpty()) {
            error = QStringLiteral("faltan las facturas cuyos certificados del SAT descargar");
            return std::nullopt;
        }
        if (r.inputs.contains(QStringLiteral("-"))) {
            error = QStringLiteral("--descargar-certificados lee archivos, no la entrada "
                                   "estándar");
            return std::nullopt;
        }
        return r;
    }
    // In a batch, --estado must have one of the three outputs that carry each document's status.
    if (r.estado && r.batch) {
        // In a batch, the answers go to its report and spreadsheet.
        if (r.report.isEmpty() && r.xlsx.isEmpty() && r.csv.isEmpty()) {
            error = QStringLiteral("--estado por lotes va con --report, --xlsx o --csv, que "
                                   "llevan el estado de cada documento");
            return std::nullopt;
        }
    } else if (r.estado) {
        if (r.verify || !r.pdf.isEmpty() || !r.png.isEmpty() || !r.json.isEmpty()) {
            error = QStringLiteral("--estado va solo, con los archivos a consultar");
            return std::nullopt;
        }
        if (r.inputs.isEmpty()) {
            error = QStringLiteral("faltan las facturas a consultar");
            return std::nullopt;
        }
        if (r.inputs.contains(QStringLiteral("-"))) {
            error = QStringLiteral("--estado lee archivos, no la entrada estándar");
            return std::nullopt;
        }
        return r;
    }
    // From here on the command line is a batch without --descargar-certificados.
    if (r.batch) {
        const batch::Options& o = r.options;
        if (!r.pdf.isEmpty() || !r.png.isEmpty() || !r.json.isEmpty()) {
            error = QStringLiteral("--pdf, --png y --json son para una sola factura; por lotes "
                                   "use --pdf-dir, --png-dir o --json-dir");
            return std::nullopt;
        }
        // --estado with a report alone reads the documents and asks about them.
        if (o.pdfDir.isEmpty() && o.pngDir.isEmpty() && o.jsonDir.isEmpty() && r.xlsx.isEmpty() &&
            r.csv.isEmpty() && !(r.estado && !r.report.isEmpty())) {
            // A batch that asks for no output ends here, including a --report given without
            // --estado.
            error = QStringLiteral("indique --pdf-dir, --png-dir, --json-dir, --xlsx o --csv");
            return std::nullopt;
        }
        if (r.inputs.isEmpty()) {
            error = QStringLiteral("faltan las facturas (archivos, carpetas, .zip o '-')");
            return std::nullopt;
        }
        // A single "-" is allowed; a second one would read the same standard input list twice.
        if (r.inputs.count(QStringLiteral("-")) > 1) {
            error = QStringLiteral("'-' (la lista de la entrada estándar) se indicó dos veces");
            return std::nullopt;
        }
        // The batch gets --dpi through its options, which is DefaultDpi when it was not given.
        r.options.dpi = r.dpi;
        // The status is asked with each document's QR text, which its summary holds.
        r.options.resumir = !r.xlsx.isEmpty() || !r.csv.isEmpty() || r.estado;
        // detallar follows only the workbook and the CSV folder. A batch with --estado and
        // --report alone therefore has resumir on and detallar off.
        r.options.detallar = !r.xlsx.isEmpty() || !r.csv.isEmpty();
        return r;
    }
    // From here on only a single invoice remains. For "a.xml b.xml", the error names b.xml.
    if (r.inputs.size() > 1) {
        error = QStringLiteral("sobra el argumento %1").arg(r.inputs[1]);
        return std::nullopt;
    }
    // value(0) gives an empty string when no file was given, which the check below reports.
    r.input = r.inputs.value(0);
    // --verify got its file as its value, so it needs no output option.
    if (r.verify)
        return r;
    // A missing output option is reported before a missing file, so running with no arguments gets
    // this message.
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

} // namespace velkaro
