#pragma once

#include "cfdi/complementos/cartaporte.h"
#include "cfdi/complementos/comercioexterior.h"
#include "cfdi/complementos/impuestoslocales.h"
#include "cfdi/complementos/leyendasfiscales.h"
#include "cfdi/complementos/nomina.h"
#include "cfdi/complementos/pagos.h"
#include "cfdi/complementos/timbrefiscal.h"
#include "cfdi/model.h"

#include <variant>

// The complements the program reads into a model of its own, one file each under
// cfdi/complementos/: its structs with their field tables and Element, its reader and its
// WriteJson. Adding one: its files there and under compose/complementos/ (its Draw), each
// named in its folder's CMakeLists.txt; its namespace in cfdi/xmlnames.h; its type in the
// variant below and its line in the table of complementos.cpp; its Draw declared in
// compose/complementos.h. A complement without its WriteJson or its Draw does not compile.
// Any complement not named here is read as a Nodo, and printed and written as a listing of
// its elements.
namespace velkaro::cfdi {

// One complement of the comprobante, in document order: a known one read into its model,
// any other kept as written.
using Complemento = std::variant<TimbreFiscalDigital, Pagos, Nomina, ImpuestosLocales,
                                 LeyendasFiscales, ComercioExterior, CartaPorte, Nodo>;

// One child of cfdi:Complemento read into the model its namespace names, or kept as written.
Complemento ReadComplemento(const XmlNode& element);

// Writes the complement as one JSON object: {"Pagos": {…}} for a known one, {"Elemento":
// {…}} for any other.
void WriteJson(ModelJson& m, const Complemento& complemento);

} // namespace velkaro::cfdi
