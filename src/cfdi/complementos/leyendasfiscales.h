#pragma once

#include "cfdi/model.h"

namespace velkaro {
struct XmlNode;
}

// The complement of fiscal legends (leyendasFisc:LeyendasFiscales 1.0): texts that a tax
// provision asks the invoice to carry, each with the provision and rule it comes from.
namespace velkaro::cfdi {

class ModelJson;

struct Leyenda {
    QString disposicionFiscal; // the law or provision ("RMF", "ISR"), optional
    QString norma;             // its article or rule, optional
    QString textoLeyenda;
    static const std::vector<Field<Leyenda>> Fields;
};

struct LeyendasFiscales {
    static constexpr char16_t Element[] = u"LeyendasFiscales"; // its element and JSON key
    QString version;
    std::vector<struct Leyenda> Leyenda;
    static const std::vector<Field<LeyendasFiscales>> Fields;
};

// Reads a leyendasFisc:LeyendasFiscales.
LeyendasFiscales ReadLeyendasFiscales(const XmlNode& element);
// Its JSON members.
void WriteJson(ModelJson& m, const LeyendasFiscales& l);

} // namespace velkaro::cfdi
