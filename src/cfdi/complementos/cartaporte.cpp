/*
 * Reads the Carta Porte complement into its typed model and writes it back out as JSON. Each
 * record's Fields table drives ReadFields and m.fields, and readAttributes moves the attributes
 * the table does not name into the record's Otros. readChildren hands each child element to a
 * per-type lambda, and a child the lambda rejects is kept as a Nodo. ReadCartaPorte passes the
 * root's namespace down, so only children in that namespace are modelled. WriteJson mirrors this
 * shape: fields first, then known children, then whatever Otros kept.
 */
#include "cfdi/complementos/cartaporte.h"

#include "cfdi/comprobante.h"
#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

#include <algorithm>

namespace velkaro::cfdi {

using D = CartaPorteDomicilio;
// Each entry ties an attribute name, spelled as in the file, to its member; readAttributes
// compares these names exactly, so listing a name here also keeps that attribute out of Otros.
const std::vector<Field<D>> D::Fields{
    {u"Calle", &D::Calle},
    {u"NumeroExterior", &D::NumeroExterior},
    {u"NumeroInterior", &D::NumeroInterior},
    {u"Colonia", &D::Colonia},
    {u"Localidad", &D::Localidad},
    {u"Referencia", &D::Referencia},
    {u"Municipio", &D::Municipio},
    {u"Estado", &D::Estado},
    {u"Pais", &D::Pais},
    {u"CodigoPostal", &D::CodigoPostal},
};

using U = Ubicacion;
const std::vector<Field<U>> U::Fields{
    {u"TipoUbicacion", &U::TipoUbicacion},
    {u"IDUbicacion", &U::IDUbicacion},
    {u"RFCRemitenteDestinatario", &U::RFCRemitenteDestinatario},
    {u"NombreRemitenteDestinatario", &U::NombreRemitenteDestinatario},
    {u"NumRegIdTrib", &U::NumRegIdTrib},
    {u"ResidenciaFiscal", &U::ResidenciaFiscal},
    {u"NumEstacion", &U::NumEstacion},
    {u"NombreEstacion", &U::NombreEstacion},
    {u"NavegacionTrafico", &U::NavegacionTrafico},
    {u"FechaHoraSalidaLlegada", &U::FechaHoraSalidaLlegada},
    {u"TipoEstacion", &U::TipoEstacion},
    {u"DistanciaRecorrida", &U::DistanciaRecorrida},
};

const std::vector<Field<DocumentacionAduanera>> DocumentacionAduanera::Fields{
    {u"TipoDocumento", &DocumentacionAduanera::TipoDocumento},
    {u"NumPedimento", &DocumentacionAduanera::NumPedimento},
    {u"IdentDocAduanero", &DocumentacionAduanera::IdentDocAduanero},
    {u"RFCImpo", &DocumentacionAduanera::RFCImpo},
};

const std::vector<Field<Pedimentos>> Pedimentos::Fields{
    {u"Pedimento", &Pedimentos::Pedimento},
};

const std::vector<Field<GuiasIdentificacion>> GuiasIdentificacion::Fields{
    {u"NumeroGuiaIdentificacion", &GuiasIdentificacion::NumeroGuiaIdentificacion},
    {u"DescripGuiaIdentificacion", &GuiasIdentificacion::DescripGuiaIdentificacion},
    {u"PesoGuiaIdentificacion", &GuiasIdentificacion::PesoGuiaIdentificacion},
};

const std::vector<Field<CantidadTransporta>> CantidadTransporta::Fields{
    {u"Cantidad", &CantidadTransporta::Cantidad},
    {u"IDOrigen", &CantidadTransporta::IDOrigen},
    {u"IDDestino", &CantidadTransporta::IDDestino},
    {u"CvesTransporte", &CantidadTransporta::CvesTransporte},
};

const std::vector<Field<DetalleMercancia>> DetalleMercancia::Fields{
    {u"UnidadPesoMerc", &DetalleMercancia::UnidadPesoMerc},
    {u"PesoBruto", &DetalleMercancia::PesoBruto},
    {u"PesoNeto", &DetalleMercancia::PesoNeto},
    {u"PesoTara", &DetalleMercancia::PesoTara},
    {u"NumPiezas", &DetalleMercancia::NumPiezas},
};

using M = Mercancia;
const std::vector<Field<M>> M::Fields{
    {u"BienesTransp", &M::BienesTransp},
    {u"ClaveSTCC", &M::ClaveSTCC},
    {u"Descripcion", &M::Descripcion},
    {u"Cantidad", &M::Cantidad},
    {u"ClaveUnidad", &M::ClaveUnidad, Catalogo::ClaveUnidad},
    {u"Unidad", &M::Unidad},
    {u"Dimensiones", &M::Dimensiones},
    {u"MaterialPeligroso", &M::MaterialPeligroso},
    {u"CveMaterialPeligroso", &M::CveMaterialPeligroso},
    {u"Embalaje", &M::Embalaje},
    {u"DescripEmbalaje", &M::DescripEmbalaje},
    {u"SectorCOFEPRIS", &M::SectorCOFEPRIS},
    {u"NombreIngredienteActivo", &M::NombreIngredienteActivo},
    {u"NomQuimico", &M::NomQuimico},
    {u"DenominacionGenericaProd", &M::DenominacionGenericaProd},
    {u"DenominacionDistintivaProd", &M::DenominacionDistintivaProd},
    {u"Fabricante", &M::Fabricante},
    {u"FechaCaducidad", &M::FechaCaducidad},
    {u"LoteMedicamento", &M::LoteMedicamento},
    {u"FormaFarmaceutica", &M::FormaFarmaceutica},
    {u"CondicionesEspTransp", &M::CondicionesEspTransp},
    {u"RegistroSanitarioFolioAutorizacion", &M::RegistroSanitarioFolioAutorizacion},
    {u"PermisoImportacion", &M::PermisoImportacion},
    {u"FolioImpoVUCEM", &M::FolioImpoVUCEM},
    {u"NumCAS", &M::NumCAS},
    {u"RazonSocialEmpImp", &M::RazonSocialEmpImp},
    {u"NumRegSanPlagCOFEPRIS", &M::NumRegSanPlagCOFEPRIS},
    {u"DatosFabricante", &M::DatosFabricante},
    {u"DatosFormulador", &M::DatosFormulador},
    {u"DatosMaquilador", &M::DatosMaquilador},
    {u"UsoAutorizado", &M::UsoAutorizado},
    {u"PesoEnKg", &M::PesoEnKg},
    {u"ValorMercancia", &M::ValorMercancia},
    {u"Moneda", &M::Moneda, Catalogo::Moneda},
    {u"FraccionArancelaria", &M::FraccionArancelaria},
    {u"UUIDComercioExt", &M::UUIDComercioExt},
    {u"TipoMateria", &M::TipoMateria},
    {u"DescripcionMateria", &M::DescripcionMateria},
};

const std::vector<Field<IdentificacionVehicular>> IdentificacionVehicular::Fields{
    {u"ConfigVehicular", &IdentificacionVehicular::ConfigVehicular},
    {u"PesoBrutoVehicular", &IdentificacionVehicular::PesoBrutoVehicular},
    {u"PlacaVM", &IdentificacionVehicular::PlacaVM},
    {u"AnioModeloVM", &IdentificacionVehicular::AnioModeloVM},
};

const std::vector<Field<Seguros>> Seguros::Fields{
    {u"AseguraRespCivil", &Seguros::AseguraRespCivil},
    {u"PolizaRespCivil", &Seguros::PolizaRespCivil},
    {u"AseguraMedAmbiente", &Seguros::AseguraMedAmbiente},
    {u"PolizaMedAmbiente", &Seguros::PolizaMedAmbiente},
    {u"AseguraCarga", &Seguros::AseguraCarga},
    {u"PolizaCarga", &Seguros::PolizaCarga},
    {u"PrimaSeguro", &Seguros::PrimaSeguro},
};

const std::vector<Field<Remolque>> Remolque::Fields{
    {u"SubTipoRem", &Remolque::SubTipoRem},
    {u"Placa", &Remolque::Placa},
};

const std::vector<Field<Autotransporte>> Autotransporte::Fields{
    {u"PermSCT", &Autotransporte::PermSCT},
    {u"NumPermisoSCT", &Autotransporte::NumPermisoSCT},
};

const std::vector<Field<Mercancias>> Mercancias::Fields{
    {u"PesoBrutoTotal", &Mercancias::PesoBrutoTotal},
    {u"UnidadPeso", &Mercancias::UnidadPeso},
    {u"PesoNetoTotal", &Mercancias::PesoNetoTotal},
    {u"NumTotalMercancias", &Mercancias::NumTotalMercancias},
    {u"CargoPorTasacion", &Mercancias::CargoPorTasacion},
    {u"LogisticaInversaRecoleccionDevolucion", &Mercancias::LogisticaInversaRecoleccionDevolucion},
};

const std::vector<Field<PartesTransporte>> PartesTransporte::Fields{
    {u"ParteTransporte", &PartesTransporte::ParteTransporte},
};

const std::vector<Field<TiposFigura>> TiposFigura::Fields{
    {u"TipoFigura", &TiposFigura::TipoFigura},
    {u"RFCFigura", &TiposFigura::RFCFigura},
    {u"NumLicencia", &TiposFigura::NumLicencia},
    {u"NombreFigura", &TiposFigura::NombreFigura},
    {u"NumRegIdTribFigura", &TiposFigura::NumRegIdTribFigura},
    {u"ResidenciaFiscalFigura", &TiposFigura::ResidenciaFiscalFigura},
};

const std::vector<Field<RegimenAduaneroCCP>> RegimenAduaneroCCP::Fields{
    {u"RegimenAduanero", &RegimenAduaneroCCP::RegimenAduanero},
};

// The Version read here is the value Descripcion and CodigoQrCartaPorteTexto branch on.
const std::vector<Field<CartaPorte>> CartaPorte::Fields{
    {u"Version", &CartaPorte::Version},
    {u"IdCCP", &CartaPorte::IdCCP},
    {u"TranspInternac", &CartaPorte::TranspInternac},
    {u"RegimenAduanero", &CartaPorte::RegimenAduanero},
    {u"EntradaSalidaMerc", &CartaPorte::EntradaSalidaMerc},
    {u"PaisOrigenDestino", &CartaPorte::PaisOrigenDestino},
    {u"ViaEntradaSalida", &CartaPorte::ViaEntradaSalida},
    {u"TotalDistRec", &CartaPorte::TotalDistRec},
    {u"RegistroISTMO", &CartaPorte::RegistroISTMO},
    {u"UbicacionPoloOrigen", &CartaPorte::UbicacionPoloOrigen},
    {u"UbicacionPoloDestino", &CartaPorte::UbicacionPoloDestino},
};

QString CartaPorte::Descripcion(const char* catalogo, const QString& code) const {
    // An empty code returns empty without looking anything up.
    if (code.isEmpty())
        return {};
    // 2.0 gives ccp20_, 3.0 gives ccp30_, and any other value, empty included, gives ccp31_.
    // Example: Version 3.0 with catalogo Embalaje looks the code up in ccp30_Embalaje.tsv.
    const char* prefix = Version == u"2.0" ? "ccp20_" : Version == u"3.0" ? "ccp30_" : "ccp31_";
    const QByteArray tabla = QByteArray(prefix) + catalogo + ".tsv";
    return TablaDescripcion(QLatin1StringView(tabla), code);
}

// Falls back to the bare code when no description is found; code 01 with description D gives "01 -
// D", and an empty code gives empty.
QString CartaPorte::Texto(const char* catalogo, const QString& code) const {
    const QString d = Descripcion(catalogo, code);
    return d.isEmpty() ? code : code + QStringLiteral(" - ") + d;
}

namespace {

// The record's attributes through its table; any other attribute into its Otros.
template <class R> void readAttributes(const XmlNode& element, R& record) {
    // The table fills the known members. The loop below scans that same table once per attribute
    // and keeps every attribute it does not name. Namespace declarations are dropped and not kept
    // anywhere.
    ReadFields(element, record);
    for (const XmlAttribute& a : element.attributes) {
        if (IsNamespaceDeclaration(a))
            continue;
        const bool named = std::any_of(R::Fields.begin(), R::Fields.end(),
                                       [&](const Field<R>& f) { return f.name == a.name; });
        if (!named)
            record.Otros.atributos.emplace_back(a.name, a.value);
    }
}

// Reads each child element through read(child), which says whether it knew the child; the
// ones it did not know are kept as written.
template <class F> void readChildren(const XmlNode& element, OtrosDatos& otros, F&& read) {
    ForEachElement(element, [&](const XmlNode& child) {
        // A rejected child is copied whole as a Nodo, so content the model does not know still
        // reaches the JSON output.
        if (!read(child))
            otros.elementos.push_back(ReadNodo(child));
    });
}

// A wrapping element (Ubicaciones, Remolques…): each child of the given name through each, any
// other child and any attribute of the wrapper kept in otros.
template <class F>
void readWrapped(const XmlNode& wrapper, const QString& uri, QStringView local, OtrosDatos& otros,
                 F&& each) {
    // Wrapper attributes go into the parent's otros under a dotted key: attribute x on Remolques
    // becomes "Remolques.x". The wrapper itself leaves no record of its own.
    for (const XmlAttribute& a : wrapper.attributes)
        if (!IsNamespaceDeclaration(a))
            otros.atributos.emplace_back(LocalName(wrapper).toString() + u'.' + a.name, a.value);
    readChildren(wrapper, otros, [&](const XmlNode& child) {
        // A child with another name, or with the right name in another namespace, goes into the
        // same otros as the wrapper's attributes.
        if (!Is(child, uri, local))
            return false;
        each(child);
        return true;
    });
}

// A record whose element has no children the model knows: all of them kept as written.
template <class R> R readLeaf(const XmlNode& element) {
    R r;
    readAttributes(element, r);
    // The lambda rejects every child, so all of them land in r.Otros.
    readChildren(element, r.Otros, [](const XmlNode&) { return false; });
    return r;
}

// An element that appears at most once: a second one is kept as written.
template <class R>
bool readOnce(const XmlNode& child, std::optional<R>& into, OtrosDatos& otros,
              R (*read)(const XmlNode&, const QString&), const QString& uri) {
    // Returns true either way so the caller does not keep the element a second time; only the
    // first occurrence is modelled.
    if (into)
        otros.elementos.push_back(ReadNodo(child));
    else
        into = read(child, uri);
    return true;
}

CartaPorteDomicilio readDomicilio(const XmlNode& e, const QString&) {
    return readLeaf<CartaPorteDomicilio>(e);
}

Ubicacion readUbicacion(const XmlNode& e, const QString& uri) {
    Ubicacion u;
    readAttributes(e, u);
    readChildren(e, u.Otros, [&](const XmlNode& child) {
        // readOnce runs only when the child is a Domicilio; any other child makes the && false and
        // is kept in Otros.
        return Is(child, uri, u"Domicilio") &&
               readOnce(child, u.Domicilio, u.Otros, readDomicilio, uri);
    });
    return u;
}

DetalleMercancia readDetalle(const XmlNode& e, const QString&) {
    return readLeaf<DetalleMercancia>(e);
}

Mercancia readMercancia(const XmlNode& e, const QString& uri) {
    Mercancia m;
    readAttributes(e, m);
    readChildren(e, m.Otros, [&](const XmlNode& child) {
        // Repeatable children are appended and fall through to return true. DetalleMercancia
        // returns readOnce's answer, and an unknown name returns false.
        if (Is(child, uri, u"Pedimentos"))
            m.Pedimentos.push_back(readLeaf<Pedimentos>(child));
        else if (Is(child, uri, u"DocumentacionAduanera"))
            m.DocumentacionAduanera.push_back(readLeaf<DocumentacionAduanera>(child));
        else if (Is(child, uri, u"GuiasIdentificacion"))
            m.GuiasIdentificacion.push_back(readLeaf<GuiasIdentificacion>(child));
        else if (Is(child, uri, u"CantidadTransporta"))
            m.CantidadTransporta.push_back(readLeaf<CantidadTransporta>(child));
        else if (Is(child, uri, u"DetalleMercancia"))
            return readOnce(child, m.DetalleMercancia, m.Otros, readDetalle, uri);
        else
            return false;
        return true;
    });
    return m;
}

IdentificacionVehicular readVehiculo(const XmlNode& e, const QString&) {
    return readLeaf<IdentificacionVehicular>(e);
}
Seguros readSeguros(const XmlNode& e, const QString&) {
    return readLeaf<Seguros>(e);
}

Autotransporte readAutotransporte(const XmlNode& e, const QString& uri) {
    Autotransporte a;
    readAttributes(e, a);
    readChildren(e, a.Otros, [&](const XmlNode& child) {
        if (Is(child, uri, u"IdentificacionVehicular"))
            return readOnce(child, a.IdentificacionVehicular, a.Otros, readVehiculo, uri);
        if (Is(child, uri, u"Seguros"))
            return readOnce(child, a.Seguros, a.Otros, readSeguros, uri);
        if (!Is(child, uri, u"Remolques"))
            return false;
        // Each Remolques wrapper is read in turn, so two of them append to the same Remolques
        // list.
        readWrapped(child, uri, u"Remolque", a.Otros,
                    [&](const XmlNode& r) { a.Remolques.push_back(readLeaf<Remolque>(r)); });
        return true;
    });
    return a;
}

// Adapts ReadNodo to the signature readOnce takes; the namespace is ignored because nothing inside
// is modelled.
Nodo readNodo(const XmlNode& e, const QString&) {
    return ReadNodo(e);
}

// The transport modes other than Autotransporte are kept as written, each at most once; a repeat
// goes to Otros.
Mercancias readMercancias(const XmlNode& e, const QString& uri) {
    Mercancias m;
    readAttributes(e, m);
    readChildren(e, m.Otros, [&](const XmlNode& child) {
        if (Is(child, uri, u"Mercancia"))
            m.Mercancia.push_back(readMercancia(child, uri));
        else if (Is(child, uri, u"Autotransporte"))
            return readOnce(child, m.Autotransporte, m.Otros, readAutotransporte, uri);
        else if (Is(child, uri, u"TransporteMaritimo"))
            return readOnce(child, m.TransporteMaritimo, m.Otros, readNodo, uri);
        else if (Is(child, uri, u"TransporteAereo"))
            return readOnce(child, m.TransporteAereo, m.Otros, readNodo, uri);
        else if (Is(child, uri, u"TransporteFerroviario"))
            return readOnce(child, m.TransporteFerroviario, m.Otros, readNodo, uri);
        else
            return false;
        return true;
    });
    return m;
}

TiposFigura readFigura(const XmlNode& e, const QString& uri) {
    TiposFigura f;
    readAttributes(e, f);
    readChildren(e, f.Otros, [&](const XmlNode& child) {
        if (Is(child, uri, u"PartesTransporte")) {
            f.PartesTransporte.push_back(readLeaf<PartesTransporte>(child));
            return true;
        }
        return Is(child, uri, u"Domicilio") &&
               readOnce(child, f.Domicilio, f.Otros, readDomicilio, uri);
    });
    return f;
}

} // namespace

CartaPorte ReadCartaPorte(const XmlNode& element) {
    // Child names are matched in the root's own namespace, so one reader serves every version the
    // complement table registers.
    const QString& uri = element.namespaceUri;
    CartaPorte c;
    readAttributes(element, c);
    bool mercancias = false;
    readChildren(element, c.Otros, [&](const XmlNode& child) {
        if (Is(child, uri, u"RegimenesAduaneros")) {
            readWrapped(child, uri, u"RegimenAduaneroCCP", c.Otros, [&](const XmlNode& r) {
                c.RegimenesAduaneros.push_back(readLeaf<RegimenAduaneroCCP>(r));
            });
        } else if (Is(child, uri, u"Ubicaciones")) {
            readWrapped(child, uri, u"Ubicacion", c.Otros,
                        [&](const XmlNode& u) { c.Ubicaciones.push_back(readUbicacion(u, uri)); });
        } else if (Is(child, uri, u"Mercancias") && !mercancias) {
            mercancias = true;
            c.Mercancias = readMercancias(child, uri);
        } else if (Is(child, uri, u"FiguraTransporte")) {
            readWrapped(child, uri, u"TiposFigura", c.Otros, [&](const XmlNode& f) {
                c.FiguraTransporte.push_back(readFigura(f, uri));
            });
        } else {
            return false;
        }
        return true;
    });
    return c;
}

namespace {

// An element kept as written, with members named as in the file: its attributes, its text
// ("texto") and its children, each name an array of them in document order.
void writeMiembros(JsonWriter& w, const Nodo& n);

// Groups nodes by local name in order of first appearance, so children A, B, A are written as "A":
// [first A, second A], "B": [B]; the order between different names is lost. Each distinct name
// costs one pass over the list.
void writeElementos(JsonWriter& w, const std::vector<Nodo>& elementos) {
    QStringList names;
    for (const Nodo& e : elementos)
        if (!names.contains(e.localName()))
            names << e.localName();
    for (const QString& name : names) {
        w.key(name);
        w.beginArray();
        for (const Nodo& e : elementos)
            if (e.localName() == name)
                writeMiembros(w, e);
        w.endArray();
    }
}

void writeMiembros(JsonWriter& w, const Nodo& n) {
    w.beginObject();
    for (const auto& [name, value] : n.attributes)
        w.member(name, value);
    // Whitespace-only text is left out, while text with content is written untrimmed.
    if (!n.text.trimmed().isEmpty())
        w.member(u"texto", n.text);
    writeElementos(w, n.children);
    w.endObject();
}

// Writes members into the object already open and opens none of its own, so it must be called
// inside one.
void writeOtros(JsonWriter& w, const OtrosDatos& o) {
    for (const auto& [name, value] : o.atributos)
        w.member(name, value);
    writeElementos(w, o.elementos);
}

// { fields, what more writes, Otros }
template <class R, class F> void writeRecord(ModelJson& m, const R& r, F&& more) {
    // Inside each record the order is: table fields, then the children written by more, then the
    // leftover attributes and elements.
    m.json().beginObject();
    m.fields(r);
    more();
    writeOtros(m.json(), r.Otros);
    m.json().endObject();
}
template <class R> void writeRecord(ModelJson& m, const R& r) {
    writeRecord(m, r, [] {});
}
template <class R> void writeRecords(ModelJson& m, QStringView key, const std::vector<R>& items) {
    m.array(key, items, [&](const R& r) { writeRecord(m, r); });
}
template <class R> void writeOptional(ModelJson& m, QStringView key, const std::optional<R>& r) {
    // An absent optional writes neither key nor value, so the member is missing from the JSON
    // rather than null.
    if (!r)
        return;
    m.json().key(key);
    writeRecord(m, *r);
}
void writeNodo(JsonWriter& w, QStringView key, const std::optional<Nodo>& n) {
    if (!n)
        return;
    w.key(key);
    writeMiembros(w, *n);
}

} // namespace

// Writes members only, into the object the caller opened for this complement.
void WriteJson(ModelJson& m, const CartaPorte& c) {
    JsonWriter& w = m.json();
    m.fields(c);
    writeRecords(m, u"RegimenesAduaneros", c.RegimenesAduaneros);
    m.array(u"Ubicaciones", c.Ubicaciones, [&](const Ubicacion& u) {
        writeRecord(m, u, [&] { writeOptional(m, u"Domicilio", u.Domicilio); });
    });
    const Mercancias& ms = c.Mercancias;
    // Always written, even when the document had no Mercancias, in which case it holds the model's
    // defaults.
    w.key(u"Mercancias");
    writeRecord(m, ms, [&] {
        m.array(u"Mercancia", ms.Mercancia, [&](const Mercancia& x) {
            writeRecord(m, x, [&] {
                writeRecords(m, u"Pedimentos", x.Pedimentos);
                writeRecords(m, u"DocumentacionAduanera", x.DocumentacionAduanera);
                writeRecords(m, u"GuiasIdentificacion", x.GuiasIdentificacion);
                writeRecords(m, u"CantidadTransporta", x.CantidadTransporta);
                writeOptional(m, u"DetalleMercancia", x.DetalleMercancia);
            });
        });
        if (ms.Autotransporte) {
            const Autotransporte& a = *ms.Autotransporte;
            w.key(u"Autotransporte");
            writeRecord(m, a, [&] {
                writeOptional(m, u"IdentificacionVehicular", a.IdentificacionVehicular);
                writeOptional(m, u"Seguros", a.Seguros);
                writeRecords(m, u"Remolques", a.Remolques);
            });
        }
        writeNodo(w, u"TransporteMaritimo", ms.TransporteMaritimo);
        writeNodo(w, u"TransporteAereo", ms.TransporteAereo);
        writeNodo(w, u"TransporteFerroviario", ms.TransporteFerroviario);
    });
    m.array(u"FiguraTransporte", c.FiguraTransporte, [&](const TiposFigura& f) {
        writeRecord(m, f, [&] {
            writeRecords(m, u"PartesTransporte", f.PartesTransporte);
            writeOptional(m, u"Domicilio", f.Domicilio);
        });
    });
    writeOtros(w, c.Otros);
}

QString CodigoQrCartaPorteTexto(const Comprobante& comprobante, const CartaPorte& cartaPorte) {
    // Returns empty text for version 2.0 or an empty IdCCP, and below for a missing stamp or stamp
    // date and for a missing or undated origin; only when all are present is the text built from
    // IdCCP, FechaOrig and FechaTimb.
    if (cartaPorte.Version == u"2.0" || cartaPorte.IdCCP.isEmpty())
        return {};
    const TimbreFiscalDigital* timbre = comprobante.timbre();
    if (!timbre || timbre->FechaTimbrado.isEmpty())
        return {};
    // Only the first Ubicacion of type Origen is used; a later one with a date does not help when
    // the first has none.
    const auto origen =
        std::find_if(cartaPorte.Ubicaciones.begin(), cartaPorte.Ubicaciones.end(),
                     [](const Ubicacion& u) { return u.TipoUbicacion == u"Origen"; });
    if (origen == cartaPorte.Ubicaciones.end() || origen->FechaHoraSalidaLlegada.isEmpty())
        return {};
    return QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/verificaccp/"
                          "default.aspx?IdCCP=") +
           cartaPorte.IdCCP + QStringLiteral("&FechaOrig=") + origen->FechaHoraSalidaLlegada +
           QStringLiteral("&FechaTimb=") + timbre->FechaTimbrado;
}

} // namespace velkaro::cfdi
