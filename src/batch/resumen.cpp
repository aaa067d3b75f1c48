#include "batch/resumen.h"

#include "cfdi/invoice.h"
#include "cfdi/xmlnames.h"

#include <QStringList>
#include <utility>

namespace velkaro::batch {

using cfdi::Amount;

QString TextoEstado(EstadoFila estado) {
    switch (estado) {
    case EstadoFila::Comprobante:
        return QStringLiteral("comprobante");
    case EstadoFila::Borrador:
        return QStringLiteral("borrador");
    case EstadoFila::SinTimbre:
        return QStringLiteral("sin timbre");
    case EstadoFila::NoEsFactura:
        return QStringLiteral("no es factura");
    case EstadoFila::Ilegible:
        break;
    }
    return QStringLiteral("ilegible");
}

namespace {

// Adds amount to sum; an absent sum takes the amount. False when the sum leaves the range.
bool add(Amount& sum, const Decimal& amount) {
    if (!sum) {
        sum = amount;
        return true;
    }
    const auto s = Decimal::sum(*sum, amount);
    if (s)
        sum = *s;
    return s.has_value();
}

// The sum of the lines of one tax (by its code); empty when no line names it, or when a line
// that should carry an amount has none the reader could take (motivo tells which). Exempt
// transfers carry no amount and add nothing.
Amount sumaImpuesto(const std::vector<cfdi::LineaImpuesto>& lineas, QStringView impuesto) {
    Amount sum;
    bool complete = true;
    for (const cfdi::LineaImpuesto& l : lineas) {
        if (l.Impuesto != impuesto || l.TipoFactor == u"Exento")
            continue;
        if (!l.Importe || !add(sum, *l.Importe))
            complete = false;
    }
    return complete ? sum : Amount();
}

QString tipoEnPalabras(const QString& codigo) {
    static const std::pair<QStringView, QString> tipos[] = {
        {u"I", QStringLiteral("ingreso")},  {u"E", QStringLiteral("egreso")},
        {u"T", QStringLiteral("traslado")}, {u"N", QStringLiteral("nómina")},
        {u"P", QStringLiteral("pago")},
    };
    for (const auto& [code, word] : tipos)
        if (codigo == code)
            return word;
    return codigo; // an unknown code, as written
}

void resumirFactura(FilaResumen& fila, const Factura& f) {
    fila.version = QStringLiteral("3.2");
    fila.fecha = f.Fecha;
    fila.tipo = f.TipoDeComprobante.toLower();
    fila.serie = f.Serie;
    fila.folio = f.Folio;
    fila.emisorRfc = f.EmisorRfc;
    fila.emisorNombre = f.EmisorNombre;
    fila.receptorRfc = f.ReceptorRfc;
    fila.receptorNombre = f.ReceptorNombre;
    fila.moneda = f.Moneda;
    fila.subTotal = f.SubTotal;
    fila.descuento = Decimal::parse(f.Descuento);
    fila.total = f.Total;
    // The record holds zero for a tax the file does not carry: no column shows a zero it
    // does not write.
    const auto nonZero = [](const Decimal& d) { return d.isZero() ? Amount() : Amount(d); };
    fila.ivaTrasladado = nonZero(f.IvaTrasladado);
    fila.ivaRetenido = nonZero(f.IvaRetenido);
    fila.isrRetenido = nonZero(f.IsrRetenido);
    fila.formaPago = f.FormaDePago;
    fila.metodoPago = f.MetodoDePago;
    // The 3.2 record keeps its complements as written: the local taxes' totals are attributes.
    for (const cfdi::Nodo& nodo : f.Complementos) {
        if (nodo.namespaceUri != cfdi::ns::ImpLocal || nodo.localName() != u"ImpuestosLocales")
            continue;
        for (const auto& [name, value] : nodo.attributes) {
            const Amount amount = Decimal::parse(value);
            if (amount && name == u"TotaldeTraslados")
                add(fila.localesTrasladados, *amount);
            else if (amount && name == u"TotaldeRetenciones")
                add(fila.localesRetenidos, *amount);
        }
    }
}

void resumirComprobante(FilaResumen& fila, const cfdi::Comprobante& c) {
    fila.version = c.Version;
    fila.fecha = c.Fecha;
    fila.tipo = tipoEnPalabras(c.TipoDeComprobante);
    fila.serie = c.Serie;
    fila.folio = c.Folio;
    fila.emisorRfc = c.Emisor.Rfc;
    fila.emisorNombre = c.Emisor.Nombre;
    fila.receptorRfc = c.Receptor.Rfc;
    fila.receptorNombre = c.Receptor.Nombre;
    fila.moneda = c.Moneda;
    fila.subTotal = c.SubTotal;
    fila.descuento = c.Descuento;
    fila.total = c.Total;
    if (c.Impuestos) {
        fila.ivaTrasladado = sumaImpuesto(c.Impuestos->Traslados, u"002");
        fila.iepsTrasladado = sumaImpuesto(c.Impuestos->Traslados, u"003");
        fila.ivaRetenido = sumaImpuesto(c.Impuestos->Retenciones, u"002");
        fila.isrRetenido = sumaImpuesto(c.Impuestos->Retenciones, u"001");
        fila.iepsRetenido = sumaImpuesto(c.Impuestos->Retenciones, u"003");
    }
    for (const cfdi::Complemento& complemento : c.Complementos) {
        const auto* locales = std::get_if<cfdi::ImpuestosLocales>(&complemento);
        if (!locales)
            continue;
        if (locales->TotaldeTraslados)
            add(fila.localesTrasladados, *locales->TotaldeTraslados);
        if (locales->TotaldeRetenciones)
            add(fila.localesRetenidos, *locales->TotaldeRetenciones);
    }
    fila.formaPago = c.FormaPago;
    fila.metodoPago = c.MetodoPago;
    fila.usoCfdi = c.Receptor.UsoCFDI;
}

void resumirRetenciones(FilaResumen& fila, const cfdi::Retenciones& r) {
    fila.version = QStringLiteral("Retenciones ") + r.Version;
    fila.fecha = r.FechaExp;
    fila.tipo = QStringLiteral("retenciones");
    fila.folio = r.FolioInt;
    fila.emisorRfc = r.Emisor.RfcE;
    fila.emisorNombre = r.Emisor.NomDenRazSocE;
    fila.receptorRfc = r.receptorId();
    fila.receptorNombre = r.receptorNombre();
    fila.total = r.Totales.MontoTotOperacion;
    // The taxes are numbered "01" ISR, "02" IVA, "03" IEPS in 1.0, "001"… in 2.0.
    const bool v10 = r.v10();
    const struct {
        QStringView impuesto;
        Amount FilaResumen::*columna;
    } columnas[] = {
        {v10 ? u"01" : u"001", &FilaResumen::isrRetenido},
        {v10 ? u"02" : u"002", &FilaResumen::ivaRetenido},
        {v10 ? u"03" : u"003", &FilaResumen::iepsRetenido},
    };
    for (const auto& col : columnas) {
        Amount sum;
        bool complete = true;
        for (const cfdi::ImpRetenido& imp : r.Totales.ImpRetenidos) {
            if (imp.ImpuestoRet != col.impuesto)
                continue;
            if (!imp.MontoRet || !add(sum, *imp.MontoRet))
                complete = false;
        }
        fila.*col.columna = complete ? sum : Amount();
    }
}

QString versionDe(cfdi::DocumentKind kind) {
    switch (kind) {
    case cfdi::DocumentKind::Cfdi32:
        return QStringLiteral("3.2");
    case cfdi::DocumentKind::Cfdi33:
        return QStringLiteral("3.3");
    case cfdi::DocumentKind::Cfdi40:
        return QStringLiteral("4.0");
    default:
        return {};
    }
}

} // namespace

FilaResumen ResumirLectura(const QString& archivo, const cfdi::InvoiceRead& read,
                           std::optional<verify::Resultado> sello) {
    FilaResumen fila;
    fila.archivo = archivo;
    switch (read.outcome) {
    case cfdi::InvoiceOutcome::Read:
        fila.estado = EstadoFila::Comprobante;
        break;
    case cfdi::InvoiceOutcome::Draft:
        fila.estado = EstadoFila::Borrador;
        break;
    case cfdi::InvoiceOutcome::NotStamped:
        fila.estado = EstadoFila::SinTimbre;
        break;
    case cfdi::InvoiceOutcome::NotInvoice:
        fila.estado = EstadoFila::NoEsFactura;
        break;
    case cfdi::InvoiceOutcome::LoadFailed:
    case cfdi::InvoiceOutcome::TooLarge:
        fila.estado = EstadoFila::Ilegible;
        break;
    }
    fila.version = versionDe(read.kind);
    if (sello)
        fila.sello = verify::TextoResultado(*sello);
    if (!read.invoice) {
        fila.motivo = read.message;
        // What the parser found wrong, as the batch's conversions tell it.
        if (read.outcome == cfdi::InvoiceOutcome::LoadFailed && !read.parserError.isEmpty())
            fila.motivo =
                QStringLiteral("%1: %2").arg(read.message, cfdi::ParserReason(read.parserError));
        return fila;
    }
    std::visit(cfdi::Overloaded{
                   [&](const Factura& f) { resumirFactura(fila, f); },
                   [&](const cfdi::Comprobante& c) { resumirComprobante(fila, c); },
                   [&](const cfdi::Retenciones& r) { resumirRetenciones(fila, r); },
               },
               *read.invoice);
    fila.uuid = cfdi::InvoiceUuid(*read.invoice);
    // A draft says why it is one; a comprobante which amounts it does not hold.
    QStringList motivos;
    if (fila.estado != EstadoFila::Comprobante && !read.message.isEmpty())
        motivos << read.message;
    motivos << cfdi::InvoiceReadWarnings(*read.invoice);
    fila.motivo = motivos.join(QStringLiteral("; "));
    return fila;
}

ResumenDocumento Resumir(const QString& archivo, const cfdi::InvoiceRead& read,
                         std::optional<verify::Resultado> sello) {
    ResumenDocumento r;
    r.fila = ResumirLectura(archivo, read, sello);
    return r;
}

FilaResumen FilaIlegible(const QString& archivo, const QString& motivo) {
    FilaResumen fila;
    fila.archivo = archivo;
    fila.estado = EstadoFila::Ilegible;
    fila.motivo = motivo;
    return fila;
}

std::map<QString, TotalesMoneda> SumarPorMoneda(const std::vector<FilaResumen>& filas) {
    std::map<QString, TotalesMoneda> totales;
    for (const FilaResumen& fila : filas) {
        if (fila.estado != EstadoFila::Comprobante)
            continue;
        TotalesMoneda& t = totales[fila.moneda];
        ++t.documentos;
        if (!fila.total)
            ++t.sinTotal;
        const std::pair<Decimal TotalesMoneda::*, Amount FilaResumen::*> columnas[] = {
            {&TotalesMoneda::subTotal, &FilaResumen::subTotal},
            {&TotalesMoneda::descuento, &FilaResumen::descuento},
            {&TotalesMoneda::ivaTrasladado, &FilaResumen::ivaTrasladado},
            {&TotalesMoneda::ivaRetenido, &FilaResumen::ivaRetenido},
            {&TotalesMoneda::isrRetenido, &FilaResumen::isrRetenido},
            {&TotalesMoneda::iepsTrasladado, &FilaResumen::iepsTrasladado},
            {&TotalesMoneda::iepsRetenido, &FilaResumen::iepsRetenido},
            {&TotalesMoneda::localesTrasladados, &FilaResumen::localesTrasladados},
            {&TotalesMoneda::localesRetenidos, &FilaResumen::localesRetenidos},
            {&TotalesMoneda::total, &FilaResumen::total},
        };
        for (const auto& [suma, columna] : columnas) {
            const Amount& amount = fila.*columna;
            if (!amount)
                continue;
            const auto s = Decimal::sum(t.*suma, *amount);
            if (s)
                t.*suma = *s;
            else
                t.exacto = false;
        }
    }
    return totales;
}

QStringList ColumnasCsv() {
    return {
        QStringLiteral("Archivo"),
        QStringLiteral("Estado"),
        QStringLiteral("Motivo"),
        QStringLiteral("Versión"),
        QStringLiteral("Fecha"),
        QStringLiteral("Tipo"),
        QStringLiteral("Serie"),
        QStringLiteral("Folio"),
        QStringLiteral("RFC emisor"),
        QStringLiteral("Nombre emisor"),
        QStringLiteral("RFC receptor"),
        QStringLiteral("Nombre receptor"),
        QStringLiteral("Moneda"),
        QStringLiteral("Subtotal"),
        QStringLiteral("Descuento"),
        QStringLiteral("IVA trasladado"),
        QStringLiteral("IVA retenido"),
        QStringLiteral("ISR retenido"),
        QStringLiteral("IEPS trasladado"),
        QStringLiteral("IEPS retenido"),
        QStringLiteral("Impuestos locales trasladados"),
        QStringLiteral("Impuestos locales retenidos"),
        QStringLiteral("Total"),
        QStringLiteral("UUID"),
        QStringLiteral("Forma de pago"),
        QStringLiteral("Método de pago"),
        QStringLiteral("Uso del CFDI"),
        QStringLiteral("Sello"),
    };
}

namespace {

// One field as RFC 4180 writes it: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
QString campoCsv(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// A text field as a spreadsheet program should show it. A cell that begins with "=", "+",
// "-" or "@" (or a tab or carriage return before one) is taken by spreadsheet programs for a
// formula, which a name or a folio written by whoever issued the invoice could abuse; such a
// text is written after an apostrophe, which the program shows as text. Amounts are never
// prefixed: a negative amount stays a number.
QString textoCsv(const QString& text) {
    if (!text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' ||
                            text[0] == u'@' || text[0] == u'\t' || text[0] == u'\r'))
        return campoCsv(u'\'' + text);
    return campoCsv(text);
}

QString importeCsv(const Amount& amount) {
    return amount ? amount->toString() : QString();
}

} // namespace

bool EscribirCsvComprobantes(QIODevice& out, const std::vector<FilaResumen>& filas) {
    const auto line = [&out](const QStringList& fields) {
        const QByteArray bytes = (fields.join(u',') + QLatin1String("\r\n")).toUtf8();
        return out.write(bytes) == bytes.size();
    };
    if (out.write("\xEF\xBB\xBF", 3) != 3)
        return false;
    QStringList header;
    for (const QString& name : ColumnasCsv())
        header << campoCsv(name);
    if (!line(header))
        return false;
    for (const FilaResumen& f : filas) {
        const QStringList fields = {
            textoCsv(f.archivo),
            textoCsv(TextoEstado(f.estado)),
            textoCsv(f.motivo),
            textoCsv(f.version),
            textoCsv(f.fecha),
            textoCsv(f.tipo),
            textoCsv(f.serie),
            textoCsv(f.folio),
            textoCsv(f.emisorRfc),
            textoCsv(f.emisorNombre),
            textoCsv(f.receptorRfc),
            textoCsv(f.receptorNombre),
            textoCsv(f.moneda),
            importeCsv(f.subTotal),
            importeCsv(f.descuento),
            importeCsv(f.ivaTrasladado),
            importeCsv(f.ivaRetenido),
            importeCsv(f.isrRetenido),
            importeCsv(f.iepsTrasladado),
            importeCsv(f.iepsRetenido),
            importeCsv(f.localesTrasladados),
            importeCsv(f.localesRetenidos),
            importeCsv(f.total),
            textoCsv(f.uuid),
            textoCsv(f.formaPago),
            textoCsv(f.metodoPago),
            textoCsv(f.usoCfdi),
            textoCsv(f.sello),
        };
        if (!line(fields))
            return false;
    }
    return true;
}

} // namespace velkaro::batch
