// The Carta Porte complement (2.0, 3.0 and 3.1) as a carrier reads it: its two-dimensional
// code (3.0 and 3.1, once stamped), the summary of the trip, the locations and the goods as
// tables, the means of transport and the transport figures. Codes are described by the
// version's catalogues; whatever the model keeps beyond its tables is listed under its record.
#include "cfdi/complementos/cartaporte.h"

#include "compose/complementos.h"
#include "page/pagesize.h"
#include "page/qrcode.h"

namespace velkaro::composer {

namespace {

using cfdi::CartaPorte;

// The code's side, as the stamp's: at least 2.75 cm (1559 twips).
constexpr double QrSide = 1700;

// "value unit" when there is a value.
QString withUnit(const QString& value, const QString& unit) {
    // An empty value gives an empty string, so parts and the boxes leave the row out instead of
    // showing a lone unit; "12.5" and "km" give "12.5 km".
    return value.isEmpty() ? QString() : value + u' ' + unit;
}

// An amount in the page's currency form; one written with more than two decimals (the
// complement allows six) also shows them all: "$10.12 (10.123456)".
QString importe(const Flow& flow, const Amount& amount) {
    // An absent amount gives empty text, which hides its row or part.
    if (!amount)
        return {};
    QString exact = amount->toString();
    // The zeros are chopped only when there is a decimal point, so an integer like "100" keeps its
    // digits.
    if (exact.contains(u'.')) {
        while (exact.endsWith(u'0'))
            exact.chop(1);
        // Decimals are counted after trailing zeros go: "10.120000" leaves 2 and shows only the
        // money form, "10.123456" leaves 6 and also shows the exact number.
        if (exact.size() - exact.indexOf(u'.') - 1 > 2)
            return Money(flow, amount) + QStringLiteral(" (") + PlainNumber(flow, amount) + u')';
    }
    return Money(flow, amount);
}

// "Caption: value" parts joined by " · ", those without a value left out.
QString parts(const std::vector<CaptionedValue>& items) {
    // Pairs with an empty value are skipped; a pair with an empty caption shows only its value, so
    // callers can append a description without a label.
    QStringList out;
    for (const auto& [caption, value] : items)
        if (!value.isEmpty())
            out << (caption.isEmpty() ? Marked(value)
                                      : caption + QStringLiteral(": ") + Marked(value));
    return out.join(QStringLiteral(" · "));
}

// An element kept as written, on one line: "Name (Attr: value · …; Child (…))".
QString nodoTexto(const cfdi::Nodo& n) {
    // Attributes first, then the trimmed text, all joined by " · "; children follow after "; ",
    // each rendered by this same function.
    QStringList inner;
    for (const auto& [name, value] : n.attributes)
        inner << Marked(name) + QStringLiteral(": ") + Marked(value);
    if (!n.text.trimmed().isEmpty())
        inner << Marked(n.text.trimmed());
    QString text = Marked(n.localName());
    QStringList children;
    for (const cfdi::Nodo& child : n.children)
        children << nodoTexto(child);
    QString body = inner.join(QStringLiteral(" · "));
    if (!children.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("; ")) +
                children.join(QStringLiteral("; "));
    // An element with no attributes, text or children is just its name, with no empty parentheses.
    return body.isEmpty() ? text : text + QStringLiteral(" (") + body + u')';
}

// What a record carries beyond the model's table: one line, or nothing.
QStringList otros(const cfdi::OtrosDatos& o) {
    // An empty record gives an empty list, so callers that append it add no line.
    if (o.empty())
        return {};
    QStringList items;
    for (const auto& [name, value] : o.atributos)
        items << Marked(name) + QStringLiteral(": ") + Marked(value);
    for (const cfdi::Nodo& n : o.elementos)
        items << nodoTexto(n);
    // Every extra attribute, then every extra element, all on one "Otros datos" line; the list
    // holds at most that one entry.
    return {QStringLiteral("Otros datos: ") + items.join(QStringLiteral(" · "))};
}

// A line with what its record carries beyond the model's table after it.
QString conOtros(const QString& line, const cfdi::OtrosDatos& o) {
    const QStringList more = otros(o);
    // Only the first entry is used, which is all otros ever returns.
    return more.isEmpty() ? line : line + QStringLiteral(" · ") + more.first();
}

void otrosParrafo(Flow& flow, const cfdi::OtrosDatos& o) {
    // Draws the extra-data line as a small paragraph, or nothing when the record has none.
    for (const QString& line : otros(o))
        flow.paragraph(Left + Pad, flow.right() - Left - 2 * Pad, line, Small);
}

// The address on one readable line: street and numbers, colonia, locality, municipality,
// state, postal code and country, then the reference; codes described where the version's
// catalogues (or the CFDI's state catalogue) know them.
QString domicilio(const Comprobante& c, const CartaPorte& cp,
                  const std::optional<cfdi::CartaPorteDomicilio>& d) {
    if (!d)
        return {};
    // Locality and municipality codes are looked up under "state/code", so the same code resolves
    // within its own state; Estado "JAL" and Municipio "039" look up "JAL/039". An unknown code
    // shows as written.
    const auto described = [&](const char* tabla, const QString& code) {
        const QString text = cp.Descripcion(tabla, d->Estado + u'/' + code);
        return text.isEmpty() ? Marked(code) : text + QStringLiteral(" (") + Marked(code) + u')';
    };
    QStringList items;
    // The exterior number joins the street with a space only when there is a street; the interior
    // number is always prefixed " int. ".
    QString street = Marked(d->Calle);
    if (!d->NumeroExterior.isEmpty())
        street += (street.isEmpty() ? QString() : QStringLiteral(" ")) + Marked(d->NumeroExterior);
    if (!d->NumeroInterior.isEmpty())
        street += QStringLiteral(" int. ") + Marked(d->NumeroInterior);
    if (!street.isEmpty())
        items << street;
    if (!d->Colonia.isEmpty())
        items << QStringLiteral("col. ") + Marked(d->Colonia);
    if (!d->Localidad.isEmpty())
        items << described("localidades", d->Localidad);
    if (!d->Municipio.isEmpty())
        items << described("municipios", d->Municipio);
    if (!d->Estado.isEmpty()) {
        // The state is described from the CFDI's own catalogue at the comprobante's catalogue
        // version, not through the Carta Porte's tables.
        const QString estado =
            cfdi::CatalogoDescripcion(Catalogo::Estado, c.catalogoVersion(), d->Estado);
        items << (estado.isEmpty() ? Marked(d->Estado)
                                   : estado + QStringLiteral(" (") + Marked(d->Estado) + u')');
    }
    if (!d->CodigoPostal.isEmpty())
        items << QStringLiteral("C.P. ") + Marked(d->CodigoPostal);
    if (!d->Pais.isEmpty())
        items << Marked(d->Pais);
    // Address parts are joined by commas; the reference and any extra data follow, each after a
    // period.
    QString text = items.join(QStringLiteral(", "));
    if (!d->Referencia.isEmpty())
        text += QStringLiteral(". Referencia: ") + Marked(d->Referencia);
    for (const QString& o : otros(d->Otros))
        text += QStringLiteral(". ") + o;
    return text;
}

// The Carta Porte's code with what it carries beside it.
void codigoQr(Flow& flow, const Comprobante& c, const CartaPorte& cp) {
    // An empty code text means nothing is drawn here and the cursor does not move.
    const QString qr = cfdi::CodigoQrCartaPorteTexto(c, cp);
    if (qr.isEmpty())
        return;
    const cfdi::Ubicacion* origen = nullptr;
    // Only the first location of type Origen is taken; its departure time is the one shown beside
    // the code.
    for (const cfdi::Ubicacion& u : cp.Ubicaciones)
        if (!origen && u.TipoUbicacion == u"Origen")
            origen = &u;
    // Asks for room for the whole code plus a gap, so the code and its captions stay on one page.
    flow.ensure(QrSide + 200);
    const double top = flow.y();
    // The code is drawn straight onto the page, whose coordinates are the flow's times ZoomFactor.
    DrawQrCode(
        flow.page(), qr,
        QRectF(Left * ZoomFactor, top * ZoomFactor, QrSide * ZoomFactor, QrSide * ZoomFactor));
    // The caption column starts 200 to the right of the code's right edge.
    const double x = Left + QrSide + 200;
    const double rowHeight = flow.lineHeight(Value) + 40;
    double y = top + 60;
    flow.text(x, y, QStringLiteral("Código QR de la Carta Porte"), Heading);
    y += rowHeight;
    // Three caption rows, each one rowHeight below the last, starting under the heading.
    for (const CaptionedValue& r : std::vector<CaptionedValue>{
             {QStringLiteral("IdCCP:"), cp.IdCCP},
             {QStringLiteral("Fecha y hora de salida del origen:"), origen->FechaHoraSalidaLlegada},
             {QStringLiteral("Fecha y hora de certificación:"), c.timbre()->FechaTimbrado},
         }) {
        flow.captioned(x, y, r.first, r.second);
        y += rowHeight;
    }
    // The cursor moves below whichever ends lower, the code or the caption column, plus a gap of
    // 120.
    flow.setY(std::max(top + QrSide, y) + 120);
}

void resumen(Flow& flow, const CartaPorte& cp) {
    const cfdi::Mercancias& m = cp.Mercancias;
    QStringList regimenes;
    // Each regime of the list is described from the version's catalogue.
    for (const cfdi::RegimenAduaneroCCP& r : cp.RegimenesAduaneros)
        regimenes << cp.Texto("regimenes_aduaneros", r.RegimenAduanero);
    // The single RegimenAduanero attribute goes first; the caption turns plural only when more
    // than one regime is listed.
    if (!cp.RegimenAduanero.isEmpty())
        regimenes.prepend(cp.Texto("regimenes_aduaneros", cp.RegimenAduanero));
    ValuesBox(
        flow, QStringLiteral("Datos del traslado"),
        {
            {QStringLiteral("IdCCP"), cp.IdCCP},
            {QStringLiteral("Transporte internacional"), cp.TranspInternac},
            {QStringLiteral("Entrada o salida de mercancía"), cp.EntradaSalidaMerc},
            {QStringLiteral("País de origen o destino"), cp.PaisOrigenDestino},
            {QStringLiteral("Vía de entrada o salida"),
             cp.Texto("transportes", cp.ViaEntradaSalida)},
            {QStringLiteral("Distancia recorrida total"),
             withUnit(PlainNumber(flow, cp.TotalDistRec), QStringLiteral("km"))},
            {QStringLiteral("Peso bruto total"), PlainNumber(flow, m.PesoBrutoTotal)},
            {QStringLiteral("Unidad de peso"), cp.Texto("claves_unidades", m.UnidadPeso)},
            {QStringLiteral("Peso neto total"), PlainNumber(flow, m.PesoNetoTotal)},
            {QStringLiteral("Número total de mercancías"), m.NumTotalMercancias},
            {QStringLiteral("Cargo por tasación"), importe(flow, m.CargoPorTasacion)},
            {QStringLiteral("Logística inversa, recolección o devolución"),
             m.LogisticaInversaRecoleccionDevolucion},
            {regimenes.size() > 1 ? QStringLiteral("Regímenes aduaneros")
                                  : QStringLiteral("Régimen aduanero"),
             regimenes.join(QStringLiteral("; "))},
            {QStringLiteral("Registro ISTMO"), cp.RegistroISTMO},
            {QStringLiteral("Polo de origen"), cp.Texto("registros_istmo", cp.UbicacionPoloOrigen)},
            {QStringLiteral("Polo de destino"),
             cp.Texto("registros_istmo", cp.UbicacionPoloDestino)},
        },
        3, Qt::white);
    // The extra data of the complement, then of its Mercancias, below the summary box.
    otrosParrafo(flow, cp.Otros);
    otrosParrafo(flow, m.Otros);
}

void ubicaciones(Flow& flow, const Comprobante& c, const CartaPorte& cp) {
    // No locations, no table; Draw checks the same condition before drawing the subtitle.
    if (cp.Ubicaciones.empty())
        return;
    Table t(flow, {
                      {QStringLiteral("Ubicación"), 1300},
                      {QStringLiteral("Remitente / destinatario"), 2550},
                      {QStringLiteral("Salida / llegada"), 1850},
                      {QStringLiteral("Distancia"), 950, Qt::AlignRight},
                      {QStringLiteral("Domicilio"), 0},
                  });
    for (const cfdi::Ubicacion& u : cp.Ubicaciones) {
        QStringList beneath;
        // Station details that have any value become one line beneath the row, followed by the
        // location's extra data.
        const QString estacion =
            parts({{QStringLiteral("Estación"), cp.Texto("tipos_estacion", u.TipoEstacion)},
                   {QStringLiteral("Número"), u.NumEstacion},
                   {QStringLiteral("Nombre"), u.NombreEstacion},
                   {QStringLiteral("Navegación"), u.NavegacionTrafico}});
        if (!estacion.isEmpty())
            beneath << estacion;
        beneath << otros(u.Otros);
        // The party cell stacks the RFC, the name and the foreign registration on separate lines,
        // leaving out those that are empty.
        QString parte = Marked(u.RFCRemitenteDestinatario);
        if (!u.NombreRemitenteDestinatario.isEmpty())
            parte += u'\n' + Marked(u.NombreRemitenteDestinatario);
        const QString extranjero = parts({{QStringLiteral("Reg. trib."), u.NumRegIdTrib},
                                          {QStringLiteral("Residencia"), u.ResidenciaFiscal}});
        if (!extranjero.isEmpty())
            parte += u'\n' + extranjero;
        // The first cell shows the location type, with its ID on a second line when there is one.
        t.row({u.IDUbicacion.isEmpty() ? u.TipoUbicacion
                                       : u.TipoUbicacion + u'\n' + Marked(u.IDUbicacion),
               parte, u.FechaHoraSalidaLlegada,
               withUnit(PlainNumber(flow, u.DistanciaRecorrida), QStringLiteral("km")),
               domicilio(c, cp, u.Domicilio)},
              beneath);
    }
}

void mercancias(Flow& flow, const Comprobante& c, const CartaPorte& cp) {
    const cfdi::Mercancias& ms = cp.Mercancias;
    // No goods, no table, matching the subtitle check in Draw.
    if (ms.Mercancia.empty())
        return;
    Table t(flow, {
                      {QStringLiteral("Bienes transp."), 1050},
                      {QStringLiteral("Descripción"), 0},
                      {QStringLiteral("Cantidad"), 950, Qt::AlignRight},
                      {QStringLiteral("Unidad"), 1500},
                      {QStringLiteral("Peso (kg)"), 950, Qt::AlignRight},
                      {QStringLiteral("Valor"), 1350, Qt::AlignRight},
                      {QStringLiteral("Mat. peligroso"), 1000, Qt::AlignHCenter},
                      {QStringLiteral("Fracción"), 1150},
                  });
    for (const cfdi::Mercancia& m : ms.Mercancia) {
        QStringList beneath;
        // add drops empty lines, so a group whose values are all empty adds nothing beneath the
        // row.
        const auto add = [&](const QString& line) {
            if (!line.isEmpty())
                beneath << line;
        };
        // With a hazardous-material or packaging code, the packaging description follows them
        // uncaptioned; otherwise it stands alone as "Embalaje".
        if (!m.CveMaterialPeligroso.isEmpty() || !m.Embalaje.isEmpty())
            add(parts({{QStringLiteral("Material peligroso"),
                        cp.Texto("materiales_peligrosos", m.CveMaterialPeligroso)},
                       {QStringLiteral("Embalaje"), cp.Texto("tipos_embalaje", m.Embalaje)},
                       {QString(), m.DescripEmbalaje}}));
        else
            add(parts({{QStringLiteral("Embalaje"), m.DescripEmbalaje}}));
        add(parts({{QStringLiteral("Clave STCC"), m.ClaveSTCC},
                   {QStringLiteral("Dimensiones"), m.Dimensiones},
                   {QStringLiteral("UUID de comercio exterior"), m.UUIDComercioExt},
                   {QStringLiteral("Tipo de materia"), cp.Texto("tipos_materia", m.TipoMateria)},
                   {QString(), m.DescripcionMateria}}));
        // Each pedimento, customs document, guide and transported quantity gets a line of its own,
        // with that record's extra data at its end.
        for (const cfdi::Pedimentos& p : m.Pedimentos)
            add(conOtros(parts({{QStringLiteral("Pedimento"), p.Pedimento}}), p.Otros));
        for (const cfdi::DocumentacionAduanera& d : m.DocumentacionAduanera)
            add(conOtros(parts({{QStringLiteral("Documento aduanero"),
                                 cp.Texto("documentos_aduaneros", d.TipoDocumento)},
                                {QStringLiteral("Pedimento"), d.NumPedimento},
                                {QStringLiteral("Identificador"), d.IdentDocAduanero},
                                {QStringLiteral("RFC del importador"), d.RFCImpo}}),
                         d.Otros));
        for (const cfdi::GuiasIdentificacion& g : m.GuiasIdentificacion)
            add(conOtros(parts({{QStringLiteral("Guía"), g.NumeroGuiaIdentificacion},
                                {QString(), g.DescripGuiaIdentificacion},
                                {QStringLiteral("Peso"),
                                 withUnit(PlainNumber(flow, g.PesoGuiaIdentificacion),
                                          QStringLiteral("kg"))}}),
                         g.Otros));
        for (const cfdi::CantidadTransporta& q : m.CantidadTransporta)
            add(conOtros(
                parts({{QStringLiteral("Transporta"), PlainNumber(flow, q.Cantidad)},
                       {QStringLiteral("de"), q.IDOrigen},
                       {QStringLiteral("a"), q.IDDestino},
                       {QStringLiteral("Transporte"), cp.Texto("transportes", q.CvesTransporte)}}),
                q.Otros));
        // The optional goods detail makes one more line only when present.
        if (const auto& d = m.DetalleMercancia)
            add(conOtros(parts({{QStringLiteral("Detalle: unidad de peso"),
                                 cp.Texto("claves_unidades", d->UnidadPesoMerc)},
                                {QStringLiteral("Peso bruto"), PlainNumber(flow, d->PesoBruto)},
                                {QStringLiteral("Peso neto"), PlainNumber(flow, d->PesoNeto)},
                                {QStringLiteral("Tara"), PlainNumber(flow, d->PesoTara)},
                                {QStringLiteral("Piezas"), d->NumPiezas}}),
                         d->Otros));
        // The health-registry and import-permit attributes share one line; as with every parts
        // call, the empty ones fall out.
        add(parts({
            {QStringLiteral("COFEPRIS: sector"), cp.Texto("sectores_cofepris", m.SectorCOFEPRIS)},
            {QStringLiteral("Ingrediente activo"), m.NombreIngredienteActivo},
            {QStringLiteral("Nombre químico"), m.NomQuimico},
            {QStringLiteral("Denominación genérica"), m.DenominacionGenericaProd},
            {QStringLiteral("Denominación distintiva"), m.DenominacionDistintivaProd},
            {QStringLiteral("Fabricante"), m.Fabricante},
            {QStringLiteral("Caducidad"), m.FechaCaducidad},
            {QStringLiteral("Lote"), m.LoteMedicamento},
            {QStringLiteral("Forma farmacéutica"),
             cp.Texto("formas_farmaceuticas", m.FormaFarmaceutica)},
            {QStringLiteral("Condiciones especiales"),
             cp.Texto("condiciones_especiales", m.CondicionesEspTransp)},
            {QStringLiteral("Registro sanitario o folio"), m.RegistroSanitarioFolioAutorizacion},
            {QStringLiteral("Permiso de importación"), m.PermisoImportacion},
            {QStringLiteral("Folio VUCEM"), m.FolioImpoVUCEM},
            {QStringLiteral("Núm. CAS"), m.NumCAS},
            {QStringLiteral("Importadora"), m.RazonSocialEmpImp},
            {QStringLiteral("Reg. sanitario de plaguicidas"), m.NumRegSanPlagCOFEPRIS},
            {QStringLiteral("Datos del fabricante"), m.DatosFabricante},
            {QStringLiteral("Datos del formulador"), m.DatosFormulador},
            {QStringLiteral("Datos del maquilador"), m.DatosMaquilador},
            {QStringLiteral("Uso autorizado"), m.UsoAutorizado},
        }));
        // The goods' own extra data comes last beneath the row.
        beneath << otros(m.Otros);
        // The unit cell is the described unit key, then the written unit in parentheses when there
        // is one.
        const QString unidad =
            Described(c, Catalogo::ClaveUnidad, m.ClaveUnidad) +
            (m.Unidad.isEmpty() ? QString() : QStringLiteral(" (") + Marked(m.Unidad) + u')');
        // The value cell is the amount, as importe writes it, followed by the currency code when
        // given.
        const QString valor =
            importe(flow, m.ValorMercancia) +
            (m.Moneda.isEmpty() ? QString() : QStringLiteral(" ") + Marked(m.Moneda));
        // The hazardous column shows the written flag, and the material's code on a second line
        // when one is given.
        const QString peligroso =
            m.CveMaterialPeligroso.isEmpty()
                ? m.MaterialPeligroso
                : Marked(m.MaterialPeligroso) + u'\n' + Marked(m.CveMaterialPeligroso);
        t.row({m.BienesTransp, m.Descripcion, PlainNumber(flow, m.Cantidad), unidad,
               PlainNumber(flow, m.PesoEnKg), valor, peligroso, m.FraccionArancelaria},
              beneath);
    }
}

void autotransporte(Flow& flow, const CartaPorte& cp) {
    const auto& a = cp.Mercancias.Autotransporte;
    // Without road transport, nothing is drawn.
    if (!a)
        return;
    // A missing vehicle or insurance record is replaced by an empty one, so its rows fall out as
    // empty and it adds no extra-data line.
    const cfdi::IdentificacionVehicular v =
        a->IdentificacionVehicular.value_or(cfdi::IdentificacionVehicular{});
    const cfdi::Seguros s = a->Seguros.value_or(cfdi::Seguros{});
    std::vector<CaptionedValue> campos{
        {QStringLiteral("Permiso SCT"), cp.Texto("tipos_permiso", a->PermSCT)},
        {QStringLiteral("Número de permiso SCT"), a->NumPermisoSCT},
        {QStringLiteral("Configuración vehicular"),
         cp.Texto("configuraciones_autotransporte", v.ConfigVehicular)},
        {QStringLiteral("Placa"), v.PlacaVM},
        {QStringLiteral("Año modelo"), v.AnioModeloVM},
        {QStringLiteral("Peso bruto vehicular"),
         withUnit(PlainNumber(flow, v.PesoBrutoVehicular), QStringLiteral("t"))},
        {QStringLiteral("Aseguradora de responsabilidad civil"), s.AseguraRespCivil},
        {QStringLiteral("Póliza de responsabilidad civil"), s.PolizaRespCivil},
        {QStringLiteral("Aseguradora de medio ambiente"), s.AseguraMedAmbiente},
        {QStringLiteral("Póliza de medio ambiente"), s.PolizaMedAmbiente},
        {QStringLiteral("Aseguradora de la carga"), s.AseguraCarga},
        {QStringLiteral("Póliza de la carga"), s.PolizaCarga},
        {QStringLiteral("Prima del seguro"), importe(flow, s.PrimaSeguro)},
    };
    // Trailers are numbered from 1 in document order: "Remolque 1", "Remolque 2".
    int n = 0;
    for (const cfdi::Remolque& r : a->Remolques)
        campos.push_back({QStringLiteral("Remolque %1").arg(++n),
                          cp.Texto("tipos_remolque", r.SubTipoRem) + QStringLiteral(", placa ") +
                              Marked(r.Placa)});
    ValuesBox(flow, QStringLiteral("Autotransporte"), campos, 3);
    // Extra data is drawn in the order road transport, vehicle, insurance, then each trailer.
    otrosParrafo(flow, a->Otros);
    otrosParrafo(flow, v.Otros);
    otrosParrafo(flow, s.Otros);
    for (const cfdi::Remolque& r : a->Remolques)
        otrosParrafo(flow, r.Otros);
}

// The captions of the rarer means of transport's attributes, and the catalogue of each code.
struct Etiqueta {
    const char16_t* atributo;
    const char* caption;
    const char* catalogo = nullptr;
};
// Searched in order by etiqueta; the first entry with the attribute's name wins.
const Etiqueta kEtiquetas[] = {
    {u"PermSCT", "Permiso SCT", "tipos_permiso"},
    {u"NumPermisoSCT", "Número de permiso SCT"},
    {u"NombreAseg", "Aseguradora"},
    {u"NumPolizaSeguro", "Póliza de seguro"},
    {u"TipoEmbarcacion", "Tipo de embarcación", "configuraciones_maritimas"},
    {u"Matricula", "Matrícula"},
    {u"NumeroOMI", "Número OMI"},
    {u"AnioEmbarcacion", "Año de la embarcación"},
    {u"NombreEmbarc", "Nombre de la embarcación"},
    {u"NacionalidadEmbarc", "Nacionalidad"},
    {u"UnidadesDeArqBruto", "Unidades de arqueo bruto"},
    {u"TipoCarga", "Tipo de carga", "tipos_carga"},
    {u"NumCertITC", "Certificado ITC"},
    {u"Eslora", "Eslora"},
    {u"Manga", "Manga"},
    {u"Calado", "Calado"},
    {u"Puntal", "Puntal"},
    {u"LineaNaviera", "Línea naviera"},
    {u"NombreAgenteNaviero", "Agente naviero"},
    {u"NumAutorizacionNaviero", "Autorización naviero"},
    {u"NumViaje", "Número de viaje"},
    {u"NumConocEmbarc", "Conocimiento de embarque"},
    {u"PermisoTempNavegacion", "Permiso temporal de navegación"},
    {u"MatriculaAeronave", "Matrícula de la aeronave"},
    {u"NumeroGuia", "Número de guía"},
    {u"LugarContrato", "Lugar del contrato"},
    {u"CodigoTransportista", "Transportista", "codigos_transporte_aereo"},
    {u"RFCEmbarcador", "RFC del embarcador"},
    {u"NumRegIdTribEmbarc", "Reg. trib. del embarcador"},
    {u"ResidenciaFiscalEmbarc", "Residencia del embarcador"},
    {u"NombreEmbarcador", "Embarcador"},
    {u"TipoDeServicio", "Tipo de servicio", "tipos_servicio"},
    {u"TipoDeTrafico", "Tipo de tráfico", "tipos_trafico"},
    {u"TipoContenedor", "Tipo de contenedor"},
    {u"TipoDerechoDePaso", "Derecho de paso", "derechos_de_paso"},
    {u"TipoCarro", "Tipo de carro", "tipos_carro"},
    {u"SubTipoRemCCP", "Remolque", "tipos_remolque"},
};

// Null for an attribute the table does not list; callers then use the attribute's own name.
const Etiqueta* etiqueta(const QString& atributo) {
    for (const Etiqueta& e : kEtiquetas)
        if (atributo == QStringView(e.atributo))
            return &e;
    return nullptr;
}

// The containers of a ship (contenedores marítimos) and of a train car (contenedores) share
// an attribute name but not a catalogue.
QString codigo(const CartaPorte& cp, const cfdi::Nodo& parent, const QString& name,
               const QString& value) {
    // TipoContenedor is described from the maritime catalogue only when its parent is
    // TransporteMaritimo; anywhere else the other container catalogue is used.
    if (name == u"TipoContenedor")
        return cp.Texto(parent.localName() == u"TransporteMaritimo" ? "contenedores_maritimos"
                                                                    : "contenedores",
                        value);
    const Etiqueta* e = etiqueta(name);
    // An attribute without a catalogue in the table, or not in the table at all, keeps its value
    // as written.
    return e && e->catalogo ? cp.Texto(e->catalogo, value) : value;
}

// A child of the rarer means of transport on one line, its children in parentheses.
QString hijo(const CartaPorte& cp, const cfdi::Nodo& parent, const cfdi::Nodo& n) {
    QStringList items;
    for (const auto& [name, value] : n.attributes) {
        const Etiqueta* e = etiqueta(name);
        // A listed attribute shows its table caption; any other shows its own name.
        items << (e ? QString::fromUtf8(e->caption) : Marked(name)) + QStringLiteral(": ") +
                     Marked(codigo(cp, parent, name, value));
    }
    if (!n.text.trimmed().isEmpty())
        items << Marked(n.text.trimmed());
    QStringList children;
    for (const cfdi::Nodo& child : n.children)
        children << hijo(cp, n, child);
    // The result reads "Name: caption: value · …", then the children in parentheses separated by
    // "; ".
    QString text = Marked(n.localName()) + QStringLiteral(": ") + items.join(QStringLiteral(" · "));
    if (!children.isEmpty())
        text += QStringLiteral(" (") + children.join(QStringLiteral("; ")) + u')';
    return text;
}

void transporte(Flow& flow, const CartaPorte& cp, const QString& title,
                const std::optional<cfdi::Nodo>& n) {
    // Each rarer means of transport is optional; an absent one draws nothing.
    if (!n)
        return;
    std::vector<CaptionedValue> campos;
    for (const auto& [name, value] : n->attributes) {
        const Etiqueta* e = etiqueta(name);
        // Every attribute of the means-of-transport element becomes one captioned box row, its
        // code described where the table names a catalogue.
        campos.push_back({e ? QString::fromUtf8(e->caption) : name, codigo(cp, *n, name, value)});
    }
    ValuesBox(flow, title, campos, 3);
    // Each child element, such as a container or a car, becomes one small paragraph below the box.
    for (const cfdi::Nodo& child : n->children)
        flow.paragraph(Left + Pad, flow.right() - Left - 2 * Pad, hijo(cp, *n, child), Small);
    // The extra gap is added only when child paragraphs were drawn.
    if (!n->children.empty())
        flow.advance(80);
}

void figuras(Flow& flow, const Comprobante& c, const CartaPorte& cp) {
    // No transport figures, no table, matching the subtitle check in Draw.
    if (cp.FiguraTransporte.empty())
        return;
    Table t(flow, {
                      {QStringLiteral("Figura de transporte"), 1600},
                      {QStringLiteral("RFC"), 1450},
                      {QStringLiteral("Licencia"), 1100},
                      {QStringLiteral("Nombre"), 2700},
                      {QStringLiteral("Domicilio"), 0},
                  });
    for (const cfdi::TiposFigura& f : cp.FiguraTransporte) {
        QStringList beneath;
        QStringList partes;
        for (const cfdi::PartesTransporte& p : f.PartesTransporte) {
            // Each transport part is described from the version's catalogue, with its extra data
            // in parentheses after it.
            partes << Marked(cp.Texto("partes_transporte", p.ParteTransporte));
            for (const QString& o : otros(p.Otros))
                partes.last() += QStringLiteral(" (") + o + u')';
        }
        if (!partes.isEmpty())
            beneath << QStringLiteral("Partes de transporte: ") + partes.join(QStringLiteral("; "));
        // The foreign registration and residence form one line beneath the row, followed by the
        // figure's extra data.
        const QString extranjero =
            parts({{QStringLiteral("Reg. trib."), f.NumRegIdTribFigura},
                   {QStringLiteral("Residencia fiscal"), f.ResidenciaFiscalFigura}});
        if (!extranjero.isEmpty())
            beneath << extranjero;
        beneath << otros(f.Otros);
        t.row({cp.Texto("figuras_transporte", f.TipoFigura), f.RFCFigura, f.NumLicencia,
               f.NombreFigura, domicilio(c, cp, f.Domicilio)},
              beneath);
    }
}

// A heading over a part of the section.
void subtitulo(Flow& flow, const QString& text) {
    // Asks for room for four heading lines, so a subtitle is never left without the table that
    // follows it.
    flow.ensure(flow.lineHeight(Heading) * 4);
    flow.text(Left, flow.y(), text, Heading);
    flow.advance(flow.lineHeight(Heading) + 20);
}

} // namespace

void Draw(Flow& flow, const Comprobante& c, const cfdi::CartaPorte& cp) {
    // The title carries the complement's version as written, so 2.0, 3.0 and 3.1 share this
    // drawer.
    ComplementTitle(flow, QStringLiteral("CARTA PORTE ") + cp.Version);
    codigoQr(flow, c, cp);
    resumen(flow, cp);
    // Each subtitle is drawn only when its table will have rows, since the table functions
    // themselves return early on empty lists.
    if (!cp.Ubicaciones.empty())
        subtitulo(flow, QStringLiteral("Ubicaciones"));
    ubicaciones(flow, c, cp);
    if (!cp.Mercancias.Mercancia.empty())
        subtitulo(flow, QStringLiteral("Mercancías"));
    mercancias(flow, c, cp);
    // The means of transport follow in a fixed order: road, sea, air, rail; each draws only when
    // present.
    autotransporte(flow, cp);
    transporte(flow, cp, QStringLiteral("Transporte marítimo"), cp.Mercancias.TransporteMaritimo);
    transporte(flow, cp, QStringLiteral("Transporte aéreo"), cp.Mercancias.TransporteAereo);
    transporte(flow, cp, QStringLiteral("Transporte ferroviario"),
               cp.Mercancias.TransporteFerroviario);
    if (!cp.FiguraTransporte.empty())
        subtitulo(flow, QStringLiteral("Figuras de transporte"));
    figuras(flow, c, cp);
    // Leaves a gap of 150 below the complement before whatever is drawn next.
    flow.advance(150);
}

} // namespace velkaro::composer
