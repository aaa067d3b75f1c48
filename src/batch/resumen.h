#pragma once

#include "cfdi/invoicefile.h"
#include "cfdi/model.h"
#include "consulta/estadosat.h"
#include "document/decimal.h"
#include "verify/verificacion.h"

#include <QIODevice>
#include <QString>
#include <map>
#include <optional>
#include <vector>

// The summary of a set of documents: one row per file as the reader left it, for the list of a
// folder's or archive's invoices and for the accountant's spreadsheet; the totals of the rows
// per currency; the rows as CSV.
namespace velkaro::batch {

// What a file turned out to be, as its row tells it (TextoEstado gives the word).
enum class EstadoFila {
    Comprobante, // "comprobante": a stamped CFDI 3.2, 3.3, 4.0 or Retenciones, read
    Borrador,    // "borrador": a 3.3, 4.0 or Retenciones without its stamp, read
    SinTimbre,   // "sin timbre": a 3.2 without its stamp (the reader does not read it further)
    NoEsFactura, // "no es factura": well-formed XML of some other document (a CFD 2.x, say)
    Ilegible,    // "ilegible": not readable, not well-formed or past the size limits
};

QString TextoEstado(EstadoFila estado);

// One document in a row. Texts are as written in the file; amounts are the exact decimals
// written, empty where the document has none (or it could not be read: motivo then says so).
struct FilaResumen {
    QString archivo; // the file's name as given
    EstadoFila estado = EstadoFila::Ilegible;
    // Why the file is not a comprobante, in the reader's words; for a comprobante, the amounts
    // the reader could not take, one message each, joined by "; ".
    QString motivo;
    QString version; // "3.2", "3.3", "4.0", "Retenciones 1.0", "Retenciones 2.0"
    QString fecha;   // Fecha; of a Retenciones, FechaExp
    // In words: "ingreso", "egreso", "traslado", "nómina", "pago" ("I", "E", "T", "N", "P");
    // a 3.2 writes the word itself, kept in lower case; "retenciones" for a constancia.
    QString tipo;
    QString serie;
    QString folio; // of a Retenciones, FolioInt
    QString emisorRfc, emisorNombre;
    QString receptorRfc, receptorNombre; // a foreign receptor of a Retenciones: its tax id
    QString moneda; // as written; empty when the document names none (a Retenciones, an old 3.2)
    cfdi::Amount subTotal;
    cfdi::Amount descuento;
    // The comprobante's tax totals by tax: of a 3.3/4.0 its Impuestos lines (002 IVA, 001 ISR,
    // 003 IEPS); of a 3.2 the record's IVA and ISR; of a Retenciones its ImpRetenidos.
    cfdi::Amount ivaTrasladado;
    cfdi::Amount ivaRetenido;
    cfdi::Amount isrRetenido;
    cfdi::Amount iepsTrasladado;
    cfdi::Amount iepsRetenido;
    // The complement of local taxes (implocal), its totals of transfers and of withholdings.
    cfdi::Amount localesTrasladados;
    cfdi::Amount localesRetenidos;
    cfdi::Amount total; // of a Retenciones, MontoTotOperacion
    QString uuid;
    QString formaPago;  // the code (3.3/4.0) or the text (3.2) as written
    QString metodoPago; // the same
    QString usoCfdi;    // the receptor's UsoCFDI (3.3/4.0)
    QString sello;      // the seal's check in words ("válido"…), empty when not checked
    // What the SAT's status service is asked about the document (its QR text); empty when
    // there is nothing to ask, and sinConsulta then says why (a Retenciones, no stamp).
    QString expresion;
    QString sinConsulta;
    // The SAT's answer about the document (or what failed), once the user asked for it.
    std::optional<consulta::EstadoSat> estadoSat;
};

// The row of one read. sello: the result of the seal's check, when one was made.
FilaResumen ResumirLectura(const QString& archivo, const cfdi::InvoiceRead& read,
                           std::optional<verify::Resultado> sello = std::nullopt);

// The details of a document for the accountant's spreadsheet: one row per line of what it
// holds. The document's own fields (UUID, file, serie, folio, parties) are those of its
// FilaResumen and are not repeated here. Texts are as written; amounts the exact decimals.

// One concept of a 3.2, 3.3 or 4.0. The taxes are the sums of the concept's own tax lines by
// tax (a 3.2 has none per concept).
struct FilaConcepto {
    QString claveProdServ;
    QString noIdentificacion;
    cfdi::Amount cantidad;
    QString claveUnidad;
    QString unidad;
    QString descripcion;
    cfdi::Amount valorUnitario;
    cfdi::Amount importe;
    cfdi::Amount descuento;
    QString objetoImp;
    cfdi::Amount ivaTrasladado;
    cfdi::Amount ivaRetenido;
    cfdi::Amount isrRetenido;
    cfdi::Amount iepsTrasladado;
    cfdi::Amount iepsRetenido;
};

// One document paid by a payment of a receipt of payment (Pagos 1.0 and 2.0); a payment that
// names no document gives one row with the payment alone.
struct FilaPago {
    int pago = 0; // which Pago of the complement, from 1
    QString fechaPago;
    QString formaPago;
    QString moneda;
    cfdi::Amount monto;
    QString idDocumento;
    QString serie;
    QString folio;
    QString monedaDR;
    cfdi::Amount equivalenciaDR; // 2.0 EquivalenciaDR; 1.0 TipoCambioDR
    QString parcialidad;
    cfdi::Amount saldoAnterior;
    cfdi::Amount importePagado;
    cfdi::Amount saldoInsoluto;
};

// One payslip (a Nómina 1.2 complement). The employee's RFC and name are the receptor's.
struct FilaNomina {
    QString curp;
    QString numEmpleado;
    QString tipoNomina;
    QString fechaPago;
    QString fechaInicialPago;
    QString fechaFinalPago;
    cfdi::Amount diasPagados;
    cfdi::Amount totalPercepciones;
    cfdi::Amount totalDeducciones;
    cfdi::Amount totalOtrosPagos;
    cfdi::Amount neto; // the comprobante's Total
};

// One withheld tax (ImpRetenidos) of a Retenciones constancia; a constancia that lists none
// gives one row with its period and key alone.
struct FilaRetencion {
    QString ejercicio;
    QString mesInicial;
    QString mesFinal;
    QString cveRetenc;
    cfdi::Amount base;
    QString impuesto; // as written: "001" (2.0), "01" (1.0)
    QString tipoPago;
    cfdi::Amount montoRetenido;
};

// Everything summarised of one document: its row and, for the spreadsheet, its details.
struct ResumenDocumento {
    FilaResumen fila;
    std::vector<FilaConcepto> conceptos;
    std::vector<FilaPago> pagos;
    std::vector<FilaNomina> nominas;
    std::vector<FilaRetencion> retenciones;
};

// The summary of one read. sello: the result of the seal's check, when one was made.
ResumenDocumento Resumir(const QString& archivo, const cfdi::InvoiceRead& read,
                         std::optional<verify::Resultado> sello = std::nullopt);

// The row of a file that could not even be read as bytes (a folder that cannot be listed, an
// archive's entry past its limits…): ilegible, with why.
FilaResumen FilaIlegible(const QString& archivo, const QString& motivo);

// The sums of the rows of one currency.
struct TotalesMoneda {
    int documentos = 0; // rows added
    Decimal subTotal, descuento, ivaTrasladado, ivaRetenido, isrRetenido, iepsTrasladado,
        iepsRetenido, localesTrasladados, localesRetenidos, total;
    // Rows added without their total (an amount the reader could not take): the sums then
    // fall short of the documents.
    int sinTotal = 0;
    // False when a sum went past the range of an exact decimal; it then stops there.
    bool exacto = true;
};

// The totals of the rows per currency (the key is the moneda as written, "" for the documents
// that name none), never adding two currencies together. Only stamped documents (estado
// Comprobante) are added: a draft is no fiscal document yet and would count an invoice twice
// once its stamped copy sits beside it. Every amount is added as written, whatever the kind:
// the sums are those of the documents listed (a list filtered to its egresos gives the credit
// notes' total), never a balance the reader would have to take apart.
std::map<QString, TotalesMoneda> SumarPorMoneda(const std::vector<const FilaResumen*>& filas);
std::map<QString, TotalesMoneda> SumarPorMoneda(const std::vector<FilaResumen>& filas);

// One CSV field as RFC 4180 writes it: quoted, with its quotes doubled, when it holds a comma,
// a quote or a line break.
QString CampoCsv(const QString& text);
// A text field so that no spreadsheet program takes it for a formula: one that begins with
// "=", "+", "-" or "@" (or a tab or carriage return) goes after an apostrophe; then CampoCsv.
QString TextoCsv(const QString& text);

// The column names of the CSV, in order.
QStringList ColumnasCsv();

// Writes the rows as CSV to out: UTF-8 with its byte order mark (so spreadsheet programs take
// the accents), a header row of ColumnasCsv, then one line per row, every document included
// with its motivo; fields separated by commas, lines ended by CRLF, a field holding a comma, a
// quote or a line break quoted with its quotes doubled. Amounts are written exactly as the
// decimal (point as decimal mark, no grouping). False when a write failed.
bool EscribirCsvComprobantes(QIODevice& out, const std::vector<FilaResumen>& filas);

} // namespace velkaro::batch
