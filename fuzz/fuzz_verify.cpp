// The bytes as an invoice whose seal is checked: the libxml2 parse, both chains through the
// SAT's stylesheets, the certificate and seals through OpenSSL.
#include "fuzzsupport.h"
#include "verify/cadenaoriginal.h"
#include "verify/verificacion.h"

#include <cstddef>
#include <cstdint>

using namespace velkaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const verify::VerificacionSello v = verify::VerificarSello(bytes, {});
    (void)verify::TextoVerificacion(v);
    (void)verify::CadenaOriginalTimbre(bytes);
    return 0;
}
