// The complements read into their models: Pagos, Nómina, impuestos locales, leyendas
// fiscales, Comercio Exterior, Carta Porte, and any other kept as written.
#include "cfdi/complementos.h"
#include "cfdi/comprobantejson.h"
#include "cfditest.h"
#include "common/cce20sample.h"
#include "common/xmlattributes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace velkaro::cfdi {
namespace {

using namespace test;
using namespace Qt::StringLiterals;

// Builds a CFDI 4.0 whose single cfdi:Complemento holds the given markup, declares the extra
// namespace through the comprobante's attributes so the complement's prefix resolves, and reads it
// back from a temporary file. A failed read is recorded but the test continues: the function
// returns an empty Comprobante, so the caller's size checks fail instead of dereferencing nothing.
Comprobante readComplemento(const QByteArray& xmlns, const QByteArray& complemento) {
    const Read r =
        readBytes(cfdi40(xmlns, "<cfdi:Complemento>" + complemento + "</cfdi:Complemento>"));
    // A non-fatal expectation, because gtest's fatal ASSERT macros can only be used in functions
    // that return void.
    EXPECT_TRUE(r.comprobante);
    return r.comprobante.value_or(Comprobante{});
}

// A Pagos 2.0 with totals and one payment. The payment carries one related document with its own
// transferred tax, plus a retention and a transfer at the payment level. A stamp follows in the
// same Complemento.
TEST(Complementos, Pagos20WithTotalsAndTaxes) {
    // The stamp is spliced in by cutting the cfdi:Complemento wrapper off Timbre11. mid skips the
    // opening tag's length and chopped drops the closing tag's length, so both complements share
    // one wrapper. The tfd prefix needs no declaration here because cfdi40 already declares it.
    const Comprobante c = readComplemento(
        "xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\"",
        "<pago20:Pagos Version=\"2.0\"><pago20:Totales TotalTrasladosBaseIVA16=\"100.00\" "
        "TotalTrasladosImpuestoIVA16=\"16.00\" MontoTotalPagos=\"116.00\"/>"
        "<pago20:Pago FechaPago=\"2024-01-01T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" "
        "TipoCambioP=\"1\" Monto=\"116.00\" NumOperacion=\"1\">"
        "<pago20:DoctoRelacionado IdDocumento=\"D1\" MonedaDR=\"MXN\" EquivalenciaDR=\"1\" "
        "NumParcialidad=\"2\" ImpSaldoAnt=\"200.00\" ImpPagado=\"116.00\" "
        "ImpSaldoInsoluto=\"84.00\" ObjetoImpDR=\"02\"><pago20:ImpuestosDR><pago20:TrasladosDR>"
        "<pago20:TrasladoDR BaseDR=\"100.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" "
        "TasaOCuotaDR=\"0.160000\" ImporteDR=\"16.00\"/></pago20:TrasladosDR></pago20:ImpuestosDR>"
        "</pago20:DoctoRelacionado>"
        "<pago20:ImpuestosP><pago20:RetencionesP><pago20:RetencionP ImpuestoP=\"001\" "
        "ImporteP=\"1.00\"/></pago20:RetencionesP><pago20:TrasladosP><pago20:TrasladoP "
        "BaseP=\"100.00\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\" "
        "ImporteP=\"16.00\"/></pago20:TrasladosP></pago20:ImpuestosP></pago20:Pago>"
        "</pago20:Pagos>" +
            Timbre11.mid(QByteArray("<cfdi:Complemento>").size())
                .chopped(QByteArray("</cfdi:Complemento>").size()));
    // Complements are kept in document order: the Pagos first, the stamp second (checked at the
    // end).
    ASSERT_EQ(c.Complementos.size(), 2u);
    const auto* p = std::get_if<Pagos>(&c.Complementos[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Version, u"2.0");
    ASSERT_TRUE(p->Totales);
    // toString gives back the amount with the scale it was written with, here two decimals.
    EXPECT_EQ(p->Totales->MontoTotalPagos->toString(), u"116.00");
    ASSERT_EQ(p->Pago.size(), 1u);
    const Pago& pago = p->Pago[0];
    EXPECT_EQ(pago.FormaDePagoP, u"03");
    ASSERT_EQ(pago.DoctosRelacionados.size(), 1u);
    const DoctoRelacionado& d = pago.DoctosRelacionados[0];
    // Decimals compare by value: the written 84.00 equals dec("84"), although toString would still
    // show 84.00.
    EXPECT_EQ(d.ImpSaldoInsoluto, dec("84"));
    EXPECT_EQ(d.EquivalenciaDR, dec("1"));
    ASSERT_EQ(d.TrasladosDR.size(), 1u);
    // The DR-suffixed attributes BaseDR and ImpuestoDR land in the traslado's plain Base and
    // Impuesto fields.
    EXPECT_EQ(d.TrasladosDR[0].Base, dec("100"));
    EXPECT_EQ(d.TrasladosDR[0].Impuesto, u"002");
    ASSERT_EQ(pago.RetencionesP.size(), 1u);
    EXPECT_EQ(pago.RetencionesP[0].Importe, dec("1"));
    ASSERT_EQ(pago.TrasladosP.size(), 1u);
    // The written 0.160000 compares equal to 0.16, again by value.
    EXPECT_EQ(pago.TrasladosP[0].TasaOCuota, dec("0.16"));
    EXPECT_TRUE(std::holds_alternative<TimbreFiscalDigital>(c.Complementos[1]));
}

// A Pagos 1.0 inside a CFDI 3.3 from the corpus, still read into the same Pagos model with Version
// 1.0.
TEST(Complementos, Pagos10FromTheCorpus) {
    SKIP_WITHOUT_CORPUS();
    const Read r = readCorpus("cfdi33-pagos10-nodecfdi.xml");
    ASSERT_TRUE(r.comprobante);
    ASSERT_FALSE(r.comprobante->Complementos.empty());
    const auto* p = std::get_if<Pagos>(&r.comprobante->Complementos[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Version, u"1.0");
    ASSERT_EQ(p->Pago.size(), 1u);
    EXPECT_EQ(p->Pago[0].Monto->toString(), u"4000.00");
    ASSERT_EQ(p->Pago[0].DoctosRelacionados.size(), 1u);
    const DoctoRelacionado& d = p->Pago[0].DoctosRelacionados[0];
    EXPECT_EQ(d.IdDocumento, u"1A3CD882-EB73-484A-6971-1C2D29C9F264");
    EXPECT_EQ(d.MetodoDePagoDR, u"PPD");
    // The exchange rate keeps all six written decimals when turned back into text.
    EXPECT_EQ(d.TipoCambioDR->toString(), u"0.050522");
    EXPECT_EQ(d.ImpSaldoAnt, dec("4000"));
}

// A Nómina 1.2 that uses every section. It has an emisor with EntidadSNCF and a receptor with a
// subcontracting entry. There are two percepciones, each with a different nested element, plus
// retirement and severance blocks, a deduction, two otros pagos with different nested elements,
// and an incapacity.
TEST(Complementos, NominaWithEverySection) {
    const Comprobante c = readComplemento(
        "xmlns:nomina12=\"http://www.sat.gob.mx/nomina12\"",
        "<nomina12:Nomina Version=\"1.2\" TipoNomina=\"E\" FechaPago=\"2024-01-15\" "
        "FechaInicialPago=\"2024-01-01\" FechaFinalPago=\"2024-01-15\" NumDiasPagados=\"15\" "
        "TotalPercepciones=\"10000.00\" TotalDeducciones=\"100.00\" TotalOtrosPagos=\"50.00\">"
        "<nomina12:Emisor RegistroPatronal=\"B5510768108\"><nomina12:EntidadSNCF "
        "OrigenRecurso=\"IM\" MontoRecursoPropio=\"10.00\"/></nomina12:Emisor>"
        "<nomina12:Receptor Curp=\"XEXX010101HNEXXXA4\" Antigüedad=\"P54W\" TipoContrato=\"01\" "
        "TipoRegimen=\"02\" NumEmpleado=\"120\" PeriodicidadPago=\"04\" ClaveEntFed=\"JAL\">"
        "<nomina12:SubContratacion RfcLabora=\"AAA010101AAA\" PorcentajeTiempo=\"50\"/>"
        "</nomina12:Receptor>"
        "<nomina12:Percepciones TotalSueldos=\"5000.00\" TotalSeparacionIndemnizacion=\"3000\" "
        "TotalJubilacionPensionRetiro=\"2000\" TotalGravado=\"9000\" TotalExento=\"1000\">"
        "<nomina12:Percepcion TipoPercepcion=\"019\" Clave=\"01\" Concepto=\"Horas extra\" "
        "ImporteGravado=\"500\" ImporteExento=\"500\"><nomina12:HorasExtra Dias=\"1\" "
        "TipoHoras=\"01\" HorasExtra=\"2\" ImportePagado=\"500\"/></nomina12:Percepcion>"
        "<nomina12:Percepcion TipoPercepcion=\"045\" Clave=\"02\" Concepto=\"Acciones\" "
        "ImporteGravado=\"1\" ImporteExento=\"0\"><nomina12:AccionesOTitulos ValorMercado=\"9\" "
        "PrecioAlOtorgarse=\"8\"/></nomina12:Percepcion>"
        "<nomina12:JubilacionPensionRetiro TotalUnaExhibicion=\"2000\" IngresoAcumulable=\"1\" "
        "IngresoNoAcumulable=\"2\"/><nomina12:SeparacionIndemnizacion TotalPagado=\"3000\" "
        "NumAñosServicio=\"4\" UltimoSueldoMensOrd=\"6000\" IngresoAcumulable=\"1\" "
        "IngresoNoAcumulable=\"2\"/></nomina12:Percepciones>"
        "<nomina12:Deducciones TotalImpuestosRetenidos=\"100.00\"><nomina12:Deduccion "
        "TipoDeduccion=\"002\" Clave=\"03\" Concepto=\"ISR\" Importe=\"100.00\"/>"
        "</nomina12:Deducciones>"
        "<nomina12:OtrosPagos><nomina12:OtroPago TipoOtroPago=\"002\" Clave=\"04\" "
        "Concepto=\"Subsidio\" Importe=\"50.00\"><nomina12:SubsidioAlEmpleo "
        "SubsidioCausado=\"50.00\"/></nomina12:OtroPago><nomina12:OtroPago TipoOtroPago=\"004\" "
        "Clave=\"05\" Concepto=\"Compensación\" Importe=\"0\"><nomina12:CompensacionSaldosAFavor "
        "SaldoAFavor=\"10\" Año=\"2023\" RemanenteSalFav=\"5\"/></nomina12:OtroPago>"
        "</nomina12:OtrosPagos>"
        "<nomina12:Incapacidades><nomina12:Incapacidad DiasIncapacidad=\"3\" "
        "TipoIncapacidad=\"02\" ImporteMonetario=\"300.00\"/></nomina12:Incapacidades>"
        "</nomina12:Nomina>");
    ASSERT_EQ(c.Complementos.size(), 1u);
    const auto* n = std::get_if<Nomina>(&c.Complementos[0]);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->TipoNomina, u"E");
    EXPECT_EQ(n->TotalOtrosPagos->toString(), u"50.00");
    ASSERT_TRUE(n->Emisor);
    // The attributes of the nested EntidadSNCF are read straight onto Emisor, and hasEntidadSNCF
    // records that the element was present.
    EXPECT_TRUE(n->Emisor->hasEntidadSNCF);
    EXPECT_EQ(n->Emisor->OrigenRecurso, u"IM");
    // The attribute written with a non-ASCII name lands in a field spelled in ASCII;
    // NumAniosServicio and Anio below follow the same rule.
    EXPECT_EQ(n->Receptor.Antiguedad, u"P54W");
    EXPECT_EQ(n->Receptor.ClaveEntFed, u"JAL");
    ASSERT_EQ(n->Receptor.SubContrataciones.size(), 1u);
    EXPECT_EQ(n->Receptor.SubContrataciones[0].PorcentajeTiempo, dec("50"));
    ASSERT_TRUE(n->Percepciones);
    const Percepciones& ps = *n->Percepciones;
    ASSERT_EQ(ps.Percepcion.size(), 2u);
    ASSERT_EQ(ps.Percepcion[0].HorasExtra.size(), 1u);
    EXPECT_EQ(ps.Percepcion[0].HorasExtra[0].ImportePagado, dec("500"));
    // The same flattening as the emisor: AccionesOTitulos' attributes sit on the Percepcion, with
    // a presence flag.
    EXPECT_TRUE(ps.Percepcion[1].hasAccionesOTitulos);
    EXPECT_EQ(ps.Percepcion[1].ValorMercado, dec("9"));
    // Both optional blocks must be present before either is dereferenced.
    ASSERT_TRUE(ps.JubilacionPensionRetiro && ps.SeparacionIndemnizacion);
    EXPECT_EQ(ps.JubilacionPensionRetiro->TotalUnaExhibicion, dec("2000"));
    EXPECT_EQ(ps.SeparacionIndemnizacion->NumAniosServicio, u"4");
    ASSERT_TRUE(n->Deducciones);
    EXPECT_EQ(n->Deducciones->Deduccion.size(), 1u);
    ASSERT_EQ(n->OtrosPagos.size(), 2u);
    // Each OtroPago flattens its own nested element, so the two entries set different flags and
    // fields.
    EXPECT_TRUE(n->OtrosPagos[0].hasSubsidioAlEmpleo);
    EXPECT_EQ(n->OtrosPagos[0].SubsidioCausado, dec("50"));
    EXPECT_TRUE(n->OtrosPagos[1].hasCompensacionSaldosAFavor);
    EXPECT_EQ(n->OtrosPagos[1].Anio, u"2023");
    ASSERT_EQ(n->Incapacidades.size(), 1u);
    EXPECT_EQ(n->Incapacidades[0].ImporteMonetario, dec("300"));
}

// A Nómina from the corpus, checking the written scale of the day count and that the deductions
// keep their file order.
TEST(Complementos, NominaFromTheCorpus) {
    SKIP_WITHOUT_CORPUS();
    const Read r = readCorpus("cfdi40-nomina12-nodecfdi.xml");
    ASSERT_TRUE(r.comprobante);
    const auto* n = std::get_if<Nomina>(&r.comprobante->Complementos.at(0));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->NumDiasPagados->toString(), u"15.000");
    ASSERT_TRUE(n->Deducciones);
    ASSERT_EQ(n->Deducciones->Deduccion.size(), 4u);
    // A non-ASCII concept text comes through intact.
    EXPECT_EQ(n->Deducciones->Deduccion[3].Concepto, u"Préstamo infonavit CF");
    ASSERT_EQ(n->OtrosPagos.size(), 1u);
    EXPECT_EQ(n->OtrosPagos[0].SubsidioCausado->toString(), u"264.30");
}

// Local taxes: the element-specific attribute names such as ImpLocRetenido and TasadeRetencion are
// read into the generic Nombre, Tasa and Importe fields.
TEST(Complementos, ImpuestosLocales) {
    const Comprobante c = readComplemento(
        "xmlns:implocal=\"http://www.sat.gob.mx/implocal\"",
        "<implocal:ImpuestosLocales version=\"1.0\" TotaldeRetenciones=\"30.00\" "
        "TotaldeTraslados=\"20.00\"><implocal:RetencionesLocales ImpLocRetenido=\"Cedular\" "
        "TasadeRetencion=\"3.00\" Importe=\"30.00\"/><implocal:TrasladosLocales "
        "ImpLocTrasladado=\"ISH\" TasadeTraslado=\"2.00\" Importe=\"20.00\"/>"
        "</implocal:ImpuestosLocales>");
    ASSERT_EQ(c.Complementos.size(), 1u);
    const auto* l = std::get_if<ImpuestosLocales>(&c.Complementos[0]);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->TotaldeRetenciones, dec("30"));
    ASSERT_EQ(l->RetencionesLocales.size(), 1u);
    EXPECT_EQ(l->RetencionesLocales[0].Nombre, u"Cedular");
    EXPECT_EQ(l->RetencionesLocales[0].Tasa, dec("3"));
    ASSERT_EQ(l->TrasladosLocales.size(), 1u);
    EXPECT_EQ(l->TrasladosLocales[0].Nombre, u"ISH");
    EXPECT_EQ(l->TrasladosLocales[0].Importe->toString(), u"20.00");
}

// A complement registered by its namespace: read into its model, and written to the JSON
// through the same field table.
TEST(Complementos, LeyendasFiscalesReadAndWrittenToJson) {
    // The second Leyenda carries only textoLeyenda. Its missing attributes read as empty strings,
    // and they are left out of the JSON entirely (checked at the end).
    const Comprobante c = readComplemento(
        "xmlns:leyendasFisc=\"http://www.sat.gob.mx/leyendasFiscales\"",
        "<leyendasFisc:LeyendasFiscales version=\"1.0\"><leyendasFisc:Leyenda "
        "disposicionFiscal=\"RMF\" norma=\"2.7.1.21\" textoLeyenda=\"Efectos fiscales al "
        "pago\"/><leyendasFisc:Leyenda textoLeyenda=\"Sin disposición\"/>"
        "</leyendasFisc:LeyendasFiscales>");
    ASSERT_EQ(c.Complementos.size(), 1u);
    const auto* l = std::get_if<LeyendasFiscales>(&c.Complementos[0]);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->version, u"1.0");
    ASSERT_EQ(l->Leyenda.size(), 2u);
    EXPECT_EQ(l->Leyenda[0].disposicionFiscal, u"RMF");
    EXPECT_EQ(l->Leyenda[0].norma, u"2.7.1.21");
    EXPECT_EQ(l->Leyenda[0].textoLeyenda, u"Efectos fiscales al pago");
    EXPECT_TRUE(l->Leyenda[1].norma.isEmpty());

    // ComprobanteToJson gives bytes, which are parsed back so the members can be inspected; the
    // complements sit in the Complemento array in document order.
    const QJsonArray complementos =
        QJsonDocument::fromJson(ComprobanteToJson(c)).object()[u"Complemento"].toArray();
    ASSERT_EQ(complementos.size(), 1);
    const QJsonObject json = complementos[0].toObject()[u"LeyendasFiscales"].toObject();
    EXPECT_EQ(json[u"version"].toString(), u"1.0");
    const QJsonArray leyendas = json[u"Leyenda"].toArray();
    ASSERT_EQ(leyendas.size(), 2);
    EXPECT_EQ(leyendas[0].toObject()[u"norma"].toString(), u"2.7.1.21");
    // Only the one attribute that was written appears: empty fields are omitted rather than
    // written as empty strings.
    EXPECT_EQ(leyendas[1].toObject().keys(), QStringList{QStringLiteral("textoLeyenda")});
}

// Every leaf member of a JSON value, wherever it sits: its name and its value.
void leaves(const QJsonValue& v, const QString& name,
            std::vector<std::pair<QString, QJsonValue>>& out) {
    // Walks a JSON value depth-first, collecting scalars. An object's members recurse under their
    // own key, and an array's items recurse under the array's name. For example,
    // {"A":{"B":1,"C":[2,3]}} yields (B,1), (C,2), (C,3). The path above each leaf is lost, so
    // only leaf names can be matched.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            leaves(it.value(), it.key(), out);
    } else if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            leaves(item, name, out);
    } else {
        out.emplace_back(name, v);
    }
}

// The complement's JSON object of the comprobante.
QJsonObject comercioExteriorJson(const Comprobante& c) {
    // Returns the first Complemento entry that has a ComercioExterior member. It returns an empty
    // object when there is none, so later lookups just find nothing.
    const QJsonArray complementos =
        QJsonDocument::fromJson(ComprobanteToJson(c)).object()[u"Complemento"].toArray();
    for (const QJsonValue& x : complementos)
        if (x.toObject().contains(u"ComercioExterior"))
            return x.toObject()[u"ComercioExterior"].toObject();
    return {};
}

// Each attribute of the complement in the file is a member of its JSON, under its own name and
// with its value (an amount as a number of that value).
void expectEveryAttributeInJson(const QByteArray& xml, const QString& uri,
                                const QJsonObject& json) {
    // Matching is by leaf name and value only, not by path, so an attribute counts as found if any
    // leaf anywhere has that name and value.
    std::vector<std::pair<QString, QJsonValue>> members;
    leaves(json, QString(), members);
    const auto attributes = velkaro::test::AttributesIn(xml, uri);
    // Guards against a vacuous pass: with a wrong URI, no attributes would be found and the loop
    // below would check nothing.
    EXPECT_GT(attributes.size(), 20u);
    for (const velkaro::test::XmlAttributeValue& a : attributes) {
        const bool found = std::any_of(members.begin(), members.end(), [&](const auto& m) {
            if (m.first != a.name)
                return false;
            // A member that is a JSON number is compared numerically, so a written 45.123456
            // matches the number 45.123456. Any other member must equal the attribute text
            // exactly.
            return m.second.isDouble() ? m.second.toDouble() == a.value.toDouble()
                                       : m.second.toString() == a.value;
        });
        // The failure message names the element and the attribute, with its value.
        EXPECT_TRUE(found) << a.element.toStdString() << " " << a.name.toStdString() << "=\""
                           << a.value.toStdString() << '"';
    }
}

TEST(Complementos, ComercioExterior20ReadAndWrittenToJson) {
    // Nothing is added to the comprobante's attributes, so any namespace the sample uses must be
    // declared within the sample itself.
    const Comprobante c = readComplemento("", velkaro::test::ComercioExterior20);
    ASSERT_EQ(c.Complementos.size(), 1u);
    const auto* e = std::get_if<ComercioExterior>(&c.Complementos[0]);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Version, u"2.0");
    EXPECT_EQ(e->Incoterm, u"DAP");
    EXPECT_EQ(e->TotalUSD, dec("12345.67"));
    // TipoOperacion exists only in version 1.1, so a 2.0 read leaves it empty.
    EXPECT_TRUE(e->TipoOperacion.isEmpty()); // 1.1 only
    ASSERT_TRUE(e->Emisor && e->Emisor->Domicilio);
    EXPECT_EQ(e->Emisor->Domicilio->Municipio, u"039");
    ASSERT_EQ(e->Propietario.size(), 2u);
    EXPECT_EQ(e->Propietario[1].ResidenciaFiscal, u"CAN");
    ASSERT_TRUE(e->Receptor && e->Receptor->Domicilio);
    EXPECT_EQ(e->Receptor->Domicilio->Estado, u"TX");
    ASSERT_EQ(e->Destinatario.size(), 1u);
    ASSERT_EQ(e->Destinatario[0].Domicilio.size(), 2u);
    EXPECT_EQ(e->Destinatario[0].Domicilio[1].CodigoPostal, u"M5V 2T6");
    ASSERT_EQ(e->Mercancia.size(), 2u);
    EXPECT_EQ(e->Mercancia[0].ValorUnitarioAduana->toString(), u"45.123456");
    ASSERT_EQ(e->Mercancia[0].DescripcionesEspecificas.size(), 2u);
    EXPECT_EQ(e->Mercancia[0].DescripcionesEspecificas[1].NumeroSerie, u"SN-0002");

    // The 2.0 catalogues, a municipality and a locality known by their state.
    EXPECT_EQ(CceDescripcion(u"2.0"_s, CceCatalogo::Municipio, u"039"_s, u"NLE"_s), u"Monterrey");
    // A municipality code is numbered within its state, so without a state the lookup finds
    // nothing and returns an empty string.
    EXPECT_EQ(CceDescripcion(u"2.0"_s, CceCatalogo::Municipio, u"039"_s), u"");
    EXPECT_EQ(CceDescripcion(u"2.0"_s, CceCatalogo::Localidad, u"04"_s, u"NLE"_s), u"Guadalupe");

    // Every attribute of the 2.0 sample must survive into the JSON, in addition to the description
    // members checked after it.
    const QJsonObject json = comercioExteriorJson(c);
    expectEveryAttributeInJson(velkaro::test::ComercioExterior20,
                               QStringLiteral("http://www.sat.gob.mx/ComercioExterior20"), json);
    // Catalogue codes get a sibling member named after the attribute with a _descripcion suffix.
    EXPECT_EQ(json[u"Incoterm_descripcion"].toString(), u"ENTREGADA EN LUGAR.");
    const QJsonObject emisor = json[u"Emisor"].toObject()[u"Domicilio"].toObject();
    EXPECT_EQ(emisor[u"Municipio_descripcion"].toString(), u"Monterrey");
    EXPECT_EQ(emisor[u"Estado_descripcion"].toString(), u"Nuevo León");
    const QJsonObject receptor = json[u"Receptor"].toObject()[u"Domicilio"].toObject();
    EXPECT_EQ(receptor[u"Estado_descripcion"].toString(), u"Texas");
    // A receptor abroad (state TX) gets a state description but no municipality description.
    EXPECT_FALSE(receptor.contains(u"Municipio_descripcion")); // free text abroad
    const QJsonArray mercancias = json[u"Mercancias"].toObject()[u"Mercancia"].toArray();
    ASSERT_EQ(mercancias.size(), 2);
    EXPECT_EQ(mercancias[0].toObject()[u"FraccionArancelaria_descripcion"].toString(),
              u"Tableta electrónica (\"Tablets\")");
    EXPECT_EQ(mercancias[0].toObject()[u"UnidadAduana_descripcion"].toString(), u"PIEZA");
    // When there is no description to give, the member is absent rather than an empty string.
    EXPECT_FALSE(mercancias[1].toObject().contains(u"FraccionArancelaria_descripcion"));
    EXPECT_EQ(mercancias[0].toObject()[u"DescripcionesEspecificas"].toArray().size(), 2);
}

// A Comercio Exterior 1.1 from the corpus. Its 1.1-only attributes are read, and its catalogue
// lookups use the 1.1 tables.
TEST(Complementos, ComercioExterior11FromTheCorpus) {
    SKIP_WITHOUT_CORPUS();
    const QString path = corpus().filePath(QStringLiteral("cfdi40-cce11-sin-timbre-satcfdi.xml"));
    const Read r = readPath(path);
    ASSERT_TRUE(r.comprobante);
    ASSERT_EQ(r.comprobante->Complementos.size(), 1u);
    const auto* e = std::get_if<ComercioExterior>(&r.comprobante->Complementos[0]);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TipoOperacion, u"2");
    EXPECT_EQ(e->Subdivision, u"1");
    EXPECT_EQ(e->Mercancia.size(), 2u);
    // The 1.1 catalogues, apart from the 2.0 ones: ZZZ is no state of either.
    EXPECT_EQ(CceDescripcion(e->Version, CceCatalogo::Municipio, u"003"_s, u"BCN"_s), u"Tecate");
    // An unknown state gives an empty description instead of failing.
    EXPECT_EQ(CceDescripcion(e->Version, CceCatalogo::Estado, u"ZZZ"_s), u"");

    // The raw file is opened again because Read keeps only the parsed model, and the attribute
    // walk needs the original XML.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = comercioExteriorJson(*r.comprobante);
    expectEveryAttributeInJson(file.readAll(),
                               QStringLiteral("http://www.sat.gob.mx/ComercioExterior11"), json);
    EXPECT_EQ(json[u"MotivoTraslado_descripcion"].toString(), u"Otros");
    // Destinatario and its Domicilio are both written as JSON arrays, even with a single entry.
    EXPECT_EQ(json[u"Destinatario"]
                  .toArray()[0]
                  .toObject()[u"Domicilio"]
                  .toArray()[0]
                  .toObject()[u"Localidad_descripcion"]
                  .toString(),
              u"Mexicali");
}

// A complement with no model of its own is kept as a generic Nodo tree: namespace URI, local name,
// ordered attributes and child elements.
TEST(Complementos, UnknownComplementsKeptAsWrittenInDocumentOrder) {
    const Comprobante c = readComplemento(
        "xmlns:ventavehiculos=\"http://www.sat.gob.mx/ventavehiculos\"",
        "<ventavehiculos:VentaVehiculos version=\"1.1\" ClaveVehicular=\"0101\">"
        "<ventavehiculos:Parte cantidad=\"1\" descripcion=\"Motor\"><ventavehiculos:"
        "InformacionAduanera numero=\"20 47 3807 0000001\" fecha=\"2020-01-02\"/>"
        "</ventavehiculos:Parte></ventavehiculos:VentaVehiculos>");
    ASSERT_EQ(c.Complementos.size(), 1u);
    const auto* n = std::get_if<Nodo>(&c.Complementos[0]);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->localName(), u"VentaVehiculos");
    EXPECT_EQ(n->namespaceUri, u"http://www.sat.gob.mx/ventavehiculos");
    ASSERT_EQ(n->children.size(), 1u);
    EXPECT_EQ(n->children[0].localName(), u"Parte");
    ASSERT_EQ(n->children[0].children.size(), 1u);
    // Attributes are kept as ordered name/value pairs, so at(0) is the first one written, with its
    // inner spaces untouched.
    EXPECT_EQ(n->children[0].children[0].attributes.at(0).second, u"20 47 3807 0000001");
}

// Reads a fixture from the build-configured fixtures directory. If the open fails, the failure is
// recorded with the file name, and readAll on the unopened file gives an empty array, so the test
// fails later rather than crashing here.
QByteArray readFixture(const char* name) {
    QFile f(QStringLiteral(VELKARO_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Assumes the Carta Porte is the first complement. An empty complement list gives an empty object,
// so lookups on it find nothing.
QJsonObject cartaPorteJson(const Comprobante& c) {
    const QJsonArray complementos =
        QJsonDocument::fromJson(ComprobanteToJson(c)).object()[u"Complemento"].toArray();
    return complementos.isEmpty() ? QJsonObject()
                                  : complementos[0].toObject()[u"CartaPorte"].toObject();
}

// The fixture is altered before reading. QByteArray::replace changes every occurrence, so each
// matching origin gains an attribute named Andén and each Mercancia gains a Sello element, neither
// of which the model defines.
TEST(Complementos, CartaPorte31ReadIntoItsModelAndJson) {
    // An attribute and an element the schema does not have are kept, not dropped.
    QByteArray xml = readFixture("cfdi40-cartaporte31.xml");
    xml.replace("<cartaporte31:Ubicacion TipoUbicacion=\"Origen\"",
                "<cartaporte31:Ubicacion Andén=\"7\" TipoUbicacion=\"Origen\"");
    xml.replace("</cartaporte31:Mercancia>",
                "<cartaporte31:Sello Numero=\"S-1\"/></cartaporte31:Mercancia>");
    const Read r = readBytes(xml);
    ASSERT_TRUE(r.comprobante);
    const auto* cp = std::get_if<CartaPorte>(&r.comprobante->Complementos.at(0));
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->Version, u"3.1");
    ASSERT_EQ(cp->Ubicaciones.size(), 2u);
    EXPECT_EQ(cp->Ubicaciones[1].DistanciaRecorrida, dec("820.5"));
    ASSERT_TRUE(cp->Ubicaciones[0].Domicilio);
    EXPECT_EQ(cp->Ubicaciones[0].Domicilio->Municipio, u"039");
    // An unknown attribute is kept in Otros.atributos as a name/value pair, keeping its non-ASCII
    // name.
    EXPECT_EQ(cp->Ubicaciones[0].Otros.atributos,
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("Andén"), "7"}}));
    ASSERT_EQ(cp->Mercancias.Mercancia.size(), 1u);
    const Mercancia& m = cp->Mercancias.Mercancia[0];
    EXPECT_EQ(m.CveMaterialPeligroso, u"1203");
    // An unknown child element is kept as a node in Otros.elementos, in place of being dropped.
    ASSERT_EQ(m.Otros.elementos.size(), 1u);
    EXPECT_EQ(m.Otros.elementos[0].localName(), u"Sello");
    ASSERT_TRUE(cp->Mercancias.Autotransporte);
    EXPECT_EQ(cp->Mercancias.Autotransporte->Remolques.size(), 1u);
    // Texto joins the code and its description from the version's table as "code - description".
    EXPECT_EQ(cp->Texto("tipos_permiso", cp->Mercancias.Autotransporte->PermSCT),
              u"TPAF01 - Autotransporte Federal de carga general.");

    const QJsonObject json = cartaPorteJson(*r.comprobante);
    EXPECT_EQ(json[u"IdCCP"].toString(), u"CCC4f1d2-7a9b-4c3e-8d2f-0b1a2c3d4e5f");
    EXPECT_EQ(json[u"RegimenesAduaneros"][0][u"RegimenAduanero"].toString(), u"EXD");
    const QJsonObject origen = json[u"Ubicaciones"][0].toObject();
    EXPECT_EQ(origen[u"Domicilio"][u"Estado"].toString(), u"JAL");
    // A kept unknown attribute is written into the JSON beside the known ones, at the same level.
    EXPECT_EQ(origen[u"Andén"].toString(), u"7");
    const QJsonObject mercancias = json[u"Mercancias"].toObject();
    // Amounts become JSON numbers, not strings.
    EXPECT_EQ(mercancias[u"PesoBrutoTotal"].toDouble(), 1520.0);
    const QJsonObject mercancia = mercancias[u"Mercancia"][0].toObject();
    EXPECT_EQ(mercancia[u"Embalaje"].toString(), u"4G");
    EXPECT_EQ(mercancia[u"ClaveUnidad_descripcion"].toString(), u"Pieza");
    // The customs document number keeps its double spaces as written.
    EXPECT_EQ(mercancia[u"DocumentacionAduanera"][0][u"NumPedimento"].toString(),
              u"24  47  3807  4001234");
    // A kept unknown element is written as an array of objects under its local name.
    EXPECT_EQ(mercancia[u"Sello"][0][u"Numero"].toString(), u"S-1");
    EXPECT_EQ(
        mercancias[u"Autotransporte"][u"IdentificacionVehicular"][u"PesoBrutoVehicular"].toDouble(),
        41.5);
    EXPECT_EQ(mercancias[u"Autotransporte"][u"Remolques"][0][u"Placa"].toString(), u"REM8899");
    EXPECT_EQ(json[u"FiguraTransporte"][0][u"NombreFigura"].toString(), u"JUAN MORALES PÉREZ");
    EXPECT_EQ(json[u"FiguraTransporte"][0][u"Domicilio"][u"Municipio"].toString(), u"120");
}

// A Carta Porte 2.0 from the corpus. The rail transport is kept as a whole node tree, yet it is
// still written as structured JSON.
TEST(Complementos, CartaPorte20KeepsTheRarerTransportsWhole) {
    SKIP_WITHOUT_CORPUS();
    const Read r = readCorpus("cfdi40-cartaporte20-sin-timbre-satcfdi.xml");
    ASSERT_TRUE(r.comprobante);
    const auto* cp = std::get_if<CartaPorte>(&r.comprobante->Complementos.at(0));
    ASSERT_TRUE(cp);
    // Empty Otros at both levels shows that every element of this file found a place in the model.
    EXPECT_TRUE(cp->Otros.empty());
    const Mercancia& m = cp->Mercancias.Mercancia.at(0);
    ASSERT_EQ(m.Pedimentos.size(), 1u);
    ASSERT_TRUE(m.DetalleMercancia);
    EXPECT_EQ(m.DetalleMercancia->NumPiezas, u"42");
    EXPECT_TRUE(m.Otros.empty());
    ASSERT_TRUE(cp->Mercancias.TransporteFerroviario);
    EXPECT_EQ(cp->Mercancias.TransporteFerroviario->children.size(), 2u);
    EXPECT_EQ(cp->Texto("figuras_transporte", cp->FiguraTransporte.at(0).TipoFigura),
              u"04 - Notificado");

    const QJsonObject mercancias = cartaPorteJson(*r.comprobante)[u"Mercancias"].toObject();
    EXPECT_EQ(mercancias[u"Mercancia"][0][u"Pedimentos"][0][u"Pedimento"].toString(),
              u"12  34  5678  1234567");
    EXPECT_EQ(
        mercancias[u"TransporteMaritimo"][u"Contenedor"][0][u"MatriculaContenedor"].toString(),
        u"ABC45678901");
    EXPECT_EQ(mercancias[u"TransporteFerroviario"][u"Carro"][0][u"Contenedor"][0][u"TipoContenedor"]
                  .toString(),
              u"TC05");
}

// Every table the Carta Porte is described with is built in, for each version that has it.
TEST(Complementos, CartaPorteCataloguesAreBuiltIn) {
    // Tables that each of the three versions must have; since30 lists the ones checked only for
    // 3.0 and 3.1. The file name is the version prefix plus the table name plus .tsv, for example
    // ccp31_municipios.tsv, and TablaCodigos must report at least one code for it.
    const char* all[] = {"figuras_transporte",
                         "partes_transporte",
                         "tipos_permiso",
                         "configuraciones_autotransporte",
                         "tipos_remolque",
                         "materiales_peligrosos",
                         "tipos_embalaje",
                         "claves_unidades",
                         "transportes",
                         "tipos_estacion",
                         "municipios",
                         "localidades",
                         "configuraciones_maritimas",
                         "tipos_carga",
                         "contenedores_maritimos",
                         "contenedores",
                         "tipos_carro",
                         "tipos_servicio",
                         "tipos_trafico",
                         "derechos_de_paso",
                         "codigos_transporte_aereo"};
    const char* since30[] = {"regimenes_aduaneros",  "documentos_aduaneros",   "sectores_cofepris",
                             "formas_farmaceuticas", "condiciones_especiales", "tipos_materia",
                             "registros_istmo"};
    for (const char* version : {"ccp20_", "ccp30_", "ccp31_"}) {
        std::vector<const char*> names(std::begin(all), std::end(all));
        // Version 2.0 is checked only against the common list.
        if (QByteArray(version) != "ccp20_")
            names.insert(names.end(), std::begin(since30), std::end(since30));
        for (const char* name : names) {
            const QByteArray table = QByteArray(version) + name + ".tsv";
            EXPECT_GT(TablaCodigos(QLatin1StringView(table)), 0) << table.constData();
        }
    }
    CartaPorte v20, v31;
    v20.Version = QStringLiteral("2.0");
    v31.Version = QStringLiteral("3.1");
    // A municipality is numbered within its state; a code the version lacks stays bare.
    EXPECT_EQ(v31.Descripcion("municipios", QStringLiteral("JAL/039")), u"Guadalajara");
    EXPECT_EQ(v31.Texto("figuras_transporte", QStringLiteral("05")),
              u"05 - Integrante de Coordinados");
    // The 2.0 table lacks code 05, so Texto falls back to the bare code with no " - " part.
    EXPECT_EQ(v20.Texto("figuras_transporte", QStringLiteral("05")), u"05");
}

// The text of the Carta Porte's code: only for a stamped 3.0 or 3.1 with an origin.
TEST(Complementos, CartaPorteQrText) {
    // The fixed part of the expected text. Each case that has one appends the origin's departure
    // time and the stamp time.
    const QByteArray url = "https://verificacfdi.facturaelectronica.sat.gob.mx/verificaccp/"
                           "default.aspx?IdCCP=CCC4f1d2-7a9b-4c3e-8d2f-0b1a2c3d4e5f&FechaOrig=";
    const QByteArray v31 = readFixture("cfdi40-cartaporte31.xml");
    QByteArray v30 = v31;
    // The 3.0 variant renames every CartaPorte31 and cartaporte31 string and the Version
    // attribute, so it depends on how the fixture spells its namespace and prefix.
    v30.replace("CartaPorte31", "CartaPorte30")
        .replace("cartaporte31", "cartaporte30")
        .replace("Version=\"3.1\"", "Version=\"3.0\"");
    QByteArray v20 = v31;
    // The 2.0 variant leaves the prefix text alone; a prefix is only bound through its xmlns
    // declaration, so it needs no renaming.
    v20.replace("CartaPorte31", "CartaPorte20").replace("Version=\"3.1\"", "Version=\"2.0\"");
    QByteArray sinTimbre = v31;
    // Removes the stamp by turning it into an XML comment: its opening becomes "<!--", and the end
    // of its final attribute plus "/>" becomes "-->".
    sinTimbre.replace("<tfd:TimbreFiscalDigital", "<!--")
        .replace("U2VsbG8gZGVsIFNBVA==\"/>", "-->");
    QByteArray sinOrigen = v31;
    sinOrigen.replace("TipoUbicacion=\"Origen\"", "TipoUbicacion=\"Destino\"");
    // The origin need not come first.
    QByteArray origenSegundo = v31;
    // Swaps the two location types through a placeholder X. Replacing Origen with Destino directly
    // would let the second replace turn both into Origen.
    origenSegundo.replace("TipoUbicacion=\"Origen\"", "TipoUbicacion=\"X\"")
        .replace("TipoUbicacion=\"Destino\"", "TipoUbicacion=\"Origen\"")
        .replace("TipoUbicacion=\"X\"", "TipoUbicacion=\"Destino\"");
    // An empty expected text means no QR text must be produced. The 3.1 and 3.0 cases expect the
    // same text, and the swapped case takes its departure time from the second location.
    const struct {
        const char* name;
        QByteArray xml;
        QByteArray expected;
    } cases[] = {
        {"3.1", v31, url + "2024-09-02T08:15:00&FechaTimb=2024-09-02T07:31:12"},
        {"3.0", v30, url + "2024-09-02T08:15:00&FechaTimb=2024-09-02T07:31:12"},
        {"origin second", origenSegundo, url + "2024-09-03T06:40:00&FechaTimb=2024-09-02T07:31:12"},
        {"2.0", v20, ""},
        {"no stamp", sinTimbre, ""},
        {"no origin", sinOrigen, ""},
    };
    // SCOPED_TRACE labels any failure inside the loop with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readBytes(c.xml);
        ASSERT_TRUE(r.comprobante);
        const auto* cp = std::get_if<CartaPorte>(&r.comprobante->Complementos.at(0));
        ASSERT_TRUE(cp);
        EXPECT_EQ(CodigoQrCartaPorteTexto(*r.comprobante, *cp), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace velkaro::cfdi
