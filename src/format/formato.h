#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace velkaro {

// The keys of the layout file, written once. A family followed by Size (points), X, RLimit
// or Y (twips on the 100 % page) forms one key; S lists the four, SA adds Align.
#define VELKARO_S(K, F) K(F##Size) K(F##X) K(F##RLimit) K(F##Y)
#define VELKARO_SA(K, F) VELKARO_S(K, F) K(F##Align)
#define VELKARO_COLUMN(K, F) K(F##X) K(F##RLimit)

// Every key held as a single-precision number.
// clang-format off
#define VELKARO_FORMATO_SINGLE_KEYS(K) \
    VELKARO_S(K, FacNum) \
    VELKARO_S(K, Serie) \
    VELKARO_S(K, Dia) \
    VELKARO_S(K, Mes) \
    VELKARO_S(K, EmiRFC) \
    VELKARO_S(K, EmiNombre) \
    VELKARO_S(K, EmiDomicilio) \
    VELKARO_S(K, EminoExt) \
    VELKARO_S(K, EminoInt) \
    VELKARO_S(K, EmiColonia) \
    VELKARO_S(K, EmiLocalidad) \
    VELKARO_S(K, EmiMunicipio) \
    VELKARO_S(K, EmiPoblacion) \
    VELKARO_S(K, EmiPais) \
    VELKARO_S(K, EmiCP) \
    VELKARO_S(K, EmiTelefono) \
    VELKARO_S(K, EmiRegimen) \
    VELKARO_S(K, RFC) \
    VELKARO_S(K, Nombre) \
    VELKARO_S(K, Domicilio) \
    VELKARO_S(K, noExt) \
    VELKARO_S(K, noInt) \
    VELKARO_S(K, Colonia) \
    VELKARO_S(K, Localidad) \
    VELKARO_S(K, Municipio) \
    VELKARO_S(K, Poblacion) \
    VELKARO_S(K, Pais) \
    VELKARO_S(K, CP) \
    VELKARO_S(K, Telefono) \
    VELKARO_S(K, FDePago) \
    VELKARO_S(K, Cuenta) \
    VELKARO_S(K, FPago) \
    VELKARO_S(K, FolioFiscal) \
    VELKARO_SA(K, SerieCSDEmisor) \
    VELKARO_SA(K, SerieCSDSat) \
    VELKARO_SA(K, Cadena) \
    VELKARO_SA(K, SelloEmisor) \
    VELKARO_SA(K, SelloSat) \
    K(ProdSize) \
    K(ProdY) \
    K(ProdSPC) \
    VELKARO_COLUMN(K, Codigo) \
    VELKARO_COLUMN(K, Cantidad) \
    VELKARO_COLUMN(K, Descripcion) \
    VELKARO_COLUMN(K, Descuento) \
    VELKARO_COLUMN(K, Unidad) \
    VELKARO_COLUMN(K, PU) \
    VELKARO_COLUMN(K, Importe) \
    K(CantLetraLineMax) \
    K(CantLetraSize) \
    K(CantLetraX) \
    K(CantLetraRLimit) \
    K(CantLetraY) \
    K(CantLetraY2) \
    VELKARO_S(K, SubTotal) \
    VELKARO_S(K, IVA) \
    VELKARO_S(K, Total) \
    VELKARO_S(K, RetIVA) \
    VELKARO_S(K, RetISR) \
    VELKARO_S(K, Desc) \
    VELKARO_S(K, Año) \
    VELKARO_S(K, EmiCURP) \
    VELKARO_S(K, CURP) \
    VELKARO_S(K, EMail) \
    VELKARO_S(K, ClntID) \
    VELKARO_S(K, User) \
    VELKARO_S(K, Cond) \
    VELKARO_S(K, Add1) \
    VELKARO_S(K, Add2) \
    VELKARO_S(K, Add3) \
    VELKARO_S(K, SubTotal2) \
    VELKARO_S(K, Total2) \
    VELKARO_S(K, CantLetra2) \
    VELKARO_S(K, Prop) \
    VELKARO_S(K, VT0) \
    VELKARO_S(K, VT0I) \
    VELKARO_S(K, VT) \
    VELKARO_S(K, VTI) \
    VELKARO_S(K, VTII) \
    VELKARO_S(K, TI) \
    K(BarCodeX) \
    K(BarCodeY) \
    K(BarCodeX2) \
    K(BarCodeY2) \
    K(Msf2ProdY) \
    K(Msf2ProdSPC) \
    K(MsgCount) \
    K(LineCount) \
    K(ShapeCount)
// clang-format on

// The keys held as 16-bit integers.
#define VELKARO_FORMATO_INT16_KEYS(K) K(FolioFiscalAlign) K(MaxProd)

// The layout: one member per key of the layout file, all zero at start-up. A load assigns
// the members its file names; the others keep their values. The key PrnBackImage is not
// held here: its text goes to the preview window (the background picture's name).
struct Formato {
#define VELKARO_SINGLE_MEMBER(name) float name = 0;
#define VELKARO_INT16_MEMBER(name) std::int16_t name = 0;
    VELKARO_FORMATO_SINGLE_KEYS(VELKARO_SINGLE_MEMBER)
    VELKARO_FORMATO_INT16_KEYS(VELKARO_INT16_MEMBER)
#undef VELKARO_SINGLE_MEMBER
#undef VELKARO_INT16_MEMBER
};

// What a key of the layout file holds.
enum class FormatoKeyType { Single, Int16, Text };

// One key of the layout file and the member it fills.
struct FormatoKeyInfo {
    QString name;
    FormatoKeyType type;
    float Formato::*single = nullptr;
    std::int16_t Formato::*integer = nullptr;
};

// The name of the key whose value is the background picture's file name.
inline const QString PrnBackImageKey = QStringLiteral("PrnBackImage");

// Every key of the layout file, PrnBackImage included.
std::span<const FormatoKeyInfo> FormatoKeys();

// The key of that exact name (letter case counts), or null.
const FormatoKeyInfo* FindFormatoKey(const QString& name);

} // namespace velkaro
