// The complement of fiscal legends: each legend with the provision and rule it comes from.
#include "compose/complementos.h"

namespace velkaro::composer {

void Draw(Flow& flow, const Comprobante&, const cfdi::LeyendasFiscales& l) {
    ComplementTitle(flow, QStringLiteral("LEYENDAS FISCALES ") + l.version);
    Table t(flow, {
                      {QStringLiteral("Disposición fiscal"), 2200},
                      {QStringLiteral("Norma"), 2200},
                      {QStringLiteral("Leyenda"), 0},
                  });
    for (const cfdi::Leyenda& leyenda : l.Leyenda)
        t.row({leyenda.disposicionFiscal, leyenda.norma, leyenda.textoLeyenda});
}

} // namespace velkaro::composer
