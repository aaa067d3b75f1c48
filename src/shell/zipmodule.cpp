// The .zip module (see modulos.h): .zip archives read and .xlsx workbooks written, for the
// program without a window.
#include "batch/inputsources.h"
#include "batch/libro.h"

extern "C" __attribute__((visibility("default"))) void
VelkaroAbrirZip(const QString* path, std::unique_ptr<velkaro::batch::InputSource>* out) {
    *out = velkaro::batch::OpenZipArchive(*path);
}

extern "C" __attribute__((visibility("default"))) bool
VelkaroFormarLibroXlsx(const std::vector<velkaro::batch::HojaLibro>* hojas, const QByteArray* path,
                       QString* error) {
    return velkaro::batch::FormarLibroXlsx(*hojas, *path, *error);
}
