#pragma once

#include "cfdi/model.h"

namespace velkaro {
struct XmlNode;
}

// The complement of local taxes (impuestos locales 1.0).
namespace velkaro::cfdi {

class ModelJson;

// Impuestos locales 1.0.
struct ImpuestoLocal {
    QString Nombre; // ImpLocRetenido or ImpLocTrasladado
    Amount Tasa;    // TasadeRetencion or TasadeTraslado
    Amount Importe;
    static const std::vector<Field<ImpuestoLocal>> RetencionFields;
    static const std::vector<Field<ImpuestoLocal>> TrasladoFields;
};

struct ImpuestosLocales {
    static constexpr char16_t Element[] =
        u"ImpuestosLocales"; // its element, and its key in the JSON
    QString version;
    Amount TotaldeRetenciones;
    Amount TotaldeTraslados;
    std::vector<ImpuestoLocal> RetencionesLocales;
    std::vector<ImpuestoLocal> TrasladosLocales;
    static const std::vector<Field<ImpuestosLocales>> Fields;
};

// Reads an implocal:ImpuestosLocales.
ImpuestosLocales ReadImpuestosLocales(const XmlNode& element);
// Its JSON members.
void WriteJson(ModelJson& m, const ImpuestosLocales& l);

} // namespace velkaro::cfdi
