#pragma once

#include "batch/resumen.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The accountant's spreadsheet of a set of documents: a workbook (.xlsx) of sheets
// "Comprobantes", "Conceptos", "Pagos", "Nómina", "Retenciones", "Errores" and "Totales", or the
// same sheets as one CSV file each.
namespace velkaro::batch {

// How a column's values are written: a text as it is; an amount as a number shown with two
// decimals; a quantity, a rate or a count of days as a number shown as written; a date with
// or without its time as a date of the spreadsheet.
enum class TipoColumna { Texto, Importe, Numero, FechaHora, Fecha };

struct ColumnaLibro {
    QString nombre;
    TipoColumna tipo = TipoColumna::Texto;
    double ancho = 12; // in characters of the spreadsheet's default font
};

// One sheet: its columns, and its rows given one after the other to a callback as the texts of
// their cells (amounts the exact decimal, dates as written; an empty text is an empty cell).
struct HojaLibro {
    QString nombre;     // "Comprobantes"…
    QString archivoCsv; // "comprobantes.csv"…
    std::vector<ColumnaLibro> columnas;
    std::function<void(const std::function<void(const QStringList&)>&)> filas;
};

// Writes the sheets as an .xlsx workbook to the file at path (libxlsxwriter names it itself);
// false with why in error when it cannot. Lives apart (libroxlsx.cpp), with libxlsxwriter, so
// that a program can load it only when a workbook is written.
bool FormarLibroXlsx(const std::vector<HojaLibro>& hojas, const QByteArray& path, QString& error);

// The documents of a workbook, gathered in the order their rows appear.
class LibroResumen {
public:
    void agregar(const ResumenDocumento& documento);
    // Shares the summary the batch made instead of copying it.
    void agregar(std::shared_ptr<const ResumenDocumento> documento);

    // Every row given, in order (the files listed in "Errores" too).
    qsizetype filas() const { return qsizetype(m_documentos.size()); }
    const FilaResumen& fila(qsizetype i) const { return m_documentos[std::size_t(i)]->fila; }
    // Gives row i the SAT's answer about its document: the sheet "Comprobantes" then has the
    // columns of the SAT's status (Estado SAT, Cancelable, Estatus de cancelación, EFOS,
    // Consultado).
    void ponerEstadoSat(qsizetype i, consulta::EstadoSat estado);

    // The documents read (stamped or drafts), and the files listed in "Errores".
    qsizetype documentos() const;
    qsizetype errores() const;
    // The rows of the documents read, for SumarPorMoneda.
    std::vector<const FilaResumen*> filasComprobantes() const;

    // The sheets, in their order in the workbook.
    std::vector<HojaLibro> hojas() const;

    // Writes the workbook whole (a temporary beside it, named when complete); an existing file
    // is replaced only with reemplazar. False with error in words for the user. entradas: the
    // files the run read, never written over.
    bool escribirXlsx(const QString& ruta, bool reemplazar, QString& error,
                      const QStringList& entradas = {}) const;
    // Writes one CSV per sheet into the folder (comprobantes.csv, conceptos.csv, pagos.csv,
    // nomina.csv, retenciones.csv, errores.csv, totales.csv), quoted as EscribirCsvComprobantes
    // does; the folder is made when missing. Without reemplazar nothing is written when any of
    // the files exists.
    bool escribirCsv(const QString& carpeta, bool reemplazar, QString& error,
                     const QStringList& entradas = {}) const;

    // The names of the CSV files escribirCsv writes.
    static QStringList archivosCsv();

private:
    std::vector<std::shared_ptr<const ResumenDocumento>> m_documentos;
};

// True when the row is listed in "Errores": a file not read, or read and not an invoice. A draft
// is a document (in "Comprobantes", its estado saying so).
bool EsError(const FilaResumen& fila);

// The date (and time) of a CFDI text, "2024-03-04T05:06:07" or "2024-03-04" (a zone after the
// time, as Retenciones 1.0 writes it, is left out: the time stays the one written), as the
// serial number of a spreadsheet date (days since 1899-12-30, the time as the fraction of a
// day); nothing when the text is no such date.
std::optional<double> FechaSerial(const QString& texto);

} // namespace velkaro::batch
