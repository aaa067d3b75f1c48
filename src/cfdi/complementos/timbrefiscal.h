#pragma once

#include "cfdi/model.h"

namespace velkaro {
struct XmlNode;
}

// The fiscal stamp (TimbreFiscalDigital 1.0 and 1.1): drawn in a block of its own at the
// end of the page; its chain and the QR code's text are in cfdi/timbre.h.
namespace velkaro::cfdi {

class ModelJson;

// The fiscal stamp, versions 1.0 and 1.1.
struct TimbreFiscalDigital {
    static constexpr char16_t Element[] =
        u"TimbreFiscalDigital"; // its element, and its key in the JSON
    QString Version;
    QString UUID;
    QString FechaTimbrado;
    QString RfcProvCertif;
    QString Leyenda;
    QString SelloCFD;
    QString NoCertificadoSAT;
    QString SelloSAT;
    bool hasLeyenda = false;                                       // Leyenda written (even empty)
    static const std::vector<Field<TimbreFiscalDigital>> Fields;   // 1.1 names
    static const std::vector<Field<TimbreFiscalDigital>> Fields10; // 1.0 names
};

// Reads a tfd:TimbreFiscalDigital, 1.0 or 1.1.
TimbreFiscalDigital ReadTimbre(const XmlNode& element);
// Its JSON members, and its original chain.
void WriteJson(ModelJson& m, const TimbreFiscalDigital& t);

} // namespace velkaro::cfdi
