/*
 * Fills a flat Factura record from a parsed CFDI document and builds the side-panel text as it
 * goes. ReadFactura finds the first element of each section name. visitAttributes walks that
 * element's attributes, appending one panel line each and passing the lower-cased name on to a key
 * table, a tax pairing or a custom lambda. Sections are read in a fixed order, so a later section
 * overwrites a field an earlier one set. Complements and addenda are then collected from the
 * Comprobante's children, and the outcome rests on whether the stamp supplied a UUID.
 */
#include "cfdi/cfdireader.h"

#include "cfdi/xmlnames.h"
#include "document/xmldom.h"

#include <array>
#include <span>
#include <variant>

namespace velkaro {

namespace {

// Attributes 0 to 20 of an element are visited; children 0 to 100 of cfdi:Conceptos and
// 0 to 10 of cfdi:Retenciones.
constexpr std::size_t MaxAttributes = 21;
constexpr std::size_t MaxRetenciones = 11;

const QLatin1String PanelSeparator(" - ");
const QLatin1String Eol("\r\n");

// Points at either a text member or a Decimal member of R, so one table can list both kinds of
// field; store picks the assignment by which alternative the variant holds.
template <class R> using Field = std::variant<QString R::*, Decimal R::*>;

// One lower-cased attribute key and the field it fills.
template <class R> struct Key {
    QLatin1String name;
    Field<R> field;
};

// Merges several lambdas into one callable that carries all their operator() overloads, so
// std::visit calls the one matching the variant's alternative.
template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>; // for clang 14, no aggregate CTAD

// Stores an attribute text into a field; a number field keeps the decimal exactly as
// written, and keeps its value when the text is not a number (or is out of range).
template <class R> void store(R& record, const Field<R>& field, const QString& value) {
    std::visit(Overloaded{
                   [&](QString R::*m) { record.*m = value; },
                   [&](Decimal R::*m) {
                       if (const auto v = Decimal::parse(value))
                           record.*m = *v;
                   },
               },
               field);
}

using FKey = Key<Factura>;

// Every name here is lower case because the attribute name is lower-cased before comparing; an
// entry written with capitals would never match. The same holds for every table below.
const std::array ComprobanteKeys{
    FKey{QLatin1String("lugarexpedicion"), &Factura::LugarExpedicion},
    FKey{QLatin1String("moneda"), &Factura::Moneda},
    FKey{QLatin1String("numctapago"), &Factura::NumCtaPago},
    FKey{QLatin1String("descuento"), &Factura::Descuento},
    FKey{QLatin1String("fecha"), &Factura::Fecha},
    FKey{QLatin1String("folio"), &Factura::Folio},
    FKey{QLatin1String("serie"), &Factura::Serie},
    FKey{QLatin1String("formadepago"), &Factura::FormaDePago},
    FKey{QLatin1String("metododepago"), &Factura::MetodoDePago},
    FKey{QLatin1String("nocertificado"), &Factura::NoCertificado},
    FKey{QLatin1String("sello"), &Factura::Sello},
    FKey{QLatin1String("subtotal"), &Factura::SubTotal},
    FKey{QLatin1String("tipodecomprobante"), &Factura::TipoDeComprobante},
    FKey{QLatin1String("total"), &Factura::Total},
};

const std::array EmisorKeys{
    FKey{QLatin1String("nombre"), &Factura::EmisorNombre},
    FKey{QLatin1String("rfc"), &Factura::EmisorRfc},
};

const std::array EmisorDomicilioKeys{
    FKey{QLatin1String("calle"), &Factura::EmisorCalle},
    FKey{QLatin1String("codigopostal"), &Factura::EmisorCodigoPostal},
    FKey{QLatin1String("colonia"), &Factura::EmisorColonia},
    FKey{QLatin1String("estado"), &Factura::EmisorEstado},
    FKey{QLatin1String("localidad"), &Factura::EmisorLocalidad},
    FKey{QLatin1String("municipio"), &Factura::EmisorMunicipio},
    FKey{QLatin1String("noexterior"), &Factura::EmisorNoExterior},
    FKey{QLatin1String("nointerior"), &Factura::EmisorNoInterior},
    FKey{QLatin1String("pais"), &Factura::EmisorPais},
};

const std::array ReceptorKeys{
    FKey{QLatin1String("nombre"), &Factura::ReceptorNombre},
    FKey{QLatin1String("rfc"), &Factura::ReceptorRfc},
};

const std::array ReceptorDomicilioKeys{
    FKey{QLatin1String("calle"), &Factura::ReceptorCalle},
    FKey{QLatin1String("codigopostal"), &Factura::ReceptorCodigoPostal},
    FKey{QLatin1String("colonia"), &Factura::ReceptorColonia},
    FKey{QLatin1String("estado"), &Factura::ReceptorEstado},
    FKey{QLatin1String("localidad"), &Factura::ReceptorLocalidad},
    FKey{QLatin1String("municipio"), &Factura::ReceptorMunicipio},
    FKey{QLatin1String("noexterior"), &Factura::ReceptorNoExterior},
    FKey{QLatin1String("nointerior"), &Factura::ReceptorNoInterior},
    FKey{QLatin1String("pais"), &Factura::ReceptorPais},
};

// Read after the Comprobante, so a stamp carrying sellocfd replaces the Sello taken from the
// Comprobante's sello attribute.
const std::array TimbreKeys{
    FKey{QLatin1String("fechatimbrado"), &Factura::FechaTimbrado},
    FKey{QLatin1String("uuid"), &Factura::Uuid},
    FKey{QLatin1String("nocertificadosat"), &Factura::NoCertificadoSat},
    FKey{QLatin1String("sellocfd"), &Factura::Sello},
    FKey{QLatin1String("sellosat"), &Factura::SelloSat},
};

using CKey = Key<Concepto>;

const std::array ConceptoKeys{
    CKey{QLatin1String("cantidad"), &Concepto::Cantidad},
    CKey{QLatin1String("unidad"), &Concepto::Unidad},
    CKey{QLatin1String("descripcion"), &Concepto::Descripcion},
    CKey{QLatin1String("valorunitario"), &Concepto::ValorUnitario},
    CKey{QLatin1String("importe"), &Concepto::Importe},
    CKey{QLatin1String("noidentificacion"), &Concepto::NoIdentificacion},
};

// Visits attributes 0 to 20 of element (nothing when it is missing or not an element):
// appends each one's panel line, then hands its lower-cased local name and value on.
template <class OnAttribute>
void visitAttributes(const XmlNode* element, QString& panel, OnAttribute&& onAttribute) {
    if (!element || !element->isElement())
        return;
    for (std::size_t i = 0; i < MaxAttributes; ++i) {
        const XmlAttribute* a = element->attribute(i);
        if (!a)
            return;
        // The panel line keeps the name as written; only the copy handed to onAttribute is
        // lower-cased, so "Rfc" shows as Rfc but still matches the key rfc.
        const QString local = a->localName();
        panel += local;
        panel += PanelSeparator;
        panel += a->value;
        panel += Eol;
        onAttribute(local.toLower(), a->value);
    }
}

// Each attribute is checked against every key instead of stopping at the first match, so a name
// listed twice fills both fields; an attribute no key names still gets its panel line.
template <class R>
void visitKeys(const XmlNode* element, QString& panel, R& record, std::span<const Key<R>> keys) {
    visitAttributes(element, panel, [&](const QString& lower, const QString& value) {
        for (const Key<R>& k : keys)
            if (lower == k.name)
                store(record, k.field, value);
    });
}

// The pairing of a tax's amount ("importe") with its kind ("impuesto"). The pair is
// complete once the amount is a number above 0 and the kind is not empty; then both start
// over. The working values carry from one attribute, and one child, to the next.
class TaxPairing {
public:
    // Takes one attribute; calls onPair(kind, amount) when it completes a pair.
    template <class OnPair> void take(const QString& lower, const QString& value, OnPair&& onPair) {
        if (lower == u"importe")
            m_amount = value;
        if (lower == u"impuesto")
            m_kind = value;
        // The amount is re-parsed on every attribute, not only on importe, so a pair also
        // completes when the kind arrives after the amount. Example: impuesto="IVA" then
        // importe="16.00": after the first, the amount is still -1 and nothing happens; after the
        // second, 16.00 > 0 and the kind is set, so onPair("IVA", "16.00") runs and both reset.
        const auto amount = Decimal::parse(m_amount);
        if (amount && *amount > Decimal() && !m_kind.isEmpty()) {
            onPair(m_kind, m_amount);
            m_amount = QStringLiteral("-1");
            m_kind.clear();
        }
    }

private:
    // Starts at -1 so a kind alone never completes a pair; an amount of 0, or text that is not a
    // number, likewise leaves the kind waiting.
    QString m_amount = QStringLiteral("-1");
    QString m_kind;
};

void storeAmount(Decimal& field, const QString& amount) {
    if (const auto v = Decimal::parse(amount))
        field = *v;
}

} // namespace

QString OverflowMessage(int numConceptos, int maxProd) {
    return QStringLiteral(
               "El Archivo XML contiene %1 conceptos\r\nEl Formato solo puede mostrar %2 ")
        .arg(numConceptos)
        .arg(maxProd);
}

// On a failed load this returns the default result (LoadFailed, both texts empty) and the record
// is not touched; otherwise it reads with the panel texts turned on.
ReadResult ReadFactura(const QString& path, Factura& f) {
    XmlDocument doc;
    if (!doc.load(path))
        return ReadResult{};
    return ReadFactura(doc, f);
}

ReadResult ReadFactura(const XmlDocument& doc, Factura& f, bool panelTexts) {
    ReadResult result;
    if (panelTexts)
        result.xmlText = doc.xml();
    QString& panel = result.dataText;

    // A missing section gives null, which visitAttributes ignores, so that section's fields keep
    // whatever the caller left in them.
    auto select = [&doc](const char* qname) { return doc.firstElement(QLatin1String(qname)); };

    visitKeys<Factura>(select("cfdi:Comprobante"), panel, f, ComprobanteKeys);
    visitKeys<Factura>(select("cfdi:Emisor"), panel, f, EmisorKeys);
    visitKeys<Factura>(select("cfdi:DomicilioFiscal"), panel, f, EmisorDomicilioKeys);
    // Every attribute of RegimenFiscal overwrites EmisorRegimen, so the field ends up with the
    // value of the last one visited.
    visitAttributes(select("cfdi:RegimenFiscal"), panel,
                    [&f](const QString&, const QString& value) { f.EmisorRegimen = value; });
    visitKeys<Factura>(select("cfdi:Receptor"), panel, f, ReceptorKeys);
    visitKeys<Factura>(select("cfdi:Domicilio"), panel, f, ReceptorDomicilioKeys);

    const XmlNode* conceptos = select("cfdi:Conceptos");
    // Reset before counting so a reused record does not carry an old count; assign also discards
    // the slots from an earlier read.
    f.NumConceptos = 0;
    f.Conceptos.assign(Factura::ConceptSlots, Concepto{});
    for (std::size_t j = 0; j < Factura::ConceptSlots; ++j) {
        Concepto& slot = f.Conceptos[j];
        // Slot j comes from child j, so a null or non-element child leaves its slot default. Only
        // slots that got a Descripcion are counted: three described children and one without a
        // description give NumConceptos 3.
        visitKeys<Concepto>(conceptos ? conceptos->child(j) : nullptr, panel, slot, ConceptoKeys);
        if (!slot.Descripcion.isEmpty())
            ++f.NumConceptos;
    }

    visitAttributes(select("cfdi:Impuestos"), panel, [](const QString&, const QString&) {});

    TaxPairing retenciones;
    const XmlNode* retencionesNode = select("cfdi:Retenciones");
    for (std::size_t k = 0; k < MaxRetenciones; ++k) {
        visitAttributes(retencionesNode ? retencionesNode->child(k) : nullptr, panel,
                        [&](const QString& lower, const QString& value) {
                            retenciones.take(lower, value,
                                             [&](const QString& kind, const QString& amount) {
                                                 // Only the IVA and ISR kinds are stored; a pair of
                                                 // any other kind is used up and lost, and a second
                                                 // IVA pair replaces the first rather than adding to
                                                 // it.
                                                 if (kind == u"IVA")
                                                     storeAmount(f.IvaRetenido, amount);
                                                 else if (kind == u"ISR")
                                                     storeAmount(f.IsrRetenido, amount);
                                             });
                        });
    }

    // The transferred tax pairs on its own: a withholding left half-paired above must not
    // lend its kind or amount to the VAT.
    TaxPairing traslado;
    visitAttributes(
        select("cfdi:Traslado"), panel, [&](const QString& lower, const QString& value) {
            traslado.take(lower, value, [&](const QString& kind, const QString& amount) {
                // Only IVA is kept, and only from the first cfdi:Traslado; the last IVA pair
                // completed there wins.
                if (kind == u"IVA")
                    storeAmount(f.IvaTrasladado, amount);
            });
        });

    visitKeys<Factura>(select("tfd:TimbreFiscalDigital"), panel, f, TimbreKeys);

    // An empty field still leaves its separators, so the number of segments stays the same whether
    // or not the stamp was read.
    f.CadenaTimbre = QLatin1String("||1.0|") + f.Uuid + u'|' + f.FechaTimbrado + u'|' + f.Sello +
                     u'|' + f.NoCertificadoSat + QLatin1String("||");

    // The complements but the stamp, and the addenda, for the pages after the layout page.
    f.Complementos.clear();
    f.Addenda.clear();
    // Only the direct children of the first Comprobante are examined. Complement and addenda
    // elements are kept as Nodo, and the stamp is skipped because its fields were already read
    // above.
    if (const XmlNode* comprobante = select("cfdi:Comprobante")) {
        cfdi::ForEachElement(*comprobante, [&](const XmlNode& child) {
            if (cfdi::Is(child, cfdi::ns::Cfdi3, u"Complemento")) {
                cfdi::ForEachElement(child, [&](const XmlNode& e) {
                    if (!cfdi::Is(e, cfdi::ns::Tfd, u"TimbreFiscalDigital"))
                        f.Complementos.push_back(cfdi::ReadNodo(e));
                });
            } else if (cfdi::Is(child, cfdi::ns::Cfdi3, u"Addenda")) {
                cfdi::ForEachElement(
                    child, [&](const XmlNode& e) { f.Addenda.push_back(cfdi::ReadNodo(e)); });
            }
        });
    }

    // Decided only by the UUID: a document with no stamp element, or a stamp without uuid, is
    // NotStamped even though the record was filled.
    result.outcome = f.Uuid.isEmpty() ? ReadOutcome::NotStamped : ReadOutcome::Read;
    if (!panelTexts)
        result.dataText.clear();
    return result;
}

} // namespace velkaro
