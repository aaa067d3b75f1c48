#pragma once

#include "batch/resumen.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSortFilterProxyModel>
#include <QString>
#include <map>
#include <vector>

// The rows of the list of a folder's or archive's documents, one per file, and the view of
// them the user narrows: search, filters, sorting and the totals of what is shown.
namespace velkaro::bandeja {

// The list's columns, in their first order.
enum Columna {
    ColFecha,
    ColTipo,
    ColSerie,
    ColFolio,
    ColEmisorRfc,
    ColEmisor,
    ColReceptorRfc,
    ColReceptor,
    ColMoneda,
    ColSubtotal,
    ColDescuento,
    ColIvaTrasladado,
    ColIvaRetenido,
    ColIsrRetenido,
    ColIeps,
    ColLocalesTrasladados,
    ColLocalesRetenidos,
    ColTotal,
    ColUuid,
    ColFormaPago,
    ColMetodoPago,
    ColUsoCfdi,
    ColSello,
    ColEstadoSat,
    ColEstado,
    ColArchivo,
    ColumnCount
};

// The column's caption in the list's header.
QString TituloColumna(int columna);

// An amount as the list shows it: as written, its integer digits grouped by thousands with
// commas ("1234567.5" gives "1,234,567.5"); empty when there is none.
QString TextoImporte(const cfdi::Amount& importe);

// The text of a row's cell, as shown and copied.
QString TextoCelda(const batch::FilaResumen& fila, int columna);

// Every row read so far, in the order read.
class ModeloBandeja : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds rows at the end.
    void agregar(std::vector<batch::FilaResumen> filas);
    // Removes every row.
    void vaciar();
    // Gives row its document's status at the SAT, as answered.
    void ponerEstadoSat(int row, const consulta::EstadoSat& estado);

    const batch::FilaResumen& fila(int row) const { return m_filas[std::size_t(row)]; }
    // The row's texts in lower case, joined: what the search looks in.
    const QString& textoBusqueda(int row) const { return m_busqueda[std::size_t(row)]; }

private:
    std::vector<batch::FilaResumen> m_filas;
    std::vector<QString> m_busqueda;
};

// What the user narrows the list to. Empty texts and null dates narrow nothing.
struct Filtro {
    QString texto;    // any of the row's texts holds it, in any case
    QString tipo;     // the row's tipo, in words ("ingreso"…); empty: every kind
    QDate desde;      // fecha on or after
    QDate hasta;      // fecha on or before
    QString emisor;   // the emisor's RFC or name holds it
    QString receptor; // the receptor's RFC or name holds it
    // The seal's state in words ("válido", "inválido", "no verificable"), or one of the row
    // states EstadoBorradores / EstadoErrores; empty: every row.
    QString estado;
};

// The filter's words for the drafts and for the files that are not read as invoices
// (ilegible, no es factura, sin timbre).
inline const QString EstadoBorradores = QStringLiteral("borradores");
inline const QString EstadoErrores = QStringLiteral("errores");

// The list as shown: the rows the filter lets through, sorted on any column (amounts as
// numbers, dates in time order, texts in alphabetical order).
class VistaBandeja : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit VistaBandeja(ModeloBandeja* modelo, QObject* parent = nullptr);

    void setFiltro(const Filtro& filtro);
    const Filtro& filtro() const { return m_filtro; }

    // The rows shown, in the order shown.
    std::vector<const batch::FilaResumen*> filasVisibles() const;
    // The totals of the rows shown, per currency.
    std::map<QString, batch::TotalesMoneda> totales() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ModeloBandeja* m_modelo;
    Filtro m_filtro;
    QString m_texto, m_emisor, m_receptor; // in lower case
};

// The totals line: per currency, its documents and sums, currencies never added together
// ("MXN: 3 comprobantes · Subtotal 1,000.00 · … · Total 1,160.00"); drafts and errors are not
// counted. Empty text when nothing is added.
QString TextoTotales(const std::map<QString, batch::TotalesMoneda>& totales);

} // namespace velkaro::bandeja
