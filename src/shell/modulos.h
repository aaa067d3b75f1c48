#pragma once

#include <filesystem>
#include <vector>

// Modules loaded the first time they are needed, so that a run that needs none starts without
// their libraries. The program without a window loads the first two; the window loads the
// first two and the third:
// the seal checks, with OpenSSL, libxml2 and libxslt;
#define VELKARO_SELLO_MODULE "velkaro-xml-sello.so"
// the reading of .zip archives and the writing of .xlsx workbooks, with libzip and
// libxlsxwriter (and the OpenSSL they bring);
#define VELKARO_ZIP_MODULE "velkaro-xml-zip.so"
// printing, with Qt Print Support and CUPS (and the TLS, Kerberos and Avahi libraries CUPS
// brings).
#define VELKARO_IMPRESION_MODULE "velkaro-xml-impresion.so"

namespace velkaro {

// Where a module of the program may be: beside the program (the build tree, a copied folder),
// then in the installed library folder.
std::vector<std::filesystem::path> ModuleCandidates(const char* module);

// An entry of one of the modules, each loaded once; null, with why on the standard error, when
// it cannot be. para: what the module does, for that message.
void* EntradaModulo(const char* modulo, const char* entrada, const char* para);

} // namespace velkaro
