#include "composer.h"

#include "previewdocument.h"

namespace velkaro {

void ComponerCfdi(Documento& doc, const cfdi::Comprobante&, const QLocale&) {
    doc.clear();
    doc.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor); // sections to be written
}

} // namespace velkaro
