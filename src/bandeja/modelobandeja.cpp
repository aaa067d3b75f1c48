/*
 * Turns summary rows into table cells and keeps them for Qt views. ModeloBandeja owns the rows in
 * read order, with a lower-case search text per row built as each is added. VistaBandeja is a
 * proxy over it that filters and sorts by reading the rows themselves rather than cell texts.
 * TextoCelda and TextoImporte produce the texts that display, tooltips, search, copying and text
 * sorting share. TextoTotales renders per-currency sums of the rows the proxy lets through.
 */
#include "bandeja/modelobandeja.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

namespace velkaro::bandeja {

using batch::EstadoFila;
using batch::FilaResumen;

namespace {

// The amount of a row in an amount's column; null for the other columns.
const cfdi::Amount* importeDe(const FilaResumen& f, int columna) {
    // The nine amount columns map to their fields; a non-null result is also the test for "amount
    // column", which gives right alignment, numeric sorting and exclusion from the search text.
    switch (columna) {
    case ColSubtotal:
        return &f.subTotal;
    case ColDescuento:
        return &f.descuento;
    case ColIvaTrasladado:
        return &f.ivaTrasladado;
    case ColIvaRetenido:
        return &f.ivaRetenido;
    case ColIsrRetenido:
        return &f.isrRetenido;
    case ColIeps:
        return &f.iepsTrasladado;
    case ColLocalesTrasladados:
        return &f.localesTrasladados;
    case ColLocalesRetenidos:
        return &f.localesRetenidos;
    case ColTotal:
        return &f.total;
    default:
        return nullptr;
    }
}

QDate fechaDe(const FilaResumen& f) {
    // Only the yyyy-mm-dd prefix is parsed, so a time after it is ignored; a shorter or malformed
    // fecha gives an invalid date.
    return QDate::fromString(f.fecha.left(10), Qt::ISODate);
}

bool contiene(const QString& rfc, const QString& nombre, const QString& buscado) {
    // An empty search matches every row; otherwise the RFC or the name holding it, in any case, is
    // enough.
    return buscado.isEmpty() || rfc.contains(buscado, Qt::CaseInsensitive) ||
           nombre.contains(buscado, Qt::CaseInsensitive);
}

} // namespace

QString TituloColumna(int columna) {
    // Entries must follow the Columna enum's order, since the array is indexed by column number
    // and sized by ColumnCount.
    static const char* const titulos[ColumnCount] = {
        "Fecha",
        "Tipo",
        "Serie",
        "Folio",
        "RFC emisor",
        "Emisor",
        "RFC receptor",
        "Receptor",
        "Moneda",
        "Subtotal",
        "Descuento",
        "IVA trasladado",
        "IVA retenido",
        "ISR retenido",
        "IEPS",
        "Imp. locales trasladados",
        "Imp. locales retenidos",
        "Total",
        "UUID",
        "Forma de pago",
        "Método de pago",
        "Uso del CFDI",
        "Sello",
        "Estado SAT",
        "Estado",
        "Archivo",
    };
    // A section outside 0 to ColumnCount-1 gets an empty caption instead of reading past the
    // array.
    return columna >= 0 && columna < ColumnCount ? QString::fromUtf8(titulos[columna]) : QString();
}

QString TextoImporte(const cfdi::Amount& importe) {
    // An absent amount gives an empty cell, not "0".
    if (!importe)
        return {};
    const std::string entero = importe->integerDigits();
    QString texto;
    texto.reserve(int(entero.size()) + 8);
    if (importe->isNegative())
        texto += u'-';
    for (std::size_t i = 0; i < entero.size(); ++i) {
        // A comma goes before each digit that leaves a multiple of three digits after it: for
        // "12345" only before index 2, giving "12,345"; "123" gets none.
        if (i > 0 && (entero.size() - i) % 3 == 0)
            texto += u',';
        texto += QLatin1Char(entero[i]);
    }
    // Fraction digits are added as the amount holds them, so a scale of 0 shows no point at all.
    if (importe->scale() > 0)
        texto += u'.' + QString::fromStdString(importe->fractionDigits());
    return texto;
}

QString TextoCelda(const FilaResumen& f, int columna) {
    // Amount columns are answered first, so the switch below handles only text columns.
    if (const cfdi::Amount* importe = importeDe(f, columna))
        return TextoImporte(*importe);
    switch (columna) {
    case ColFecha: {
        QString fecha = f.fecha;
        // The ISO separator becomes a space: "yyyy-mm-ddThh:mm:ss" shows as "yyyy-mm-dd hh:mm:ss";
        // a bare date is left as it is.
        if (fecha.size() > 10 && fecha[10] == u'T')
            fecha[10] = u' ';
        return fecha;
    }
    case ColTipo:
        return f.tipo;
    case ColSerie:
        return f.serie;
    case ColFolio:
        return f.folio;
    case ColEmisorRfc:
        return f.emisorRfc;
    case ColEmisor:
        return f.emisorNombre;
    case ColReceptorRfc:
        return f.receptorRfc;
    case ColReceptor:
        return f.receptorNombre;
    case ColMoneda:
        return f.moneda;
    case ColUuid:
        return f.uuid;
    case ColFormaPago:
        return f.formaPago;
    case ColMetodoPago:
        return f.metodoPago;
    case ColUsoCfdi:
        return f.usoCfdi;
    case ColSello:
        return f.sello;
    case ColEstadoSat:
        if (!f.estadoSat)
            return {};
        // The brief status, with " · EFOS" appended when the issuer is on that list; the full
        // answer goes in the tooltip.
        return f.estadoSat->efos
                   ? consulta::TextoEstadoBreve(*f.estadoSat) + QStringLiteral(" · EFOS")
                   : consulta::TextoEstadoBreve(*f.estadoSat);
    case ColEstado:
        // What the file is, and for anything but a sound comprobante, why.
        return f.motivo.isEmpty()
                   ? batch::TextoEstado(f.estado)
                   : QStringLiteral("%1: %2").arg(batch::TextoEstado(f.estado), f.motivo);
    case ColArchivo:
        return f.archivo;
    default:
        return {};
    }
}

int ModeloBandeja::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_filas.size());
}

int ModeloBandeja::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ModeloBandeja::data(const QModelIndex& index, int role) const {
    // Refuses indexes that are invalid or past the current rows, such as ones left over from
    // before a reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FilaResumen& f = fila(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return TextoCelda(f, index.column());
    case Qt::ToolTipRole:
        // The SAT's whole answer and its time.
        if (index.column() == ColEstadoSat && f.estadoSat)
            return QStringLiteral("%1\nConsultado el %2")
                .arg(consulta::TextoEstado(*f.estadoSat), consulta::TextoHora(*f.estadoSat));
        return TextoCelda(f, index.column());
    case Qt::TextAlignmentRole:
        // Amounts are right aligned so their digits line up.
        if (importeDe(f, index.column()))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // One colour for one meaning, as the window's seal line: red what failed (a file that
        // is no sound comprobante, a seal that does not hold), amber a draft or a SAT test
        // certificate, grey what could not be checked; green the seal that holds.
        const QColor rojo(0xa4, 0x1b, 0x1b), ambar(0x8a, 0x5a, 0x00), gris(0x66, 0x66, 0x66),
            verde(0x1e, 0x6b, 0x25);
        // The SAT's status: green vigente, red cancelled, unknown or its issuer on the EFOS
        // list, grey what could not be asked.
        if (index.column() == ColEstadoSat && f.estadoSat) {
            const consulta::EstadoSat& e = *f.estadoSat;
            // An unanswered query is grey; an answered one is green only when vigente and not on
            // the EFOS list, otherwise red.
            return QBrush(!e.respondida() ? gris : e.vigente() && !e.efos ? verde : rojo);
        }
        // The tests run in this order, so a draft with an invalid seal is red, not amber; these
        // colours cover every cell of the row, while green is given only to the Sello cell.
        if (f.estado == EstadoFila::Ilegible || f.estado == EstadoFila::NoEsFactura ||
            f.estado == EstadoFila::SinTimbre || f.sello == u"inválido")
            return QBrush(rojo);
        if (f.estado == EstadoFila::Borrador || f.sello == u"certificado de pruebas")
            return QBrush(ambar);
        if (f.sello == u"no verificable")
            return QBrush(gris);
        if (index.column() == ColSello && f.sello == u"válido")
            return QBrush(verde);
        // A sound row with nothing to flag keeps the view's default colour.
        return {};
    }
    default:
        return {};
    }
}

QVariant ModeloBandeja::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal captions are set here; every other case falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return TituloColumna(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ModeloBandeja::agregar(std::vector<FilaResumen> filas) {
    if (filas.empty())
        return;
    // New rows take places first through first+n-1; beginInsertRows must come before the vectors
    // grow so attached views stay in step.
    const int first = rowCount();
    beginInsertRows({}, first, first + int(filas.size()) - 1);
    m_filas.reserve(m_filas.size() + filas.size());
    m_busqueda.reserve(m_busqueda.size() + filas.size());
    for (FilaResumen& f : filas) {
        QString texto;
        // Amount columns are left out of the search text, and each cell is followed by a newline,
        // which the one-line search box cannot hold, so a search never matches across two cells.
        for (int c = 0; c < ColumnCount; ++c) {
            if (!importeDe(f, c))
                texto += TextoCelda(f, c) + u'\n';
        }
        // Lowered once here so each filter pass only compares with m_texto, which setFiltro lowers
        // too; m_busqueda and m_filas grow together and share row numbers.
        m_busqueda.push_back(texto.toLower());
        m_filas.push_back(std::move(f));
    }
    endInsertRows();
}

void ModeloBandeja::ponerEstadoSat(int row, const consulta::EstadoSat& estado) {
    // An answer for a row that no longer exists, such as one from before vaciar, is dropped.
    if (row < 0 || row >= rowCount())
        return;
    m_filas[std::size_t(row)].estadoSat = estado;
    const QModelIndex celda = index(row, ColEstadoSat);
    // Only the SAT status cell is signalled as changed.
    emit dataChanged(celda, celda);
}

void ModeloBandeja::vaciar() {
    // A full reset: views drop every index and selection at once rather than row by row.
    beginResetModel();
    m_filas.clear();
    m_busqueda.clear();
    endResetModel();
}

VistaBandeja::VistaBandeja(ModeloBandeja* modelo, QObject* parent)
    : QSortFilterProxyModel(parent), m_modelo(modelo) {
    // m_modelo is kept with its own type so filtering and sorting can read FilaResumen by source
    // row.
    setSourceModel(modelo);
}

void VistaBandeja::setFiltro(const Filtro& filtro) {
    m_filtro = filtro;
    // Only the free text is lowered; emisor and receptor are just trimmed, and contiene matches
    // them in any case.
    m_texto = filtro.texto.trimmed().toLower();
    m_emisor = filtro.emisor.trimmed();
    m_receptor = filtro.receptor.trimmed();
    // Reruns the row filter over every source row.
    invalidateRowsFilter();
}

bool VistaBandeja::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const FilaResumen& f = m_modelo->fila(sourceRow);
    // The tipo must equal the combo's word exactly.
    if (!m_filtro.tipo.isEmpty() && f.tipo != m_filtro.tipo)
        return false;
    if (!m_filtro.estado.isEmpty()) {
        // The estado word picks one of three tests: drafts only, anything that is neither a
        // comprobante nor a draft, or else an exact match with the row's sello text.
        if (m_filtro.estado == EstadoBorradores) {
            if (f.estado != EstadoFila::Borrador)
                return false;
        } else if (m_filtro.estado == EstadoErrores) {
            if (f.estado == EstadoFila::Comprobante || f.estado == EstadoFila::Borrador)
                return false;
        } else if (f.sello != m_filtro.estado) {
            return false;
        }
    }
    // With either bound set, a row whose fecha cannot be parsed is hidden; both bounds include
    // their day.
    if (m_filtro.desde.isValid() || m_filtro.hasta.isValid()) {
        const QDate fecha = fechaDe(f);
        if (!fecha.isValid() || (m_filtro.desde.isValid() && fecha < m_filtro.desde) ||
            (m_filtro.hasta.isValid() && fecha > m_filtro.hasta))
            return false;
    }
    if (!contiene(f.emisorRfc, f.emisorNombre, m_emisor) ||
        !contiene(f.receptorRfc, f.receptorNombre, m_receptor))
        return false;
    // A substring search in the lowered row text that agregar prepared.
    return m_texto.isEmpty() || m_modelo->textoBusqueda(sourceRow).contains(m_texto);
}

bool VistaBandeja::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const FilaResumen& a = m_modelo->fila(left.row());
    const FilaResumen& b = m_modelo->fila(right.row());
    // Both indexes belong to the sorted column, so left's column serves for both.
    const int columna = left.column();
    if (const cfdi::Amount* x = importeDe(a, columna)) {
        // importeDe depends only on the column, so b's pointer exists whenever a's does; a missing
        // amount sorts before a present one, and two missing compare equal.
        const cfdi::Amount& y = *importeDe(b, columna);
        // A row without the amount sorts before every amount.
        if (!*x || !y)
            return !*x && y;
        // Present amounts compare as numbers, so 9.5 sorts before 10.
        return *x < *y;
    }
    // Dates as written (yyyy-mm-ddThh:mm:ss) sort in time order as texts.
    if (columna == ColFecha)
        return a.fecha < b.fecha;
    // Every other text compares by the user's locale rather than by character codes.
    return QString::localeAwareCompare(TextoCelda(a, columna), TextoCelda(b, columna)) < 0;
}

std::vector<const FilaResumen*> VistaBandeja::filasVisibles() const {
    std::vector<const FilaResumen*> filas;
    const int n = rowCount();
    filas.reserve(std::size_t(n));
    // Walks the proxy's rows in display order and maps each back to its model row.
    for (int row = 0; row < n; ++row)
        filas.push_back(&m_modelo->fila(mapToSource(index(row, 0)).row()));
    return filas;
}

std::map<QString, batch::TotalesMoneda> VistaBandeja::totales() const {
    // Sums only the rows now shown; SumarPorMoneda decides which of them count.
    return batch::SumarPorMoneda(filasVisibles());
}

QString TextoTotales(const std::map<QString, batch::TotalesMoneda>& totales) {
    QStringList lineas;
    // std::map gives currencies in code order, with the empty currency, shown as "Sin moneda",
    // first.
    for (const auto& [moneda, t] : totales) {
        // A sum shows at least the cents, as money does.
        const auto suma = [](const Decimal& d) {
            // At least two decimals: a sum of scale 0 such as 1000 shows "1,000.00", while one of
            // scale 3 keeps its three.
            return TextoImporte(cfdi::Amount(d.withScale(std::max(2, d.scale()))));
        };
        QStringList partes;
        partes << QStringLiteral("%1: %2 %3")
                      .arg(moneda.isEmpty() ? QStringLiteral("Sin moneda") : moneda)
                      .arg(t.documentos)
                      .arg(t.documentos == 1 ? QStringLiteral("comprobante")
                                             : QStringLiteral("comprobantes"));
        partes << QStringLiteral("Subtotal %1").arg(suma(t.subTotal));
        // Subtotal, IVA trasladado and Total always show; every other sum shows only when it is
        // not zero.
        if (!t.descuento.isZero())
            partes << QStringLiteral("Descuento %1").arg(suma(t.descuento));
        partes << QStringLiteral("IVA trasladado %1").arg(suma(t.ivaTrasladado));
        if (!t.ivaRetenido.isZero())
            partes << QStringLiteral("IVA retenido %1").arg(suma(t.ivaRetenido));
        if (!t.isrRetenido.isZero())
            partes << QStringLiteral("ISR retenido %1").arg(suma(t.isrRetenido));
        if (!t.iepsTrasladado.isZero())
            partes << QStringLiteral("IEPS %1").arg(suma(t.iepsTrasladado));
        if (!t.localesTrasladados.isZero())
            partes << QStringLiteral("Locales trasladados %1").arg(suma(t.localesTrasladados));
        if (!t.localesRetenidos.isZero())
            partes << QStringLiteral("Locales retenidos %1").arg(suma(t.localesRetenidos));
        partes << QStringLiteral("Total %1").arg(suma(t.total));
        QString linea = partes.join(QStringLiteral(" · "));
        // Totals that could not be read and sums that went out of range are flagged after the
        // line, so an incomplete sum is never taken for a whole one.
        if (t.sinTotal > 0)
            linea += QStringLiteral(" (%1 sin total legible)").arg(t.sinTotal);
        if (!t.exacto)
            linea += QStringLiteral(" (suma fuera de rango: incompleta)");
        lineas << linea;
    }
    // One line per currency; an empty map gives empty text, which the window replaces with its
    // own.
    return lineas.join(u'\n');
}

} // namespace velkaro::bandeja
