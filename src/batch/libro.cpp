/*
 * Builds a batch's summary workbook and writes it as one .xlsx file or as one CSV file per sheet.
 * LibroResumen keeps each input's summary, stamped documents and errors alike, as a shared
 * document that is never edited in place. hojas() turns that list into sheets, each with its
 * columns and a function that produces the rows only when it is called. The row functions of every
 * sheet except Totales read the book's own list by reference, so the sheets must be used while the
 * LibroResumen is alive. escribirXlsx and escribirCsv both call hojas() and send each sheet's rows
 * to the output.
 */
#include "batch/libro.h"

#include "cfdi/catalogos.h"
#include "cfdi/retenciones.h"
#include "export/outputfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>

namespace velkaro::batch {

using cfdi::Amount;

namespace {

// An absent amount gives an empty cell, not a zero, so a missing value stays distinguishable from
// 0.00.
QString importe(const Amount& amount) {
    return amount ? amount->toString() : QString();
}

// Any version other than "3.3" is looked up in the 4.0 catalogues; descripcion returns before this
// for a 3.2.
cfdi::CatalogoVersion versionCatalogo(const FilaResumen& fila) {
    return fila.version == u"3.3" ? cfdi::CatalogoVersion::V33 : cfdi::CatalogoVersion::V40;
}

// The description of a code of the comprobante's catalogues; a 3.2 writes texts, not codes.
QString descripcion(cfdi::Catalogo catalogo, const FilaResumen& fila, const QString& code) {
    if (code.isEmpty() || fila.version == u"3.2")
        return {};
    return cfdi::CatalogoDescripcion(catalogo, versionCatalogo(fila), code);
}

// The tax a Retenciones names: "001" in 2.0, "01" in 1.0.
QString nombreImpuesto(const QString& code) {
    // One leading zero is dropped, and only from codes longer than two characters: "001" gives
    // "01", while "01" stays as it is; a code that is none of the three gives an empty name.
    const QString n = code.size() > 2 && code.startsWith(u'0') ? code.mid(1) : code;
    if (n == u"01")
        return QStringLiteral("ISR");
    if (n == u"02")
        return QStringLiteral("IVA");
    if (n == u"03")
        return QStringLiteral("IEPS");
    return {};
}

// Column makers: each fixes the column's kind, and except for texto its width, so a column of the
// same kind has the same width on every sheet.
ColumnaLibro texto(const char* nombre, double ancho = 14) {
    return {QString::fromUtf8(nombre), TipoColumna::Texto, ancho};
}
ColumnaLibro monto(const char* nombre) {
    return {QString::fromUtf8(nombre), TipoColumna::Importe, 14};
}
ColumnaLibro numero(const char* nombre) {
    return {QString::fromUtf8(nombre), TipoColumna::Numero, 11};
}
ColumnaLibro fechaHora(const char* nombre) {
    return {QString::fromUtf8(nombre), TipoColumna::FechaHora, 19};
}
ColumnaLibro fecha(const char* nombre) {
    return {QString::fromUtf8(nombre), TipoColumna::Fecha, 11};
}

// The columns every detail sheet begins with: which document the row belongs to.
std::vector<ColumnaLibro> columnasDocumento() {
    // These eight columns must stay in the same order as the eight cells of celdasDocumento,
    // because every cell is matched to its column only by position.
    return {texto("UUID", 37),       texto("Archivo", 30),     texto("Estado", 12),
            texto("Serie", 8),       texto("Folio", 10),       fechaHora("Fecha"),
            texto("RFC emisor", 14), texto("RFC receptor", 14)};
}
QStringList celdasDocumento(const FilaResumen& f) {
    return {f.uuid,  f.archivo, TextoEstado(f.estado), f.serie,
            f.folio, f.fecha,   f.emisorRfc,           f.receptorRfc};
}

// The SAT's status of a document: the status (or why it could not be had, or why there was
// nothing to ask), whether it can be cancelled, its cancellation's status, whether its issuer
// is on the SAT's list of EFOS, and when the SAT answered.
QStringList celdasEstadoSat(const FilaResumen& f) {
    // Without a status, the reason nothing was asked is shown only when the document has no
    // expresion; the other four cells stay empty, so the row still has five cells for the five SAT
    // columns.
    if (!f.estadoSat)
        return {f.expresion.isEmpty() ? f.sinConsulta : QString(), {}, {}, {}, {}};
    const consulta::EstadoSat& e = *f.estadoSat;
    // A query that got no answer fills only the first cell, with its short text, and leaves the
    // answer's four cells empty.
    if (!e.respondida())
        return {consulta::TextoEstadoBreve(e), {}, {}, {}, {}};
    // The EFOS cell is left empty when the SAT gave no validacionEfos text, so "no" appears only
    // when there was an answer; left(19) keeps the date and the time to the second and drops
    // anything after them.
    return {consulta::TextoEstadoBreve(e), e.esCancelable.trimmed(), e.estatusCancelacion.trimmed(),
            e.validacionEfos.trimmed().isEmpty() ? QString()
            : e.efos                             ? QStringLiteral("sí")
                                                 : QStringLiteral("no"),
            e.hora.toString(Qt::ISODate).left(19)};
}

// Takes a by value and appends b, so each detail sheet can put the document columns before its own
// columns without changing either list.
template <typename T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cells of one row from the texts of its columns.
using Fila = std::function<void(const QStringList&)>;

} // namespace

// Any status other than Comprobante or Borrador counts as an error, so drafts are counted and
// listed among the documents.
bool EsError(const FilaResumen& fila) {
    return fila.estado != EstadoFila::Comprobante && fila.estado != EstadoFila::Borrador;
}

// The summary is copied into a new shared const document; the caller's object is not kept.
void LibroResumen::agregar(const ResumenDocumento& documento) {
    m_documentos.push_back(std::make_shared<const ResumenDocumento>(documento));
}

// A null document is ignored, so it adds neither a document nor an error.
void LibroResumen::agregar(std::shared_ptr<const ResumenDocumento> documento) {
    if (documento)
        m_documentos.push_back(std::move(documento));
}

// Copy on write: the document is replaced by an edited copy, so anyone else holding the old shared
// document still sees it unchanged. i must index an added document, in the order they were added;
// it is not checked.
void LibroResumen::ponerEstadoSat(qsizetype i, consulta::EstadoSat estado) {
    auto copia = std::make_shared<ResumenDocumento>(*m_documentos[std::size_t(i)]);
    copia->fila.estadoSat = std::move(estado);
    m_documentos[std::size_t(i)] = std::move(copia);
}

// Counts the non-error documents; errores() is what remains of the total, so the two counts always
// add up to the number added.
qsizetype LibroResumen::documentos() const {
    qsizetype n = 0;
    for (const auto& d : m_documentos)
        n += EsError(d->fila) ? 0 : 1;
    return n;
}

qsizetype LibroResumen::errores() const {
    return static_cast<qsizetype>(m_documentos.size()) - documentos();
}

// The pointers point into the held documents, so a later ponerEstadoSat on the same document can
// release the one they point to.
std::vector<const FilaResumen*> LibroResumen::filasComprobantes() const {
    std::vector<const FilaResumen*> filas;
    for (const auto& d : m_documentos)
        if (!EsError(d->fila))
            filas.push_back(&d->fila);
    return filas;
}

// The row functions capture docs, a reference to the book's own list, so they read the documents
// when they run rather than when hojas() is called.
std::vector<HojaLibro> LibroResumen::hojas() const {
    const auto& docs = m_documentos;
    std::vector<HojaLibro> hojas;
    // The SAT's status has its columns only when it was asked.
    const bool conEstado = std::any_of(docs.begin(), docs.end(),
                                       [](const auto& d) { return d->fila.estadoSat.has_value(); });

    // The Comprobantes sheet: 31 columns and, in the same order, 31 cells per row; error rows are
    // left out here and go to Errores.
    hojas.push_back({QStringLiteral("Comprobantes"),
                     QStringLiteral("comprobantes.csv"),
                     {texto("Archivo", 30),
                      texto("Estado", 12),
                      texto("Motivo", 30),
                      texto("Versión", 9),
                      fechaHora("Fecha"),
                      texto("Tipo", 10),
                      texto("Serie", 8),
                      texto("Folio", 10),
                      texto("RFC emisor", 14),
                      texto("Nombre emisor", 30),
                      texto("RFC receptor", 14),
                      texto("Nombre receptor", 30),
                      texto("Moneda", 8),
                      monto("Subtotal"),
                      monto("Descuento"),
                      monto("IVA trasladado"),
                      monto("IVA retenido"),
                      monto("ISR retenido"),
                      monto("IEPS trasladado"),
                      monto("IEPS retenido"),
                      monto("Impuestos locales trasladados"),
                      monto("Impuestos locales retenidos"),
                      monto("Total"),
                      texto("UUID", 37),
                      texto("Forma de pago", 10),
                      texto("Forma de pago (descripción)", 24),
                      texto("Método de pago", 10),
                      texto("Método de pago (descripción)", 24),
                      texto("Uso del CFDI", 10),
                      texto("Uso del CFDI (descripción)", 24),
                      texto("Sello", 12)},
                     [&docs, conEstado](const Fila& fila) {
                         // One row per stamped document, in the order the documents were added.
                         for (const auto& d : docs) {
                             const FilaResumen& f = d->fila;
                             if (EsError(f))
                                 continue;
                             QStringList celdas{
                                 f.archivo,
                                 TextoEstado(f.estado),
                                 f.motivo,
                                 f.version,
                                 f.fecha,
                                 f.tipo,
                                 f.serie,
                                 f.folio,
                                 f.emisorRfc,
                                 f.emisorNombre,
                                 f.receptorRfc,
                                 f.receptorNombre,
                                 f.moneda,
                                 importe(f.subTotal),
                                 importe(f.descuento),
                                 importe(f.ivaTrasladado),
                                 importe(f.ivaRetenido),
                                 importe(f.isrRetenido),
                                 importe(f.iepsTrasladado),
                                 importe(f.iepsRetenido),
                                 importe(f.localesTrasladados),
                                 importe(f.localesRetenidos),
                                 importe(f.total),
                                 f.uuid,
                                 f.formaPago,
                                 descripcion(cfdi::Catalogo::FormaPago, f, f.formaPago),
                                 f.metodoPago,
                                 descripcion(cfdi::Catalogo::MetodoPago, f, f.metodoPago),
                                 f.usoCfdi,
                                 descripcion(cfdi::Catalogo::UsoCFDI, f, f.usoCfdi),
                                 f.sello};
                             // Adds the five SAT cells that match the five columns appended below;
                             // conEstado is decided once for the whole book.
                             if (conEstado)
                                 celdas << celdasEstadoSat(f);
                             fila(celdas);
                         }
                     }});
    // The SAT columns are appended after the sheet is built, and only when some document has a
    // status, so a batch with no queries has no empty SAT columns.
    if (conEstado)
        hojas.back().columnas.insert(hojas.back().columnas.end(),
                                     {texto("Estado SAT", 14), texto("Cancelable", 24),
                                      texto("Estatus de cancelación", 24), texto("EFOS", 8),
                                      fechaHora("Consultado")});

    // Conceptos: one row per concepto of every document that has any, each starting with the eight
    // document cells; this sheet has no EsError filter.
    hojas.push_back(
        {QStringLiteral("Conceptos"), QStringLiteral("conceptos.csv"),
         columnasDocumento() +
             std::vector<ColumnaLibro>{
                 texto("Clave prod/serv", 10), texto("No. identificación", 14), numero("Cantidad"),
                 texto("Clave unidad", 8), texto("Unidad", 10), texto("Descripción", 40),
                 numero("Valor unitario"), monto("Importe"), monto("Descuento"),
                 texto("Objeto imp.", 8), monto("IVA trasladado"), monto("IVA retenido"),
                 monto("ISR retenido"), monto("IEPS trasladado"), monto("IEPS retenido")},
         [&docs](const Fila& fila) {
             for (const auto& d : docs) {
                 if (d->conceptos.empty())
                     continue;
                 const QStringList documento = celdasDocumento(d->fila);
                 for (const FilaConcepto& c : d->conceptos)
                     fila(documento +
                          QStringList{c.claveProdServ, c.noIdentificacion, importe(c.cantidad),
                                      c.claveUnidad, c.unidad, c.descripcion,
                                      importe(c.valorUnitario), importe(c.importe),
                                      importe(c.descuento), c.objetoImp, importe(c.ivaTrasladado),
                                      importe(c.ivaRetenido), importe(c.isrRetenido),
                                      importe(c.iepsTrasladado), importe(c.iepsRetenido)});
             }
         }});

    // Pagos: one row per FilaPago, with the payment's number written as a plain number;
    // Parcialidad is already text but sits in a Numero column, so the CSV writes it as a number.
    hojas.push_back(
        {QStringLiteral("Pagos"), QStringLiteral("pagos.csv"),
         columnasDocumento() +
             std::vector<ColumnaLibro>{
                 numero("Pago"), fechaHora("Fecha de pago"), texto("Forma de pago", 10),
                 texto("Moneda", 8), monto("Monto"), texto("Documento relacionado", 37),
                 texto("Serie DR", 8), texto("Folio DR", 10), texto("Moneda DR", 8),
                 numero("Equivalencia DR"), numero("Parcialidad"), monto("Saldo anterior"),
                 monto("Importe pagado"), monto("Saldo insoluto")},
         [&docs](const Fila& fila) {
             for (const auto& d : docs) {
                 if (d->pagos.empty())
                     continue;
                 const QStringList documento = celdasDocumento(d->fila);
                 for (const FilaPago& p : d->pagos)
                     fila(documento +
                          QStringList{QString::number(p.pago), p.fechaPago, p.formaPago, p.moneda,
                                      importe(p.monto), p.idDocumento, p.serie, p.folio, p.monedaDR,
                                      importe(p.equivalenciaDR), p.parcialidad,
                                      importe(p.saldoAnterior), importe(p.importePagado),
                                      importe(p.saldoInsoluto)});
             }
         }});

    // Nómina: the employee's name is the receptor's name of the comprobante, and the days paid are
    // written like an amount in a Numero column.
    hojas.push_back(
        {QStringLiteral("Nómina"), QStringLiteral("nomina.csv"),
         columnasDocumento() +
             std::vector<ColumnaLibro>{texto("Nombre del empleado", 30), texto("CURP", 19),
                                       texto("Número de empleado", 10), texto("Tipo de nómina", 8),
                                       fecha("Fecha de pago"), fecha("Fecha inicial de pago"),
                                       fecha("Fecha final de pago"), numero("Días pagados"),
                                       monto("Total percepciones"), monto("Total deducciones"),
                                       monto("Total otros pagos"), monto("Neto")},
         [&docs](const Fila& fila) {
             for (const auto& d : docs) {
                 if (d->nominas.empty())
                     continue;
                 const QStringList documento = celdasDocumento(d->fila);
                 for (const FilaNomina& n : d->nominas)
                     fila(documento + QStringList{d->fila.receptorNombre, n.curp, n.numEmpleado,
                                                  n.tipoNomina, n.fechaPago, n.fechaInicialPago,
                                                  n.fechaFinalPago, importe(n.diasPagados),
                                                  importe(n.totalPercepciones),
                                                  importe(n.totalDeducciones),
                                                  importe(n.totalOtrosPagos), importe(n.neto)});
             }
         }});

    // Retenciones has its own leading columns (Folio but no Serie, and the issue date); every
    // document's retenciones are listed, and the key's description comes from the ClavesRetencion
    // table.
    hojas.push_back(
        {QStringLiteral("Retenciones"),
         QStringLiteral("retenciones.csv"),
         {texto("UUID", 37), texto("Archivo", 30), texto("Estado", 12), texto("Folio", 10),
          fechaHora("Fecha de expedición"), texto("RFC emisor", 14), texto("Nombre emisor", 30),
          texto("RFC receptor", 14), texto("Nombre receptor", 30), texto("Ejercicio", 8),
          texto("Mes inicial", 6), texto("Mes final", 6), texto("Clave de retención", 8),
          texto("Clave de retención (descripción)", 30), monto("Base"), texto("Impuesto", 8),
          texto("Impuesto (nombre)", 8), texto("Tipo de pago", 14), monto("Monto retenido")},
         [&docs](const Fila& fila) {
             for (const auto& d : docs) {
                 const FilaResumen& f = d->fila;
                 for (const FilaRetencion& r : d->retenciones)
                     fila({f.uuid, f.archivo, TextoEstado(f.estado), f.folio, f.fecha, f.emisorRfc,
                           f.emisorNombre, f.receptorRfc, f.receptorNombre, r.ejercicio,
                           r.mesInicial, r.mesFinal, r.cveRetenc,
                           cfdi::TablaDescripcion(QLatin1StringView(cfdi::tablas::ClavesRetencion),
                                                  r.cveRetenc),
                           importe(r.base), r.impuesto, nombreImpuesto(r.impuesto), r.tipoPago,
                           importe(r.montoRetenido)});
             }
         }});

    // Errores lists only error rows, with their version and their reason, so each input that could
    // not be read still gets a row.
    hojas.push_back(
        {QStringLiteral("Errores"),
         QStringLiteral("errores.csv"),
         {texto("Archivo", 40), texto("Estado", 14), texto("Versión", 9), texto("Motivo", 60)},
         [&docs](const Fila& fila) {
             for (const auto& d : docs) {
                 const FilaResumen& f = d->fila;
                 if (EsError(f))
                     fila({f.archivo, TextoEstado(f.estado), f.version, f.motivo});
             }
         }});

    // The sums per currency of the stamped documents, never two currencies together.
    auto totales =
        std::make_shared<std::map<QString, TotalesMoneda>>(SumarPorMoneda(filasComprobantes()));
    // Unlike the other sheets, Totales captures the sums, computed when hojas() runs, by shared
    // pointer; the sheet keeps them alive by itself, and std::map gives one row per currency,
    // sorted by currency code.
    hojas.push_back(
        {QStringLiteral("Totales"),
         QStringLiteral("totales.csv"),
         {texto("Moneda", 8), numero("Documentos"), monto("Subtotal"), monto("Descuento"),
          monto("IVA trasladado"), monto("IVA retenido"), monto("ISR retenido"),
          monto("IEPS trasladado"), monto("IEPS retenido"), monto("Impuestos locales trasladados"),
          monto("Impuestos locales retenidos"), monto("Total"), texto("Nota", 50)},
         [totales](const Fila& fila) {
             for (const auto& [moneda, t] : *totales) {
                 QStringList notas;
                 // Documents whose total could not be read are counted here, so the sum can be
                 // seen to be short.
                 if (t.sinTotal > 0)
                     notas << QStringLiteral("%1 sin total legible: la suma no los incluye")
                                  .arg(t.sinTotal);
                 // An overflowing sum is reported in the row instead of being shown as if it were
                 // complete.
                 if (!t.exacto)
                     notas << QStringLiteral("una suma excede el rango de un importe exacto y "
                                             "se detuvo");
                 fila({moneda, QString::number(t.documentos), t.subTotal.toString(),
                       t.descuento.toString(), t.ivaTrasladado.toString(), t.ivaRetenido.toString(),
                       t.isrRetenido.toString(), t.iepsTrasladado.toString(),
                       t.iepsRetenido.toString(), t.localesTrasladados.toString(),
                       t.localesRetenidos.toString(), t.total.toString(),
                       notas.join(QStringLiteral("; "))});
             }
         }});
    return hojas;
}

// The file names are taken from an empty book; only the SAT columns depend on the documents, never
// the set of sheets or their names.
QStringList LibroResumen::archivosCsv() {
    QStringList nombres;
    for (const HojaLibro& h : LibroResumen().hojas())
        nombres << h.archivoCsv;
    return nombres;
}

// Gives the spreadsheet serial number: days since the 1899-12-30 base plus the time as a fraction
// of a day, so 12:00:00 adds 0.5 and 18:00:00 adds 0.75.
std::optional<double> FechaSerial(const QString& texto) {
    // "YYYY-MM-DD", then optionally "THH:MM:SS" and whatever zone follows.
    if (texto.size() < 10 || texto[4] != u'-' || texto[7] != u'-')
        return std::nullopt;
    const auto digitos = [&texto](int from, int count, int& value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            // isDigit also accepts non-ASCII digits, all of which have codes above '9', so the
            // second test leaves only 0 to 9.
            if (!texto[i].isDigit() || texto[i].unicode() > u'9')
                return false;
            value = value * 10 + (texto[i].unicode() - u'0');
        }
        return true;
    };
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (!digitos(0, 4, y) || !digitos(5, 2, m) || !digitos(8, 2, d))
        return std::nullopt;
    // Anything longer than a date must carry a full time; what follows the seconds, such as a
    // fraction or a zone, is ignored, and "YYYY-MM-DDTHH" with no minutes is rejected.
    if (texto.size() > 10) {
        if (texto.size() < 19 || texto[10] != u'T' || texto[13] != u':' || texto[16] != u':' ||
            !digitos(11, 2, hh) || !digitos(14, 2, mm) || !digitos(17, 2, ss) || hh > 23 ||
            mm > 59 || ss > 59)
            return std::nullopt;
    }
    // QDate rejects impossible dates, such as month 13 or a 31st day in a 30-day month, so such
    // text gives no serial number.
    const QDate date(y, m, d);
    // Spreadsheet dates start in 1900; earlier ones are no date there.
    if (!date.isValid() || y < 1900)
        return std::nullopt;
    // The base is day 0, so the day after it gives 1.
    const qint64 days = date.toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    return static_cast<double>(days) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

namespace {

// The message for an output that already exists, with the path in the system's own separators.
QString existente(const QString& ruta) {
    return QStringLiteral("%1 ya existe").arg(QDir::toNativeSeparators(ruta));
}

} // namespace

// The output is opened before anything is built, so with reemplazar false an existing file stops
// the work before the book is formed.
bool LibroResumen::escribirXlsx(const QString& ruta, bool reemplazar, QString& error,
                                const QStringList& entradas) const {
    OutputFile salida;
    switch (salida.open(ruta, entradas, reemplazar ? Existing::Replace : Existing::Keep)) {
    case OutputResult::Written:
        break;
    case OutputResult::Exists:
        error = existente(ruta);
        return false;
    case OutputResult::Failed:
        error = salida.reason();
        return false;
    }
    // libxlsxwriter writes to a file it names itself: a temporary one, whose bytes then go
    // into the output, which takes its name only when they are all there.
    QTemporaryFile temporal(QDir(QDir::tempPath()).filePath(QStringLiteral("velkaro-XXXXXX.xlsx")));
    // The temporary file is opened only so it gets a unique name, then closed so the xlsx writer
    // can write to it by that name; QTemporaryFile deletes it when it goes out of scope.
    if (!temporal.open()) {
        error = QStringLiteral("no se pudo crear el archivo temporal del libro: %1")
                    .arg(temporal.errorString());
        return false;
    }
    temporal.close();
    if (!FormarLibroXlsx(hojas(), QFile::encodeName(temporal.fileName()), error))
        return false;
    // Copies the temporary file in 1 MiB blocks (1 << 20 = 1,048,576 bytes) and stops at the first
    // short write; an empty read ends the loop both at the end of the file and on an error, so the
    // error is checked afterwards.
    const bool copiado = salida.fill([&temporal](QIODevice& out) {
        if (!temporal.open())
            return false;
        QByteArray bloque;
        while (!(bloque = temporal.read(1 << 20)).isEmpty())
            if (out.write(bloque) != bloque.size())
                return false;
        return temporal.error() == QFileDevice::NoError;
    });
    // commit is told whether the copy succeeded; anything other than Written is reported with the
    // output's own reason.
    if (salida.commit(copiado) != OutputResult::Written) {
        error = salida.reason();
        return false;
    }
    return true;
}

// The folder is created first; with reemplazar false, every sheet's file is checked before any is
// written, so one existing file stops everything before a partial set is written. isSymLink
// catches a broken link, for which exists() is false.
bool LibroResumen::escribirCsv(const QString& carpeta, bool reemplazar, QString& error,
                               const QStringList& entradas) const {
    if (!MakeFolders(carpeta)) {
        error = QStringLiteral("no se puede crear la carpeta %1")
                    .arg(QDir::toNativeSeparators(carpeta));
        return false;
    }
    const std::vector<HojaLibro> todas = hojas();
    const QDir dir(carpeta);
    if (!reemplazar)
        for (const HojaLibro& h : todas)
            if (QFileInfo(dir.filePath(h.archivoCsv)).exists() ||
                QFileInfo(dir.filePath(h.archivoCsv)).isSymLink()) {
                error = existente(dir.filePath(h.archivoCsv));
                return false;
            }
    // Sheets are written one after another, so a failure partway through leaves the earlier files
    // written.
    for (const HojaLibro& hoja : todas) {
        const QString ruta = dir.filePath(hoja.archivoCsv);
        const auto escribir = [&hoja](QIODevice& out) {
            // A UTF-8 byte order mark comes first, so spreadsheet programs read accented names as
            // UTF-8.
            bool ok = out.write("\xEF\xBB\xBF", 3) == 3;
            // Fields are joined by commas, and lines end with CRLF; ok is sticky, so after the
            // first failed write every later write is skipped.
            const auto linea = [&](const QStringList& campos) {
                const QByteArray bytes = (campos.join(u',') + QLatin1String("\r\n")).toUtf8();
                ok = ok && out.write(bytes) == bytes.size();
            };
            QStringList encabezado;
            for (const ColumnaLibro& c : hoja.columnas)
                encabezado << CampoCsv(c.nombre);
            linea(encabezado);
            hoja.filas([&](const QStringList& celdas) {
                // After a failed write the remaining rows are skipped rather than written.
                if (!ok)
                    return;
                QStringList campos;
                campos.reserve(celdas.size());
                for (qsizetype i = 0; i < celdas.size(); ++i) {
                    // Each cell's kind comes from the column at the same position, so every row
                    // must have no more cells than the sheet has columns.
                    const TipoColumna tipo = hoja.columnas[static_cast<std::size_t>(i)].tipo;
                    // Amounts are written exactly, never after an apostrophe: "-0.50" stays
                    // a number.
                    campos << (tipo == TipoColumna::Importe || tipo == TipoColumna::Numero
                                   ? CampoCsv(celdas[i])
                                   : TextoCsv(celdas[i]));
                }
                linea(campos);
            });
            return ok;
        };
        QString razon;
        // Exists can still come back here if a file appears between the check above and this
        // write.
        const OutputResult r = WriteOutputFile(ruta, entradas, escribir, razon,
                                               reemplazar ? Existing::Replace : Existing::Keep);
        if (r == OutputResult::Exists) {
            error = existente(ruta);
            return false;
        }
        if (r == OutputResult::Failed) {
            error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(ruta), razon);
            return false;
        }
    }
    return true;
}

} // namespace velkaro::batch
