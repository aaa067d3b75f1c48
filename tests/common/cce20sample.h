#pragma once

// A Comercio Exterior 2.0 written from its schema (ComercioExterior20.xsd), to go inside a
// cfdi:Complemento: every element and attribute 2.0 has, Mexican codes the catalogues describe
// (the issuer's Monterrey, Nuevo León address, a tablet's tariff fraction) and some they do not
// (a foreign consignee's free-text municipality, a tariff fraction of no catalogue), two owners,
// a consignee with two addresses, a unit value with six decimals.
#include <QByteArray>

namespace velkaro::test {

inline const QByteArray ComercioExterior20 =
    "<cce20:ComercioExterior xmlns:cce20=\"http://www.sat.gob.mx/ComercioExterior20\" "
    "Version=\"2.0\" MotivoTraslado=\"02\" ClaveDePedimento=\"A1\" CertificadoOrigen=\"1\" "
    "NumCertificadoOrigen=\"CO-2024-000123\" NumeroExportadorConfiable=\"MXEC-778\" "
    "Incoterm=\"DAP\" Observaciones=\"Entrega en andén 4, horario de 8 a 14\" "
    "TipoCambioUSD=\"17.0523\" TotalUSD=\"12345.67\">"
    "<cce20:Emisor Curp=\"GOMA800101HNLRRR09\"><cce20:Domicilio Calle=\"Av. Constitución\" "
    "NumeroExterior=\"1500\" NumeroInterior=\"B-2\" Colonia=\"0987\" Localidad=\"04\" "
    "Referencia=\"Frente al parque\" Municipio=\"039\" Estado=\"NLE\" Pais=\"MEX\" "
    "CodigoPostal=\"64000\"/></cce20:Emisor>"
    "<cce20:Propietario NumRegIdTrib=\"121585958\" ResidenciaFiscal=\"USA\"/>"
    "<cce20:Propietario NumRegIdTrib=\"RT778899\" ResidenciaFiscal=\"CAN\"/>"
    "<cce20:Receptor NumRegIdTrib=\"987654321\"><cce20:Domicilio Calle=\"Main Street\" "
    "NumeroExterior=\"220\" Colonia=\"Downtown\" Localidad=\"Laredo\" Municipio=\"Webb\" "
    "Estado=\"TX\" Pais=\"USA\" CodigoPostal=\"78040\"/></cce20:Receptor>"
    "<cce20:Destinatario NumRegIdTrib=\"555666777\" Nombre=\"Distribuidora del Norte LLC\">"
    "<cce20:Domicilio Calle=\"Commerce Blvd\" NumeroExterior=\"77\" Estado=\"TX\" Pais=\"USA\" "
    "CodigoPostal=\"75201\" Municipio=\"Dallas\"/>"
    "<cce20:Domicilio Calle=\"Warehouse Rd\" Estado=\"ON\" Pais=\"CAN\" "
    "CodigoPostal=\"M5V 2T6\" Referencia=\"Muelle 3\"/></cce20:Destinatario>"
    "<cce20:Mercancias>"
    "<cce20:Mercancia NoIdentificacion=\"TAB-10\" FraccionArancelaria=\"8471300101\" "
    "CantidadAduana=\"250.5\" UnidadAduana=\"06\" ValorUnitarioAduana=\"45.123456\" "
    "ValorDolares=\"11303.43\"><cce20:DescripcionesEspecificas Marca=\"Norteña\" "
    "Modelo=\"T10\" SubModelo=\"Pro\" NumeroSerie=\"SN-0001\"/>"
    "<cce20:DescripcionesEspecificas Marca=\"Norteña\" NumeroSerie=\"SN-0002\"/>"
    "</cce20:Mercancia>"
    "<cce20:Mercancia NoIdentificacion=\"SRV-1\" FraccionArancelaria=\"9999999999\" "
    "CantidadAduana=\"1\" UnidadAduana=\"99\" ValorUnitarioAduana=\"1042.24\" "
    "ValorDolares=\"1042.24\"/>"
    "</cce20:Mercancias></cce20:ComercioExterior>";

} // namespace velkaro::test
