#pragma once

#include "cfdi/model.h"
#include "document/decimal.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace velkaro {

// One invoice line item: one slot of Factura::Conceptos.
struct Concepto {
    QString NoIdentificacion;
    Decimal Cantidad;
    QString Descripcion;
    Decimal ValorUnitario;
    Decimal Descuento; // never filled from the file
    Decimal Importe;
    QString Unidad;
};

// The open invoice: attribute texts exactly as written in the file, five amounts as the
// exact decimals written there, the stamp's original chain and the line items.
struct Factura {
    // Number of concept slots the reader creates (indices 0 to 100).
    static constexpr int ConceptSlots = 101;

    QString Folio;
    QString Serie;
    QString Fecha;
    QString FechaTimbrado;
    QString LugarExpedicion;
    QString Moneda;
    QString Descuento; // the attribute text, not converted
    QString EmisorRfc;
    QString EmisorNombre;
    QString EmisorTelefono; // never filled
    QString EmisorCodigoPostal;
    QString EmisorCalle;
    QString EmisorNoExterior;
    QString EmisorNoInterior;
    QString EmisorColonia;
    QString EmisorLocalidad;
    QString EmisorMunicipio;
    QString EmisorEstado;
    QString EmisorPais;
    QString EmisorRegimen;
    QString ReceptorRfc;
    QString ReceptorNombre;
    QString ReceptorTelefono; // never filled
    QString ReceptorCodigoPostal;
    QString ReceptorCalle;
    QString ReceptorNoExterior;
    QString ReceptorNoInterior;
    QString ReceptorColonia;
    QString ReceptorLocalidad;
    QString ReceptorMunicipio;
    QString ReceptorEstado;
    QString ReceptorPais;
    QString MetodoDePago;
    QString NumCtaPago;
    QString FormaDePago;
    QString Uuid;
    QString NoCertificado;
    QString NoCertificadoSat;
    QString CadenaTimbre;
    QString Sello;
    QString SelloSat;
    QString TipoDeComprobante;
    Decimal SubTotal;
    Decimal IvaTrasladado;
    Decimal Total;
    Decimal IvaRetenido;
    Decimal IsrRetenido;
    std::vector<Concepto> Conceptos; // no slots until the first read, then 101
    std::int16_t NumConceptos = 0;
    // What the layout page has no place for, kept as written and printed on the pages after
    // it: the complements other than the stamp (Nómina, impuestos locales…) and the addenda's
    // elements, in document order. The reader re-creates both on every read.
    std::vector<cfdi::Nodo> Complementos;
    std::vector<cfdi::Nodo> Addenda;
};

// The index of the last concept slot that holds a line read from the file, or -1 when none
// does: a slot holds a line when any of its fields has a value.
int LastConceptoSlot(const Factura& factura);

// Empties every text field (Folio through TipoDeComprobante) and zeroes the five amounts.
// Conceptos and NumConceptos are left to the reader, which re-creates them on every read.
void ClearFactura(Factura& factura);

} // namespace velkaro
