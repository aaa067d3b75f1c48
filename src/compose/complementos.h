#pragma once

#include "cfdi/complementos.h"
#include "compose/composersections.h"

#include <QStringList>
#include <vector>

// The complements on the 3.3/4.0 page: one drawer per complement the model reads, each in a
// file of its own under compose/complementos/, chosen by the complement's type; any other
// complement, and every addenda, is printed as a titled listing of its elements and
// attributes (never left out). A new complement adds its drawer's line here.
namespace velkaro::composer {

// The drawers, each at the flow's cursor.
void Draw(Flow& flow, const Comprobante& c, const cfdi::Pagos& p);
void Draw(Flow& flow, const Comprobante& c, const cfdi::Nomina& n);
void Draw(Flow& flow, const Comprobante& c, const cfdi::ImpuestosLocales& l);
void Draw(Flow& flow, const Comprobante& c, const cfdi::LeyendasFiscales& l);
void Draw(Flow& flow, const Comprobante& c, const cfdi::ComercioExterior& e);
void Draw(Flow& flow, const Comprobante& c, const cfdi::CartaPorte& p);
// The stamp has a block of its own at the end of the document (Timbre): nothing here.
inline void Draw(Flow&, const Comprobante&, const cfdi::TimbreFiscalDigital&) {}
// Any other complement, as written.
void Draw(Flow& flow, const Comprobante& c, const cfdi::Nodo& n);
// A complement or addenda as written, titled kind and its name ("Complemento: Dividendos").
void Listado(Flow& flow, const QString& kind, const cfdi::Nodo& n);

// A payroll duration (Antigüedad) as written in the file, ISO 8601 "P78W" or "P1Y2M3D", in words
// with the code after it: "78 semanas (P78W)", "1 año, 2 meses y 3 días (P1Y2M3D)"; any other
// text as it is.
QString DuracionEnPalabras(const QString& iso);

// What the drawers share.
// A complement's title band, kept with room for a few lines beneath it.
void ComplementTitle(Flow& flow, const QString& title);
// The tax lines of a payment or a paid document: transfers, then withholdings.
QStringList LineasImpuesto(const Flow& flow, const Comprobante& c,
                           const std::vector<cfdi::LineaImpuesto>& retenciones,
                           const std::vector<cfdi::LineaImpuesto>& traslados);

} // namespace velkaro::composer
