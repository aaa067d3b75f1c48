/*
 * Two helpers over the CFDI 3.2 invoice record. One finds the last filled concept slot by scanning
 * backward. The other resets every text field and amount of the record.
 */
#include "cfdi/factura.h"

namespace velkaro {

namespace {

// A slot is empty when all of its texts are empty and all of its amounts are zero. A line that
// really has zero amounts and no texts therefore looks the same as an unused slot.
bool isEmpty(const Concepto& c) {
    return c.NoIdentificacion.isEmpty() && c.Cantidad.isZero() && c.Descripcion.isEmpty() &&
           c.ValorUnitario.isZero() && c.Descuento.isZero() && c.Importe.isZero() &&
           c.Unidad.isEmpty();
}

} // namespace

// Scans from the last slot toward the first, so empty slots between lines do not shorten the
// result. With lines in slots 0 and 3 it returns 3. With no slots, as before the first read, i
// starts at -1 and the result is -1.
int LastConceptoSlot(const Factura& factura) {
    for (int i = static_cast<int>(factura.Conceptos.size()) - 1; i >= 0; --i)
        if (!isEmpty(factura.Conceptos[static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

void ClearFactura(Factura& f) {
    // Each address in the list is cleared in turn. A text field added to Factura needs an entry
    // here, or it keeps the previous file's value.
    for (QString* s : {&f.Folio,
                       &f.Serie,
                       &f.Fecha,
                       &f.FechaTimbrado,
                       &f.LugarExpedicion,
                       &f.Moneda,
                       &f.Descuento,
                       &f.EmisorRfc,
                       &f.EmisorNombre,
                       &f.EmisorTelefono,
                       &f.EmisorCodigoPostal,
                       &f.EmisorCalle,
                       &f.EmisorNoExterior,
                       &f.EmisorNoInterior,
                       &f.EmisorColonia,
                       &f.EmisorLocalidad,
                       &f.EmisorMunicipio,
                       &f.EmisorEstado,
                       &f.EmisorPais,
                       &f.EmisorRegimen,
                       &f.ReceptorRfc,
                       &f.ReceptorNombre,
                       &f.ReceptorTelefono,
                       &f.ReceptorCodigoPostal,
                       &f.ReceptorCalle,
                       &f.ReceptorNoExterior,
                       &f.ReceptorNoInterior,
                       &f.ReceptorColonia,
                       &f.ReceptorLocalidad,
                       &f.ReceptorMunicipio,
                       &f.ReceptorEstado,
                       &f.ReceptorPais,
                       &f.MetodoDePago,
                       &f.NumCtaPago,
                       &f.FormaDePago,
                       &f.Uuid,
                       &f.NoCertificado,
                       &f.NoCertificadoSat,
                       &f.CadenaTimbre,
                       &f.Sello,
                       &f.SelloSat,
                       &f.TipoDeComprobante})
        s->clear();
    f.SubTotal = Decimal();
    f.IvaTrasladado = Decimal();
    f.Total = Decimal();
    f.IvaRetenido = Decimal();
    f.IsrRetenido = Decimal();
}

} // namespace velkaro
