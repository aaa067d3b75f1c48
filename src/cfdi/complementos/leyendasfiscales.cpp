/*
 * Reads the fiscal-legends complement, its version attribute and each Leyenda child in the root's
 * namespace. It writes them back as JSON, the legends as records under the Leyenda key.
 */
#include "cfdi/complementos/leyendasfiscales.h"

#include "cfdi/modeljson.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

const std::vector<Field<Leyenda>> Leyenda::Fields{
    {u"disposicionFiscal", &Leyenda::disposicionFiscal},
    {u"norma", &Leyenda::norma},
    {u"textoLeyenda", &Leyenda::textoLeyenda},
};

const std::vector<Field<LeyendasFiscales>> LeyendasFiscales::Fields{
    {u"version", &LeyendasFiscales::version},
};

LeyendasFiscales ReadLeyendasFiscales(const XmlNode& element) {
    LeyendasFiscales l;
    ReadFields(element, l);
    ReadEach(element, element.namespaceUri, u"Leyenda", l.Leyenda, ReadRecord<Leyenda>);
    return l;
}

void WriteJson(ModelJson& m, const LeyendasFiscales& l) {
    m.fields(l);
    m.records(u"Leyenda", l.Leyenda);
}

} // namespace velkaro::cfdi
