#pragma once

// The module that checks seals for the program without a window: OpenSSL, libxml2 and libxslt
// are loaded with it, the first time a seal is checked, so that an export that checks none
// starts without them.
#define VELKARO_SELLO_MODULE "velkaro-xml-sello.so"

namespace velkaro {

// An entry of the seal module, loaded once (see main.cpp); null, with why on the standard
// error, when it cannot be.
void* EntradaModuloSello(const char* entrada);

} // namespace velkaro
