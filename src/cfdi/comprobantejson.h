#pragma once

#include "cfdi/comprobante.h"
#include "document/jsonwriter.h"

#include <QByteArray>
#include <QIODevice>

namespace velkaro::cfdi {

// The whole model as JSON: names as in the XML, amounts as number tokens with the exact
// decimal text of the file, each catalogue code followed by "<name>_descripcion" when the
// catalogue knows it, the complements in document order, and the stamp's original chain and
// the two-dimensional code's text at the end. Attributes absent from the file are left out.
QByteArray ComprobanteToJson(const Comprobante& comprobante);
// The same, written to out in pieces as it is made, with extra's members last when given;
// false when a write failed.
bool ComprobanteToJson(const Comprobante& comprobante, QIODevice& out,
                       const JsonMembers& extra = {});

} // namespace velkaro::cfdi
