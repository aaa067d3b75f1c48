/*
 * Defines the three field tables of a tax line. All three fill the same five members in the same
 * order, under different XML names: the plain cfdi and Pagos 1.0 names, and the Pagos 2.0 names
 * with a DR or P suffix. Only Impuesto is described from a catalogue.
 */
#include "cfdi/model.h"

namespace velkaro::cfdi {

using C = Catalogo;

const std::vector<Field<LineaImpuesto>> LineaImpuesto::Fields{
    {u"Base", &LineaImpuesto::Base},
    {u"Impuesto", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactor", &LineaImpuesto::TipoFactor},
    {u"TasaOCuota", &LineaImpuesto::TasaOCuota},
    {u"Importe", &LineaImpuesto::Importe},
};
// Same members as Fields. Only the names change, so one LineaImpuesto struct holds a paid
// document's taxes as well as a concept's.
const std::vector<Field<LineaImpuesto>> LineaImpuesto::FieldsDR{
    {u"BaseDR", &LineaImpuesto::Base},
    {u"ImpuestoDR", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactorDR", &LineaImpuesto::TipoFactor},
    {u"TasaOCuotaDR", &LineaImpuesto::TasaOCuota},
    {u"ImporteDR", &LineaImpuesto::Importe},
};
const std::vector<Field<LineaImpuesto>> LineaImpuesto::FieldsP{
    {u"BaseP", &LineaImpuesto::Base},
    {u"ImpuestoP", &LineaImpuesto::Impuesto, C::Impuesto},
    {u"TipoFactorP", &LineaImpuesto::TipoFactor},
    {u"TasaOCuotaP", &LineaImpuesto::TasaOCuota},
    {u"ImporteP", &LineaImpuesto::Importe},
};

} // namespace velkaro::cfdi
