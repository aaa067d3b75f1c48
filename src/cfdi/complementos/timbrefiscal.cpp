/*
 * Reads the fiscal stamp, spelled with either its 1.0 or its 1.1 attribute names, into one record,
 * and writes it as JSON together with its original chain.
 */
#include "cfdi/complementos/timbrefiscal.h"

#include "cfdi/modeljson.h"
#include "cfdi/timbre.h"
#include "cfdi/xmlnames.h"

namespace velkaro::cfdi {

const std::vector<Field<TimbreFiscalDigital>> TimbreFiscalDigital::Fields{
    {u"Version", &TimbreFiscalDigital::Version},
    {u"UUID", &TimbreFiscalDigital::UUID},
    {u"FechaTimbrado", &TimbreFiscalDigital::FechaTimbrado},
    {u"RfcProvCertif", &TimbreFiscalDigital::RfcProvCertif},
    {u"Leyenda", &TimbreFiscalDigital::Leyenda},
    {u"SelloCFD", &TimbreFiscalDigital::SelloCFD},
    {u"NoCertificadoSAT", &TimbreFiscalDigital::NoCertificadoSAT},
    {u"SelloSAT", &TimbreFiscalDigital::SelloSAT},
};
// The same members under their 1.0 spellings. RfcProvCertif and Leyenda have no 1.0 entry.
const std::vector<Field<TimbreFiscalDigital>> TimbreFiscalDigital::Fields10{
    {u"version", &TimbreFiscalDigital::Version},
    {u"UUID", &TimbreFiscalDigital::UUID},
    {u"FechaTimbrado", &TimbreFiscalDigital::FechaTimbrado},
    {u"selloCFD", &TimbreFiscalDigital::SelloCFD},
    {u"noCertificadoSAT", &TimbreFiscalDigital::NoCertificadoSAT},
    {u"selloSAT", &TimbreFiscalDigital::SelloSAT},
};
TimbreFiscalDigital ReadTimbre(const XmlNode& element) {
    TimbreFiscalDigital t;
    // Both tables are applied to the same record, so a stamp of either version fills the shared
    // members without Version being checked first.
    ReadFields(element, t, TimbreFiscalDigital::Fields10);
    ReadFields(element, t);
    // The flag depends on the attribute being present, not on its content, so an empty Leyenda
    // attribute still counts.
    t.hasLeyenda = FindAttribute(element, u"Leyenda") != nullptr;
    return t;
}

void WriteJson(ModelJson& m, const TimbreFiscalDigital& t) {
    JsonWriter& w = m.json();
    m.fields(t);
    w.member(u"CadenaOriginal", CadenaOriginalTimbre(t));
}

} // namespace velkaro::cfdi
