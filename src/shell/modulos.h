#pragma once

// Modules the program without a window loads the first time it needs them, so that a run that
// needs none (an export of one invoice) starts without their libraries:
// the seal checks, with OpenSSL, libxml2 and libxslt;
#define VELKARO_SELLO_MODULE "velkaro-xml-sello.so"
// the reading of .zip archives and the writing of .xlsx workbooks, with libzip and
// libxlsxwriter (and the OpenSSL they bring).
#define VELKARO_ZIP_MODULE "velkaro-xml-zip.so"

namespace velkaro {

// An entry of one of the modules, each loaded once (see main.cpp); null, with why on the
// standard error, when it cannot be. para: what the module does, for that message.
void* EntradaModulo(const char* modulo, const char* entrada, const char* para);

} // namespace velkaro
