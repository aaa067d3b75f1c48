#pragma once

#include "cfdi/catalogos.h"
#include "document/decimal.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The pieces every part of the CFDI model is made of: amounts, the field tables that the reader
// and the JSON writer share, elements kept as written, and tax lines. Texts are kept exactly as
// written; amounts as the exact decimal written (absent, or not a number, is empty). Names
// follow the XML. Nothing here knows of pages.
namespace velkaro::cfdi {

using Amount = std::optional<Decimal>;

// One attribute of a model struct: its XML name, the member it fills and, for a code, the
// catalogue that describes it: one of the CFDI's (catalogo), or a complement's built-in table
// named by its file (tabla, see TablaDescripcion). Each struct lists its attributes in schema
// order in Fields.
template <class R> struct Field {
    QStringView name;
    std::variant<QString R::*, Amount R::*> member;
    std::optional<Catalogo> catalogo = std::nullopt;
    const char* tabla = nullptr;
};

// An element kept as it is written, for complements the program has no model of, for what a
// modelled complement does not name, and for addenda: in document order.
struct Nodo {
    QString name;         // qualified name as written, e.g. "cce11:Mercancia"
    QString namespaceUri; // the namespace the prefix is bound to ("" when none)
    std::vector<std::pair<QString, QString>> attributes; // namespace declarations left out
    QString text;                                        // the element's own text, if any
    std::vector<Nodo> children;

    QString localName() const { return name.mid(name.indexOf(u':') + 1); }
};

// A transferred or withheld tax: of a concept, of the comprobante's totals, of a payment or
// of a paid document. Base, TipoFactor and TasaOCuota are empty where the node has none
// (3.3 totals of withholdings, Pagos 1.0).
struct LineaImpuesto {
    Amount Base;
    QString Impuesto;
    QString TipoFactor;
    Amount TasaOCuota;
    Amount Importe;
    static const std::vector<Field<LineaImpuesto>> Fields;   // cfdi and Pagos 1.0 names
    static const std::vector<Field<LineaImpuesto>> FieldsDR; // Pagos 2.0 of a paid document
    static const std::vector<Field<LineaImpuesto>> FieldsP;  // Pagos 2.0 of a payment
};

// An amount attribute whose text is not a number the model can hold: kept as written.
struct ImporteIlegible {
    QString elemento; // the element's qualified name, "cfdi:Comprobante"
    QString atributo; // "Total"
    QString valor;    // the text as written
};

} // namespace velkaro::cfdi
