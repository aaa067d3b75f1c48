/*
 * Reads a cce:ComercioExterior element of any version into the ComercioExterior model and writes
 * that model as JSON, adding a description after each code found in its version's SAT catalogue.
 * Attribute tables drive the plain fields through ReadFields and ModelJson::fields. Nested records
 * (issuer, owners, receiver, consignees with their addresses, goods with their specific
 * descriptions) are walked by hand in both directions. The JSON writer reaches CceDescripcion
 * through descripciones for each code it emits.
 */
#include "cfdi/complementos/comercioexterior.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

#include <array>

namespace velkaro::cfdi {

// Attribute names paired with the members they fill. Child elements such as a Domicilio are not in
// these tables and are read and written separately below.
const std::vector<Field<CceDomicilio>> CceDomicilio::Fields{
    {u"Calle", &CceDomicilio::Calle},
    {u"NumeroExterior", &CceDomicilio::NumeroExterior},
    {u"NumeroInterior", &CceDomicilio::NumeroInterior},
    {u"Colonia", &CceDomicilio::Colonia},
    {u"Localidad", &CceDomicilio::Localidad},
    {u"Referencia", &CceDomicilio::Referencia},
    {u"Municipio", &CceDomicilio::Municipio},
    {u"Estado", &CceDomicilio::Estado},
    {u"Pais", &CceDomicilio::Pais},
    {u"CodigoPostal", &CceDomicilio::CodigoPostal},
};

const std::vector<Field<CceEmisor>> CceEmisor::Fields{
    {u"Curp", &CceEmisor::Curp},
};

const std::vector<Field<CcePropietario>> CcePropietario::Fields{
    {u"NumRegIdTrib", &CcePropietario::NumRegIdTrib},
    {u"ResidenciaFiscal", &CcePropietario::ResidenciaFiscal},
};

const std::vector<Field<CceReceptor>> CceReceptor::Fields{
    {u"Curp", &CceReceptor::Curp},
    {u"NumRegIdTrib", &CceReceptor::NumRegIdTrib},
};

const std::vector<Field<CceDestinatario>> CceDestinatario::Fields{
    {u"NumRegIdTrib", &CceDestinatario::NumRegIdTrib},
    {u"Rfc", &CceDestinatario::Rfc},
    {u"Curp", &CceDestinatario::Curp},
    {u"Nombre", &CceDestinatario::Nombre},
};

const std::vector<Field<CceDescripcionEspecifica>> CceDescripcionEspecifica::Fields{
    {u"Marca", &CceDescripcionEspecifica::Marca},
    {u"Modelo", &CceDescripcionEspecifica::Modelo},
    {u"SubModelo", &CceDescripcionEspecifica::SubModelo},
    {u"NumeroSerie", &CceDescripcionEspecifica::NumeroSerie},
};

const std::vector<Field<CceMercancia>> CceMercancia::Fields{
    {u"NoIdentificacion", &CceMercancia::NoIdentificacion},
    {u"FraccionArancelaria", &CceMercancia::FraccionArancelaria},
    {u"CantidadAduana", &CceMercancia::CantidadAduana},
    {u"UnidadAduana", &CceMercancia::UnidadAduana},
    {u"ValorUnitarioAduana", &CceMercancia::ValorUnitarioAduana},
    {u"ValorDolares", &CceMercancia::ValorDolares},
};

const std::vector<Field<ComercioExterior>> ComercioExterior::Fields{
    {u"Version", &ComercioExterior::Version},
    {u"MotivoTraslado", &ComercioExterior::MotivoTraslado},
    {u"TipoOperacion", &ComercioExterior::TipoOperacion},
    {u"ClaveDePedimento", &ComercioExterior::ClaveDePedimento},
    {u"CertificadoOrigen", &ComercioExterior::CertificadoOrigen},
    {u"NumCertificadoOrigen", &ComercioExterior::NumCertificadoOrigen},
    {u"NumeroExportadorConfiable", &ComercioExterior::NumeroExportadorConfiable},
    {u"Incoterm", &ComercioExterior::Incoterm},
    {u"Subdivision", &ComercioExterior::Subdivision},
    {u"Observaciones", &ComercioExterior::Observaciones},
    {u"TipoCambioUSD", &ComercioExterior::TipoCambioUSD},
    {u"TotalUSD", &ComercioExterior::TotalUSD},
};

// Only a Version of exactly "2.0" selects the second column, so 1.0, 1.1 and an empty version all
// read the cce11 files. For example, version "2.0" with CceCatalogo::Municipio, estado "AGU" and
// code "001" reads cce20_municipios.tsv with the key "AGU/001".
QString CceDescripcion(const QString& version, CceCatalogo catalogo, const QString& code,
                       const QString& estado) {
    // In the order of CceCatalogo: the 1.0/1.1 table, then the 2.0 one.
    static constexpr std::array<std::array<const char*, 2>, 8> tables{{
        {"cce11_motivos_traslado.tsv", "cce20_motivos_traslado.tsv"},
        {"cce11_claves_pedimentos.tsv", "cce20_claves_pedimentos.tsv"},
        {"cce11_incoterms.tsv", "cce20_incoterms.tsv"},
        {"cce11_unidades_medida.tsv", "cce20_unidades_medida.tsv"},
        {"cce11_estados.tsv", "cce20_estados.tsv"},
        {"cce11_municipios.tsv", "cce20_municipios.tsv"},
        {"cce11_localidades.tsv", "cce20_localidades.tsv"},
        {"cce11_fracciones_arancelarias.tsv", "cce20_fracciones_arancelarias.tsv"},
    }};
    if (code.isEmpty())
        return {};
    const char* table = tables[static_cast<std::size_t>(catalogo)][version == u"2.0" ? 1 : 0];
    const bool byState = catalogo == CceCatalogo::Municipio || catalogo == CceCatalogo::Localidad;
    // A municipality or locality cannot be keyed without its state, so an empty estado gives an
    // empty result rather than a lookup by code alone.
    if (byState && estado.isEmpty())
        return {};
    // The copies key a municipality or a locality by its state: "AGU/001".
    return TablaDescripcion(QLatin1StringView(table), byState ? estado + u'/' + code : code);
}

namespace {

// A consignee may carry several addresses, so each Domicilio child in the complement's namespace
// goes into the vector.
CceDestinatario readDestinatario(const XmlNode& element) {
    CceDestinatario d;
    ReadFields(element, d);
    ReadEach(element, element.namespaceUri, u"Domicilio", d.Domicilio, ReadRecord<CceDomicilio>);
    return d;
}

CceMercancia readMercancia(const XmlNode& element) {
    CceMercancia m;
    ReadFields(element, m);
    ReadEach(element, element.namespaceUri, u"DescripcionesEspecificas", m.DescripcionesEspecificas,
             ReadRecord<CceDescripcionEspecifica>);
    return m;
}

// The domicile child of element, when it has one.
std::optional<CceDomicilio> readDomicilio(const XmlNode& element) {
    // Only the first Domicilio child is read, since an Emisor or Receptor holds at most one.
    if (const XmlNode* d = FirstChild(element, element.namespaceUri, u"Domicilio"))
        return ReadRecord<CceDomicilio>(*d);
    return std::nullopt;
}

// "<name>_descripcion" after the codes of a record, for each code its catalogue knows.
struct Descrito {
    // A view, so the text must outlive the call; the callers pass string literals.
    QStringView name;
    CceCatalogo catalogo;
    QString code;
    // Defaulted so that catalogues not keyed by state can leave it out of the brace list.
    QString estado = {};
};

// Writes into the object the caller has open, so it must run between that object's beginObject and
// endObject, after the codes themselves. A code whose description comes back empty adds no member.
void descripciones(JsonWriter& w, const QString& version, std::initializer_list<Descrito> codes) {
    for (const Descrito& d : codes) {
        const QString text = CceDescripcion(version, d.catalogo, d.code, d.estado);
        if (!text.isEmpty())
            w.member(d.name.toString() + QLatin1String("_descripcion"), text);
    }
}

// Writes a whole address object; the caller writes the key first or calls this inside an array.
// Estado is looked up by its code alone, while Localidad and Municipio pass d.Estado as their
// state.
void domicilio(ModelJson& m, const QString& version, const CceDomicilio& d) {
    JsonWriter& w = m.json();
    w.beginObject();
    m.fields(d);
    descripciones(w, version,
                  {{u"Localidad", CceCatalogo::Localidad, d.Localidad, d.Estado},
                   {u"Municipio", CceCatalogo::Municipio, d.Municipio, d.Estado},
                   {u"Estado", CceCatalogo::Estado, d.Estado}});
    w.endObject();
}

} // namespace

ComercioExterior ReadComercioExterior(const XmlNode& element) {
    const QString& uri = element.namespaceUri;
    ComercioExterior c;
    ReadFields(element, c);
    if (const XmlNode* e = FirstChild(element, uri, u"Emisor")) {
        c.Emisor = ReadRecord<CceEmisor>(*e);
        // The domicile is assigned after ReadRecord because the attribute table does not cover
        // child elements; the same holds for Receptor below.
        c.Emisor->Domicilio = readDomicilio(*e);
    }
    ReadEach(element, uri, u"Propietario", c.Propietario, ReadRecord<CcePropietario>);
    if (const XmlNode* r = FirstChild(element, uri, u"Receptor")) {
        c.Receptor = ReadRecord<CceReceptor>(*r);
        c.Receptor->Domicilio = readDomicilio(*r);
    }
    ReadEach(element, uri, u"Destinatario", c.Destinatario, readDestinatario);
    // Goods sit inside a Mercancias wrapper and are read with the root's namespace. Without that
    // wrapper c.Mercancia stays empty.
    if (const XmlNode* m = FirstChild(element, uri, u"Mercancias"))
        ReadEach(*m, uri, u"Mercancia", c.Mercancia, readMercancia);
    return c;
}

// Follows the nesting of ReadComercioExterior: first the root's codes and their descriptions, then
// Emisor, Propietario, Receptor, Destinatario and the goods.
void WriteJson(ModelJson& m, const ComercioExterior& c) {
    JsonWriter& w = m.json();
    const QString& v = c.Version;
    m.fields(c);
    descripciones(w, v,
                  {{u"MotivoTraslado", CceCatalogo::MotivoTraslado, c.MotivoTraslado},
                   {u"ClaveDePedimento", CceCatalogo::ClavePedimento, c.ClaveDePedimento},
                   {u"Incoterm", CceCatalogo::Incoterm, c.Incoterm}});
    if (c.Emisor) {
        w.key(u"Emisor");
        w.beginObject();
        m.fields(*c.Emisor);
        if (c.Emisor->Domicilio) {
            w.key(u"Domicilio");
            domicilio(m, v, *c.Emisor->Domicilio);
        }
        w.endObject();
    }
    m.records(u"Propietario", c.Propietario);
    if (c.Receptor) {
        w.key(u"Receptor");
        w.beginObject();
        m.fields(*c.Receptor);
        if (c.Receptor->Domicilio) {
            w.key(u"Domicilio");
            domicilio(m, v, *c.Receptor->Domicilio);
        }
        w.endObject();
    }
    m.array(u"Destinatario", c.Destinatario, [&](const CceDestinatario& d) {
        w.beginObject();
        m.fields(d);
        m.array(u"Domicilio", d.Domicilio,
                [&](const CceDomicilio& domi) { domicilio(m, v, domi); });
        w.endObject();
    });
    // The Mercancias wrapper object is written only when there are goods, so an empty list leaves
    // no Mercancias key at all.
    if (!c.Mercancia.empty()) {
        w.key(u"Mercancias");
        w.beginObject();
        m.array(u"Mercancia", c.Mercancia, [&](const CceMercancia& k) {
            w.beginObject();
            m.fields(k);
            descripciones(
                w, v,
                {{u"FraccionArancelaria", CceCatalogo::FraccionArancelaria, k.FraccionArancelaria},
                 {u"UnidadAduana", CceCatalogo::UnidadAduana, k.UnidadAduana}});
            m.records(u"DescripcionesEspecificas", k.DescripcionesEspecificas);
            w.endObject();
        });
        w.endObject();
    }
}

} // namespace velkaro::cfdi
