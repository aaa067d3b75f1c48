#pragma once

#include "comprobante.h"
#include "documento.h"

#include <QLocale>

namespace velkaro {

// Composes the printed representation of a CFDI 3.3 or 4.0 onto pages: the sections flow
// down the page and continue on the next one. Pages are Letter-sized like the 3.2 page and
// drawn at the same scale (PageWidth × PageHeight twips, times ZoomFactor), so the preview,
// printing and export treat both alike. doc is emptied first.
void ComponerCfdi(Documento& doc, const cfdi::Comprobante& comprobante, const QLocale& locale);

} // namespace velkaro
