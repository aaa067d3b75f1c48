#pragma once

#include "cfdi/model.h"

namespace velkaro {
struct XmlNode;
}

// The complement for exports (cce:ComercioExterior 1.0, 1.1 and 2.0): the customs operation,
// the addresses of the issuer, owners, receiver and consignees, and the goods with their tariff
// fractions. One model serves every version: what a version does not have stays empty.
namespace velkaro::cfdi {

class ModelJson;

// The address of the issuer, the receiver or a consignee. Colonia, Localidad, Municipio and
// Estado are catalogue codes in a Mexican address (always in the issuer's), free texts in a
// foreign one.
struct CceDomicilio {
    QString Calle;
    QString NumeroExterior;
    QString NumeroInterior;
    QString Colonia;
    QString Localidad;
    QString Referencia;
    QString Municipio;
    QString Estado;
    QString Pais;
    QString CodigoPostal;
    static const std::vector<Field<CceDomicilio>> Fields;
};

struct CceEmisor {
    QString Curp;
    std::optional<CceDomicilio> Domicilio; // 1.1 and 2.0
    static const std::vector<Field<CceEmisor>> Fields;
};

// 1.1 and 2.0: the owners of the goods when the issuer moves goods of others.
struct CcePropietario {
    QString NumRegIdTrib;
    QString ResidenciaFiscal;
    static const std::vector<Field<CcePropietario>> Fields;
};

struct CceReceptor {
    QString Curp; // 1.0
    QString NumRegIdTrib;
    std::optional<CceDomicilio> Domicilio; // 1.1 and 2.0
    static const std::vector<Field<CceReceptor>> Fields;
};

struct CceDestinatario {
    QString NumRegIdTrib;
    QString Rfc;  // 1.0
    QString Curp; // 1.0
    QString Nombre;
    std::vector<CceDomicilio> Domicilio;
    static const std::vector<Field<CceDestinatario>> Fields;
};

struct CceDescripcionEspecifica {
    QString Marca;
    QString Modelo;
    QString SubModelo;
    QString NumeroSerie;
    static const std::vector<Field<CceDescripcionEspecifica>> Fields;
};

struct CceMercancia {
    QString NoIdentificacion;
    QString FraccionArancelaria;
    Amount CantidadAduana;
    QString UnidadAduana;
    Amount ValorUnitarioAduana;
    Amount ValorDolares;
    std::vector<CceDescripcionEspecifica> DescripcionesEspecificas;
    static const std::vector<Field<CceMercancia>> Fields;
};

struct ComercioExterior {
    static constexpr char16_t Element[] = u"ComercioExterior"; // its element and JSON key
    QString Version;
    QString MotivoTraslado; // 1.1 and 2.0
    QString TipoOperacion;  // 1.0 and 1.1
    QString ClaveDePedimento;
    QString CertificadoOrigen;
    QString NumCertificadoOrigen;
    QString NumeroExportadorConfiable;
    QString Incoterm;
    QString Subdivision; // 1.0 and 1.1
    QString Observaciones;
    Amount TipoCambioUSD;
    Amount TotalUSD;
    std::optional<CceEmisor> Emisor;
    std::vector<CcePropietario> Propietario;
    std::optional<CceReceptor> Receptor;
    std::vector<CceDestinatario> Destinatario;
    std::vector<CceMercancia> Mercancia; // of its Mercancias
    static const std::vector<Field<ComercioExterior>> Fields;
};

// The SAT catalogues of the complement: one set for 1.0 and 1.1 (cce11_*.tsv), another for 2.0
// (cce20_*.tsv).
enum class CceCatalogo {
    MotivoTraslado,
    ClavePedimento,
    Incoterm,
    UnidadAduana,
    Estado,
    Municipio, // known by its state: the code alone says nothing
    Localidad, // likewise
    FraccionArancelaria,
};

// The description of code in the catalogue of that version of the complement, or "" when the
// catalogue does not hold it. estado is the state of a Municipio or Localidad code.
QString CceDescripcion(const QString& version, CceCatalogo catalogo, const QString& code,
                       const QString& estado = {});

// Reads a cce:ComercioExterior of any version.
ComercioExterior ReadComercioExterior(const XmlNode& element);
// Its JSON members; each code the catalogue knows is followed by "<name>_descripcion".
void WriteJson(ModelJson& m, const ComercioExterior& c);

} // namespace velkaro::cfdi
