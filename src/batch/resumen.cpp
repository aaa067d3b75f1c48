#include "batch/resumen.h"

#include "cfdi/complementos/nomina.h"
#include "cfdi/complementos/pagos.h"
#include "cfdi/factura.h"
#include "cfdi/invoice.h"
#include "cfdi/retenciones.h"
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
    fila.expresion = consulta::ExpresionImpresa(*read.invoice, fila.sinConsulta);
    // A draft says why it is one; a comprobante which amounts it does not hold.
    QStringList motivos;
    if (fila.estado != EstadoFila::Comprobante && !read.message.isEmpty())
        motivos << read.message;
    motivos << cfdi::InvoiceReadWarnings(*read.invoice);
    fila.motivo = motivos.join(QStringLiteral("; "));
    return fila;
}

namespace {

Amount siNoCero(const Decimal& d) {
    return d.isZero() ? Amount() : Amount(d);
}

// Nómina 1.1, which only a 3.2 carries (and the reader keeps as written).
const QLatin1StringView Nomina11("http://www.sat.gob.mx/nomina");

// An attribute of a complement kept as written, or "".
QString atributo(const cfdi::Nodo& nodo, QStringView nombre) {
    for (const auto& [name, value] : nodo.attributes)
        if (name == nombre)
            return value;
    return {};
}

const cfdi::Nodo* hijo(const cfdi::Nodo& nodo, QStringView localName) {
    for (const cfdi::Nodo& h : nodo.children)
        if (h.localName() == localName)
            return &h;
    return nullptr;
}

// A payslip of a 3.2, whose record keeps its complements as written: Nómina 1.2, or 1.1,
// which writes the employee on the Nomina element and its totals as taxed plus exempt.
void detallarNominaNodo(ResumenDocumento& r, const cfdi::Nodo& nodo, const Amount& neto) {
    FilaNomina fila;
    fila.tipoNomina = atributo(nodo, u"TipoNomina");
    fila.fechaPago = atributo(nodo, u"FechaPago");
    fila.fechaInicialPago = atributo(nodo, u"FechaInicialPago");
    fila.fechaFinalPago = atributo(nodo, u"FechaFinalPago");
    fila.diasPagados = Decimal::parse(atributo(nodo, u"NumDiasPagados"));
    fila.neto = neto;
    if (nodo.namespaceUri == cfdi::ns::Nomina12) {
        if (const cfdi::Nodo* receptor = hijo(nodo, u"Receptor")) {
            fila.curp = atributo(*receptor, u"Curp");
            fila.numEmpleado = atributo(*receptor, u"NumEmpleado");
        }
        fila.totalPercepciones = Decimal::parse(atributo(nodo, u"TotalPercepciones"));
        fila.totalDeducciones = Decimal::parse(atributo(nodo, u"TotalDeducciones"));
        fila.totalOtrosPagos = Decimal::parse(atributo(nodo, u"TotalOtrosPagos"));
    } else {
        fila.curp = atributo(nodo, u"CURP");
        fila.numEmpleado = atributo(nodo, u"NumEmpleado");
        // Taxed plus exempt; empty when either is not a number.
        const auto total = [&](QStringView elemento) -> Amount {
            const cfdi::Nodo* h = hijo(nodo, elemento);
            if (!h)
                return {};
            const Amount gravado = Decimal::parse(atributo(*h, u"TotalGravado"));
            const Amount exento = Decimal::parse(atributo(*h, u"TotalExento"));
            return gravado && exento ? Decimal::sum(*gravado, *exento) : Amount();
        };
        fila.totalPercepciones = total(u"Percepciones");
        fila.totalDeducciones = total(u"Deducciones");
    }
    r.nominas.push_back(std::move(fila));
}

// The 3.2 record's concepts: the slots up to the last one read. Its amounts are zero where
// the file wrote none; a line without its quantity or price shows no zero it does not hold.
void detallarFactura(ResumenDocumento& r, const Factura& f) {
    const int last = LastConceptoSlot(f);
    r.conceptos.reserve(static_cast<std::size_t>(last + 1));
    for (int i = 0; i <= last; ++i) {
        const velkaro::Concepto& c = f.Conceptos[static_cast<std::size_t>(i)];
        FilaConcepto fila;
        fila.noIdentificacion = c.NoIdentificacion;
        fila.cantidad = siNoCero(c.Cantidad);
        fila.unidad = c.Unidad;
        fila.descripcion = c.Descripcion;
        fila.valorUnitario = siNoCero(c.ValorUnitario);
        fila.importe = c.Importe;
        r.conceptos.push_back(std::move(fila));
    }
    for (const cfdi::Nodo& nodo : f.Complementos)
        if (nodo.localName() == u"Nomina" &&
            (nodo.namespaceUri == cfdi::ns::Nomina12 || nodo.namespaceUri == Nomina11))
            detallarNominaNodo(r, nodo, f.Total);
}

void detallarPagos(ResumenDocumento& r, const cfdi::Pagos& pagos) {
    int numero = r.pagos.empty() ? 0 : r.pagos.back().pago; // a second complement goes on
    for (const cfdi::Pago& p : pagos.Pago) {
        FilaPago pago;
        pago.pago = ++numero;
        pago.fechaPago = p.FechaPago;
        pago.formaPago = p.FormaDePagoP;
        pago.moneda = p.MonedaP;
        pago.monto = p.Monto;
        if (p.DoctosRelacionados.empty()) {
            r.pagos.push_back(std::move(pago));
            continue;
        }
        for (const cfdi::DoctoRelacionado& d : p.DoctosRelacionados) {
            FilaPago fila = pago;
            fila.idDocumento = d.IdDocumento;
            fila.serie = d.Serie;
            fila.folio = d.Folio;
            fila.monedaDR = d.MonedaDR;
            fila.equivalenciaDR = d.EquivalenciaDR ? d.EquivalenciaDR : d.TipoCambioDR;
            fila.parcialidad = d.NumParcialidad;
            fila.saldoAnterior = d.ImpSaldoAnt;
            fila.importePagado = d.ImpPagado;
            fila.saldoInsoluto = d.ImpSaldoInsoluto;
            r.pagos.push_back(std::move(fila));
        }
    }
}

void detallarNomina(ResumenDocumento& r, const cfdi::Comprobante& c, const cfdi::Nomina& n) {
    FilaNomina fila;
    fila.curp = n.Receptor.Curp;
    fila.numEmpleado = n.Receptor.NumEmpleado;
    fila.tipoNomina = n.TipoNomina;
    fila.fechaPago = n.FechaPago;
    fila.fechaInicialPago = n.FechaInicialPago;
    fila.fechaFinalPago = n.FechaFinalPago;
    fila.diasPagados = n.NumDiasPagados;
    fila.totalPercepciones = n.TotalPercepciones;
    fila.totalDeducciones = n.TotalDeducciones;
    fila.totalOtrosPagos = n.TotalOtrosPagos;
    fila.neto = c.Total;
    r.nominas.push_back(std::move(fila));
}

void detallarComprobante(ResumenDocumento& r, const cfdi::Comprobante& c) {
    r.conceptos.reserve(c.Conceptos.size());
    for (const cfdi::Concepto& concepto : c.Conceptos) {
        FilaConcepto fila;
        fila.claveProdServ = concepto.ClaveProdServ;
        fila.noIdentificacion = concepto.NoIdentificacion;
        fila.cantidad = concepto.Cantidad;
        fila.claveUnidad = concepto.ClaveUnidad;
        fila.unidad = concepto.Unidad;
        fila.descripcion = concepto.Descripcion;
        fila.valorUnitario = concepto.ValorUnitario;
        fila.importe = concepto.Importe;
        fila.descuento = concepto.Descuento;
        fila.objetoImp = concepto.ObjetoImp;
        fila.ivaTrasladado = sumaImpuesto(concepto.Traslados, u"002");
        fila.iepsTrasladado = sumaImpuesto(concepto.Traslados, u"003");
        fila.ivaRetenido = sumaImpuesto(concepto.Retenciones, u"002");
        fila.isrRetenido = sumaImpuesto(concepto.Retenciones, u"001");
        fila.iepsRetenido = sumaImpuesto(concepto.Retenciones, u"003");
        r.conceptos.push_back(std::move(fila));
    }
    for (const cfdi::Complemento& complemento : c.Complementos) {
        if (const auto* pagos = std::get_if<cfdi::Pagos>(&complemento))
            detallarPagos(r, *pagos);
        else if (const auto* nomina = std::get_if<cfdi::Nomina>(&complemento))
            detallarNomina(r, c, *nomina);
    }
}

void detallarRetenciones(ResumenDocumento& r, const cfdi::Retenciones& ret) {
    FilaRetencion constancia;
    constancia.ejercicio = ret.Periodo.Ejercicio;
    constancia.mesInicial = ret.Periodo.MesIni;
    constancia.mesFinal = ret.Periodo.MesFin;
    constancia.cveRetenc = ret.CveRetenc;
    if (ret.Totales.ImpRetenidos.empty()) {
        r.retenciones.push_back(std::move(constancia));
        return;
    }
    for (const cfdi::ImpRetenido& imp : ret.Totales.ImpRetenidos) {
        FilaRetencion fila = constancia;
        fila.base = imp.BaseRet;
        fila.impuesto = imp.ImpuestoRet;
        fila.tipoPago = imp.TipoPagoRet;
        fila.montoRetenido = imp.MontoRet;
        r.retenciones.push_back(std::move(fila));
    }
}

} // namespace

ResumenDocumento Resumir(const QString& archivo, const cfdi::InvoiceRead& read,
                         std::optional<verify::Resultado> sello) {
    ResumenDocumento r;
    r.fila = ResumirLectura(archivo, read, sello);
    if (!read.invoice)
        return r;
    std::visit(cfdi::Overloaded{
                   [&](const Factura& f) { detallarFactura(r, f); },
                   [&](const cfdi::Comprobante& c) { detallarComprobante(r, c); },
                   [&](const cfdi::Retenciones& ret) { detallarRetenciones(r, ret); },
               },
               *read.invoice);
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
    std::vector<const FilaResumen*> punteros;
    punteros.reserve(filas.size());
    for (const FilaResumen& fila : filas)
        punteros.push_back(&fila);
    return SumarPorMoneda(punteros);
}

std::map<QString, TotalesMoneda> SumarPorMoneda(const std::vector<const FilaResumen*>& filas) {
    std::map<QString, TotalesMoneda> totales;
    for (const FilaResumen* puntero : filas) {
        const FilaResumen& fila = *puntero;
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

// One field as RFC 4180 writes it: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
QString CampoCsv(const QString& text) {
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
QString TextoCsv(const QString& text) {
    if (!text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' ||
                            text[0] == u'@' || text[0] == u'\t' || text[0] == u'\r'))
        return CampoCsv(u'\'' + text);
    return CampoCsv(text);
}

namespace {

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
        header << CampoCsv(name);
    if (!line(header))
        return false;
    for (const FilaResumen& f : filas) {
        const QStringList fields = {
            TextoCsv(f.archivo),
            TextoCsv(TextoEstado(f.estado)),
            TextoCsv(f.motivo),
            TextoCsv(f.version),
            TextoCsv(f.fecha),
            TextoCsv(f.tipo),
            TextoCsv(f.serie),
            TextoCsv(f.folio),
            TextoCsv(f.emisorRfc),
            TextoCsv(f.emisorNombre),
            TextoCsv(f.receptorRfc),
            TextoCsv(f.receptorNombre),
            TextoCsv(f.moneda),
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
            TextoCsv(f.uuid),
            TextoCsv(f.formaPago),
            TextoCsv(f.metodoPago),
            TextoCsv(f.usoCfdi),
            TextoCsv(f.sello),
        };
        if (!line(fields))
            return false;
    }
    return true;
}

} // namespace velkaro::batch
