#pragma once

#include "cfdi/model.h"

#include <optional>
#include <utility>
#include <vector>

namespace velkaro {
struct XmlNode;
}

// The Carta Porte complement, versions 2.0, 3.0 and 3.1, in one model: an attribute a version
// does not have stays empty. Every attribute and element the model does not name is kept in
// its record's Otros, so that nothing the file carries is lost on the page or in the JSON.
namespace velkaro::cfdi {

class ModelJson;
struct Comprobante;

// What a record of the complement carries beyond its table: attributes by name, and elements
// as written, in document order. An attribute of a wrapping element (Ubicaciones, Remolques…)
// is kept as "Wrapper.Attribute".
struct OtrosDatos {
    std::vector<std::pair<QString, QString>> atributos;
    std::vector<Nodo> elementos;
    bool empty() const { return atributos.empty() && elementos.empty(); }
};

struct CartaPorteDomicilio {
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
    OtrosDatos Otros;
    static const std::vector<Field<CartaPorteDomicilio>> Fields;
};

struct Ubicacion {
    QString TipoUbicacion; // Origen or Destino
    QString IDUbicacion;
    QString RFCRemitenteDestinatario;
    QString NombreRemitenteDestinatario;
    QString NumRegIdTrib;
    QString ResidenciaFiscal;
    QString NumEstacion;
    QString NombreEstacion;
    QString NavegacionTrafico;
    QString FechaHoraSalidaLlegada;
    QString TipoEstacion;
    Amount DistanciaRecorrida;
    std::optional<CartaPorteDomicilio> Domicilio;
    OtrosDatos Otros;
    static const std::vector<Field<Ubicacion>> Fields;
};

// 3.0 and 3.1.
struct DocumentacionAduanera {
    QString TipoDocumento;
    QString NumPedimento;
    QString IdentDocAduanero;
    QString RFCImpo;
    OtrosDatos Otros;
    static const std::vector<Field<DocumentacionAduanera>> Fields;
};

// 2.0.
struct Pedimentos {
    QString Pedimento;
    OtrosDatos Otros;
    static const std::vector<Field<Pedimentos>> Fields;
};

struct GuiasIdentificacion {
    QString NumeroGuiaIdentificacion;
    QString DescripGuiaIdentificacion;
    Amount PesoGuiaIdentificacion;
    OtrosDatos Otros;
    static const std::vector<Field<GuiasIdentificacion>> Fields;
};

struct CantidadTransporta {
    Amount Cantidad;
    QString IDOrigen;
    QString IDDestino;
    QString CvesTransporte;
    OtrosDatos Otros;
    static const std::vector<Field<CantidadTransporta>> Fields;
};

struct DetalleMercancia {
    QString UnidadPesoMerc;
    Amount PesoBruto;
    Amount PesoNeto;
    Amount PesoTara;
    QString NumPiezas;
    OtrosDatos Otros;
    static const std::vector<Field<DetalleMercancia>> Fields;
};

struct Mercancia {
    QString BienesTransp;
    QString ClaveSTCC;
    QString Descripcion;
    Amount Cantidad;
    QString ClaveUnidad;
    QString Unidad;
    QString Dimensiones;
    QString MaterialPeligroso;
    QString CveMaterialPeligroso;
    QString Embalaje;
    QString DescripEmbalaje;
    // 3.0 and 3.1: COFEPRIS.
    QString SectorCOFEPRIS;
    QString NombreIngredienteActivo;
    QString NomQuimico;
    QString DenominacionGenericaProd;
    QString DenominacionDistintivaProd;
    QString Fabricante;
    QString FechaCaducidad;
    QString LoteMedicamento;
    QString FormaFarmaceutica;
    QString CondicionesEspTransp;
    QString RegistroSanitarioFolioAutorizacion;
    QString PermisoImportacion;
    QString FolioImpoVUCEM;
    QString NumCAS;
    QString RazonSocialEmpImp;
    QString NumRegSanPlagCOFEPRIS;
    QString DatosFabricante;
    QString DatosFormulador;
    QString DatosMaquilador;
    QString UsoAutorizado;
    Amount PesoEnKg;
    Amount ValorMercancia;
    QString Moneda;
    QString FraccionArancelaria;
    QString UUIDComercioExt;
    QString TipoMateria;                                             // 3.0 and 3.1
    QString DescripcionMateria;                                      // 3.0 and 3.1
    std::vector<struct Pedimentos> Pedimentos;                       // 2.0
    std::vector<struct DocumentacionAduanera> DocumentacionAduanera; // 3.0 and 3.1
    std::vector<struct GuiasIdentificacion> GuiasIdentificacion;
    std::vector<struct CantidadTransporta> CantidadTransporta;
    std::optional<struct DetalleMercancia> DetalleMercancia;
    OtrosDatos Otros;
    static const std::vector<Field<Mercancia>> Fields;
};

struct IdentificacionVehicular {
    QString ConfigVehicular;
    Amount PesoBrutoVehicular; // 3.0 and 3.1
    QString PlacaVM;
    QString AnioModeloVM;
    OtrosDatos Otros;
    static const std::vector<Field<IdentificacionVehicular>> Fields;
};

struct Seguros {
    QString AseguraRespCivil;
    QString PolizaRespCivil;
    QString AseguraMedAmbiente;
    QString PolizaMedAmbiente;
    QString AseguraCarga;
    QString PolizaCarga;
    Amount PrimaSeguro;
    OtrosDatos Otros;
    static const std::vector<Field<Seguros>> Fields;
};

struct Remolque {
    QString SubTipoRem;
    QString Placa;
    OtrosDatos Otros;
    static const std::vector<Field<Remolque>> Fields;
};

struct Autotransporte {
    QString PermSCT;
    QString NumPermisoSCT;
    std::optional<struct IdentificacionVehicular> IdentificacionVehicular;
    std::optional<struct Seguros> Seguros;
    std::vector<Remolque> Remolques;
    OtrosDatos Otros;
    static const std::vector<Field<Autotransporte>> Fields;
};

struct Mercancias {
    Amount PesoBrutoTotal;
    QString UnidadPeso;
    Amount PesoNetoTotal;
    QString NumTotalMercancias;
    Amount CargoPorTasacion;
    QString LogisticaInversaRecoleccionDevolucion; // 3.0 and 3.1
    std::vector<struct Mercancia> Mercancia;
    std::optional<struct Autotransporte> Autotransporte;
    // The rarer means of transport, kept as written: their attributes and children.
    std::optional<Nodo> TransporteMaritimo;
    std::optional<Nodo> TransporteAereo;
    std::optional<Nodo> TransporteFerroviario;
    OtrosDatos Otros;
    static const std::vector<Field<Mercancias>> Fields;
};

struct PartesTransporte {
    QString ParteTransporte;
    OtrosDatos Otros;
    static const std::vector<Field<PartesTransporte>> Fields;
};

struct TiposFigura {
    QString TipoFigura;
    QString RFCFigura;
    QString NumLicencia;
    QString NombreFigura;
    QString NumRegIdTribFigura;
    QString ResidenciaFiscalFigura;
    std::vector<struct PartesTransporte> PartesTransporte;
    std::optional<CartaPorteDomicilio> Domicilio;
    OtrosDatos Otros;
    static const std::vector<Field<TiposFigura>> Fields;
};

struct RegimenAduaneroCCP {
    QString RegimenAduanero;
    OtrosDatos Otros;
    static const std::vector<Field<RegimenAduaneroCCP>> Fields;
};

struct CartaPorte {
    static constexpr char16_t Element[] = u"CartaPorte"; // its element, and its key in the JSON
    QString Version;
    QString IdCCP; // 3.0 and 3.1
    QString TranspInternac;
    QString RegimenAduanero; // 3.0
    QString EntradaSalidaMerc;
    QString PaisOrigenDestino;
    QString ViaEntradaSalida;
    Amount TotalDistRec;
    QString RegistroISTMO;                              // 3.0 and 3.1
    QString UbicacionPoloOrigen;                        // 3.0 and 3.1
    QString UbicacionPoloDestino;                       // 3.0 and 3.1
    std::vector<RegimenAduaneroCCP> RegimenesAduaneros; // 3.1
    std::vector<struct Ubicacion> Ubicaciones;
    struct Mercancias Mercancias;
    std::vector<struct TiposFigura> FiguraTransporte;
    OtrosDatos Otros;
    static const std::vector<Field<CartaPorte>> Fields;

    // A code described by this version's catalogue, e.g. Texto("tipos_permiso", "TPAF01") reads
    // ccp31_tipos_permiso.tsv for 3.1 (ccp30_ for 3.0, ccp20_ for 2.0; any other version reads
    // the 3.1 tables): the description alone, or "code - description" (the code alone when the
    // table does not know it).
    QString Descripcion(const char* catalogo, const QString& code) const;
    QString Texto(const char* catalogo, const QString& code) const;
};

// Reads a cartaporte20:, cartaporte30: or cartaporte31:CartaPorte.
CartaPorte ReadCartaPorte(const XmlNode& element);
// Its JSON members.
void WriteJson(ModelJson& m, const CartaPorte& c);

// The text of the Carta Porte's two-dimensional code, which the SAT asks for on the printed
// Carta Porte from 3.0 on:
// "https://verificacfdi.facturaelectronica.sat.gob.mx/verificaccp/default.aspx?IdCCP=…&
// FechaOrig=…&FechaTimb=…", FechaOrig the FechaHoraSalidaLlegada of the first Ubicacion of
// TipoUbicacion "Origen" and FechaTimb the stamp's FechaTimbrado, both as written. Empty for
// 2.0, for a comprobante without a stamp, and when there is no IdCCP or no origin.
QString CodigoQrCartaPorteTexto(const Comprobante& comprobante, const CartaPorte& cartaPorte);

} // namespace velkaro::cfdi
