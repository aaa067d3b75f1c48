#include "factura.h"

namespace velkaro {

void ClearFactura(Factura& f) {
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
    f.SubTotal = 0;
    f.IvaTrasladado = 0;
    f.Total = 0;
    f.IvaRetenido = 0;
    f.IsrRetenido = 0;
}

} // namespace velkaro
