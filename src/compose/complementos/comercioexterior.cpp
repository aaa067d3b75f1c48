// The complement for exports, as a customs broker reads it: the operation with its codes
// described, the parties with their addresses on one line each, and the goods as a table with
// their tariff fractions described and their specific descriptions beneath.
#include "compose/complementos.h"
#include "compose/pagetext.h"

#include <algorithm>

namespace velkaro::composer {

namespace {

using cfdi::CceCatalogo;

// "code - description" from the complement's catalogue of its version, or the code alone.
QString described(const cfdi::ComercioExterior& e, CceCatalogo catalogo, const QString& code,
                  const QString& estado = {}) {
    const QString d = cfdi::CceDescripcion(e.Version, catalogo, code, estado);
    return d.isEmpty() ? code : code + QStringLiteral(" - ") + d;
}

// A 0/1 flag in words, its code first: "1 - Funge como certificado de origen". Any other text
// as written.
QString flag(const QString& code, const char* no, const char* yes) {
    if (code == u"0")
        return code + QStringLiteral(" - ") + QString::fromUtf8(no);
    if (code == u"1")
        return code + QStringLiteral(" - ") + QString::fromUtf8(yes);
    return code;
}

// c_TipoOperacion of 1.0 and 1.1: two codes, not among the catalogue tables.
QString tipoOperacion(const QString& code) {
    if (code == u"2")
        return QStringLiteral("2 - Exportación");
    if (code == u"A")
        return QStringLiteral("A - Exportación de servicios");
    return code;
}

// An amount in dollars: in currency form when that loses no decimal, else the exact number
// (a customs unit value may carry four decimals).
QString dolares(const Flow& flow, const cfdi::Amount& amount) {
    if (amount && amount->rounded(2) == *amount)
        return Money(flow, amount);
    return PlainNumber(flow, amount);
}

// The address on one line, each part with its word: "Av. Juárez núm. ext. 10 núm. int. B,
// col. Centro, loc. 01 - Aguascalientes, mpio. 001 - Aguascalientes, AGU - Aguascalientes, MEX,
// C.P. 20000, ref. Frente al parque". Municipality, locality and state are described where the
// catalogue knows the code (a foreign address writes them as free text).
QString domicilio(const cfdi::ComercioExterior& e, const cfdi::CceDomicilio& d) {
    QStringList parts;
    QString street = Marked(d.Calle);
    if (!d.NumeroExterior.isEmpty())
        street += QStringLiteral(" núm. ext. ") + Marked(d.NumeroExterior);
    if (!d.NumeroInterior.isEmpty())
        street += QStringLiteral(" núm. int. ") + Marked(d.NumeroInterior);
    parts << street.trimmed();
    const auto add = [&](const char* word, const QString& value) {
        if (!value.isEmpty())
            parts << QString::fromUtf8(word) + Marked(value);
    };
    add("col. ", d.Colonia);
    add("loc. ", described(e, CceCatalogo::Localidad, d.Localidad, d.Estado));
    add("mpio. ", described(e, CceCatalogo::Municipio, d.Municipio, d.Estado));
    add("", described(e, CceCatalogo::Estado, d.Estado));
    add("", d.Pais);
    add("C.P. ", d.CodigoPostal);
    add("ref. ", d.Referencia);
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString numbered(const char* caption, std::size_t index, std::size_t count) {
    const QString text = QString::fromUtf8(caption);
    return count > 1 ? text + QStringLiteral(" %1").arg(index + 1) : text;
}

} // namespace

void Draw(Flow& flow, const Comprobante&, const cfdi::ComercioExterior& e) {
    ComplementTitle(flow, QStringLiteral("COMERCIO EXTERIOR ") + e.Version);
    ValuesBox(flow, QStringLiteral("Operación"),
              {
                  {QStringLiteral("Motivo de traslado"),
                   described(e, CceCatalogo::MotivoTraslado, e.MotivoTraslado)},
                  {QStringLiteral("Tipo de operación"), tipoOperacion(e.TipoOperacion)},
                  {QStringLiteral("Clave de pedimento"),
                   described(e, CceCatalogo::ClavePedimento, e.ClaveDePedimento)},
                  {QStringLiteral("Certificado de origen"),
                   flag(e.CertificadoOrigen, "No funge como certificado de origen",
                        "Funge como certificado de origen")},
                  {QStringLiteral("Número de certificado de origen"), e.NumCertificadoOrigen},
                  {QStringLiteral("Número de exportador confiable"), e.NumeroExportadorConfiable},
                  {QStringLiteral("Incoterm"), described(e, CceCatalogo::Incoterm, e.Incoterm)},
                  {QStringLiteral("Subdivisión"),
                   flag(e.Subdivision, "Sin subdivisión", "Con subdivisión")},
                  {QStringLiteral("Tipo de cambio USD"), PlainNumber(flow, e.TipoCambioUSD)},
                  {QStringLiteral("Total USD"), dolares(flow, e.TotalUSD)},
              },
              3, Qt::white);
    ValuesBox(flow, QString(), {{QStringLiteral("Observaciones"), e.Observaciones}}, 1, Qt::white);

    if (e.Emisor) {
        std::vector<CaptionedValue> campos{{QStringLiteral("CURP"), e.Emisor->Curp}};
        if (e.Emisor->Domicilio)
            campos.push_back({QStringLiteral("Domicilio"), domicilio(e, *e.Emisor->Domicilio)});
        ValuesBox(flow, QStringLiteral("Emisor"), campos, 2, Qt::white);
    }
    if (!e.Propietario.empty()) {
        std::vector<CaptionedValue> campos;
        for (const cfdi::CcePropietario& p : e.Propietario) {
            campos.push_back(
                {QStringLiteral("Núm. de registro de identidad tributaria"), p.NumRegIdTrib});
            campos.push_back({QStringLiteral("Residencia fiscal"), p.ResidenciaFiscal});
        }
        ValuesBox(flow, QStringLiteral("Propietarios"), campos, 4, Qt::white);
    }
    if (e.Receptor) {
        std::vector<CaptionedValue> campos{
            {QStringLiteral("Núm. de registro de identidad tributaria"), e.Receptor->NumRegIdTrib},
            {QStringLiteral("CURP"), e.Receptor->Curp},
        };
        if (e.Receptor->Domicilio)
            campos.push_back({QStringLiteral("Domicilio"), domicilio(e, *e.Receptor->Domicilio)});
        ValuesBox(flow, QStringLiteral("Receptor"), campos, 2, Qt::white);
    }
    for (std::size_t i = 0; i < e.Destinatario.size(); ++i) {
        const cfdi::CceDestinatario& d = e.Destinatario[i];
        std::vector<CaptionedValue> campos{
            {QStringLiteral("Nombre"), d.Nombre},
            {QStringLiteral("Núm. de registro de identidad tributaria"), d.NumRegIdTrib},
            {QStringLiteral("RFC"), d.Rfc},
            {QStringLiteral("CURP"), d.Curp},
        };
        for (std::size_t k = 0; k < d.Domicilio.size(); ++k)
            campos.push_back(
                {numbered("Domicilio", k, d.Domicilio.size()), domicilio(e, d.Domicilio[k])});
        ValuesBox(flow, numbered("Destinatario", i, e.Destinatario.size()), campos, 2, Qt::white);
    }

    if (e.Mercancia.empty())
        return;
    // The table's heading is not left alone at the foot of a page: the first good and its
    // specific descriptions (up to a few) come with it.
    const auto firstLines =
        std::min<std::size_t>(e.Mercancia.front().DescripcionesEspecificas.size(), 4) + 1;
    flow.ensure(flow.lineHeight(Heading) + 90 + flow.lineHeight(Small) * firstLines + 40);
    Table t(flow, {
                      {QStringLiteral("No. identificación"), 1500},
                      {QStringLiteral("Fracción arancelaria"), 0},
                      {QStringLiteral("Cant. aduana"), 1000, Qt::AlignRight},
                      {QStringLiteral("Unidad aduana"), 1400},
                      {QStringLiteral("V. unit. aduana"), 1200, Qt::AlignRight},
                      {QStringLiteral("Valor USD"), 1200, Qt::AlignRight},
                  });
    for (const cfdi::CceMercancia& m : e.Mercancia) {
        QStringList beneath;
        for (const cfdi::CceDescripcionEspecifica& d : m.DescripcionesEspecificas) {
            QStringList parts;
            const auto add = [&](const char* caption, const QString& value) {
                if (!value.isEmpty())
                    parts << QString::fromUtf8(caption) + Marked(value);
            };
            add("Marca: ", d.Marca);
            add("Modelo: ", d.Modelo);
            add("Submodelo: ", d.SubModelo);
            add("Número de serie: ", d.NumeroSerie);
            beneath << parts.join(QStringLiteral(" · "));
        }
        t.row({m.NoIdentificacion,
               described(e, CceCatalogo::FraccionArancelaria, m.FraccionArancelaria),
               PlainNumber(flow, m.CantidadAduana),
               described(e, CceCatalogo::UnidadAduana, m.UnidadAduana),
               dolares(flow, m.ValorUnitarioAduana), dolares(flow, m.ValorDolares)},
              beneath);
    }
}

} // namespace velkaro::composer
