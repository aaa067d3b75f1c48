#include "facturajson.h"

#include <array>
#include <charconv>
#include <utility>

namespace velkaro {

namespace {

void appendString(QByteArray& out, const QString& text) {
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// A whole number.
template <class T> void appendNumber(QByteArray& out, T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr - buffer.data());
}

// The decimal exactly as the record keeps it, a valid JSON number: "1000.00", "-150.00".
void appendDecimal(QByteArray& out, const Decimal& value) {
    out += value.toStdString();
}

class Writer {
public:
    explicit Writer(QByteArray& out, int indent) : m_out(out), m_indent(indent) {}

    void key(const char* name) {
        m_out += m_first ? "\n" : ",\n";
        m_first = false;
        m_out += QByteArray(m_indent, ' ');
        m_out += '"';
        m_out += name;
        m_out += "\": ";
    }
    void text(const char* name, const QString& value) {
        key(name);
        appendString(m_out, value);
    }
    template <class T> void number(const char* name, T value) {
        key(name);
        appendNumber(m_out, value);
    }
    void decimal(const char* name, const Decimal& value) {
        key(name);
        appendDecimal(m_out, value);
    }

private:
    QByteArray& m_out;
    int m_indent;
    bool m_first = true;
};

const std::pair<const char*, QString Factura::*> TextFields[] = {
    {"Folio", &Factura::Folio},
    {"Serie", &Factura::Serie},
    {"Fecha", &Factura::Fecha},
    {"FechaTimbrado", &Factura::FechaTimbrado},
    {"LugarExpedicion", &Factura::LugarExpedicion},
    {"Moneda", &Factura::Moneda},
    {"Descuento", &Factura::Descuento},
    {"EmisorRfc", &Factura::EmisorRfc},
    {"EmisorNombre", &Factura::EmisorNombre},
    {"EmisorTelefono", &Factura::EmisorTelefono},
    {"EmisorCodigoPostal", &Factura::EmisorCodigoPostal},
    {"EmisorCalle", &Factura::EmisorCalle},
    {"EmisorNoExterior", &Factura::EmisorNoExterior},
    {"EmisorNoInterior", &Factura::EmisorNoInterior},
    {"EmisorColonia", &Factura::EmisorColonia},
    {"EmisorLocalidad", &Factura::EmisorLocalidad},
    {"EmisorMunicipio", &Factura::EmisorMunicipio},
    {"EmisorEstado", &Factura::EmisorEstado},
    {"EmisorPais", &Factura::EmisorPais},
    {"EmisorRegimen", &Factura::EmisorRegimen},
    {"ReceptorRfc", &Factura::ReceptorRfc},
    {"ReceptorNombre", &Factura::ReceptorNombre},
    {"ReceptorTelefono", &Factura::ReceptorTelefono},
    {"ReceptorCodigoPostal", &Factura::ReceptorCodigoPostal},
    {"ReceptorCalle", &Factura::ReceptorCalle},
    {"ReceptorNoExterior", &Factura::ReceptorNoExterior},
    {"ReceptorNoInterior", &Factura::ReceptorNoInterior},
    {"ReceptorColonia", &Factura::ReceptorColonia},
    {"ReceptorLocalidad", &Factura::ReceptorLocalidad},
    {"ReceptorMunicipio", &Factura::ReceptorMunicipio},
    {"ReceptorEstado", &Factura::ReceptorEstado},
    {"ReceptorPais", &Factura::ReceptorPais},
    {"MetodoDePago", &Factura::MetodoDePago},
    {"NumCtaPago", &Factura::NumCtaPago},
    {"FormaDePago", &Factura::FormaDePago},
    {"Uuid", &Factura::Uuid},
    {"NoCertificado", &Factura::NoCertificado},
    {"NoCertificadoSat", &Factura::NoCertificadoSat},
    {"CadenaTimbre", &Factura::CadenaTimbre},
    {"Sello", &Factura::Sello},
    {"SelloSat", &Factura::SelloSat},
    {"TipoDeComprobante", &Factura::TipoDeComprobante},
};

const std::pair<const char*, Decimal Factura::*> AmountFields[] = {
    {"SubTotal", &Factura::SubTotal},
    {"IvaTrasladado", &Factura::IvaTrasladado},
    {"Total", &Factura::Total},
    {"IvaRetenido", &Factura::IvaRetenido},
    {"IsrRetenido", &Factura::IsrRetenido},
};

} // namespace

QByteArray FacturaToJson(const Factura& f) {
    QByteArray out = "{";
    Writer w(out, 2);
    for (const auto& [name, member] : TextFields)
        w.text(name, f.*member);
    for (const auto& [name, member] : AmountFields)
        w.decimal(name, f.*member);
    w.key("Conceptos");
    out += '[';
    const int last = LastConceptoSlot(f);
    for (int i = 0; i <= last; ++i) {
        const Concepto& c = f.Conceptos[static_cast<std::size_t>(i)];
        out += i == 0 ? "\n    {" : ",\n    {";
        Writer cw(out, 6);
        cw.text("NoIdentificacion", c.NoIdentificacion);
        cw.decimal("Cantidad", c.Cantidad);
        cw.text("Descripcion", c.Descripcion);
        cw.decimal("ValorUnitario", c.ValorUnitario);
        cw.decimal("Descuento", c.Descuento);
        cw.decimal("Importe", c.Importe);
        cw.text("Unidad", c.Unidad);
        out += "\n    }";
    }
    out += last >= 0 ? "\n  ]" : "]";
    w.number("NumConceptos", static_cast<int>(f.NumConceptos));
    out += "\n}\n";
    return out;
}

} // namespace velkaro
