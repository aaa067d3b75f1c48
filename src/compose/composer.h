#pragma once

#include "cfdi/comprobante.h"
#include "cfdi/factura.h"
#include "cfdi/retenciones.h"
#include "compose/estilo.h"
#include "page/documento.h"

#include <QLocale>
#include <QString>

namespace velkaro {

// The most pages one document is composed on. A real invoice needs far fewer (20 000 concepts
// with their taxes take under 700); past it composing stops and the pages so far are the
// document.
inline constexpr int MaxDocumentPages = 2000;

// How a composition ended.
struct Composition {
    bool stopped = false; // MaxDocumentPages were filled and the rest was left out

    // "El documento pasaría de 2000 páginas; se detuvo la composición." when stopped, else "".
    QString message() const;
};

// Composes the printed representation of a CFDI 3.3 or 4.0 onto pages: the sections flow
// down the page and continue on the next one. Pages are drawn at the scale of the 3.2 page
// (twips times ZoomFactor); on Letter they are its size (PageWidth × PageHeight twips), on A4
// the A4 page of Paper, so the preview, printing and export treat both alike. look: the
// paper, colours, logo, background and note (Look::standard(): Letter, the blue, none). doc is
// emptied first. A document that would pass MaxDocumentPages keeps its first MaxDocumentPages, the
// last one saying so under its legend. A comprobante without its stamp (a draft) has no stamp block
// and no code, and every page carries MarcaSinTimbre in a band at its top and a light diagonal
// watermark.
Composition ComposeCfdi(Documento& doc, const cfdi::Comprobante& comprobante,
                        const QLocale& locale);
Composition ComposeCfdi(Documento& doc, const cfdi::Comprobante& comprobante, const QLocale& locale,
                        const Look& look);

// The same for a CFDI de Retenciones e información de pagos (1.0 or 2.0).
Composition ComposeRetenciones(Documento& doc, const cfdi::Retenciones& retenciones,
                               const QLocale& locale, const Look& look = Look::standard());

// The pages after a CFDI 3.2's layout page (the first page of doc, left as it is) for what
// that page has no place for: the complements other than the stamp and the addenda, each
// listed as written. Nothing when the invoice has neither.
Composition ComposeAnexos32(Documento& doc, const Factura& factura, const QLocale& locale,
                            const Look& look = Look::standard());

// The band on every page of a draft.
inline const QString MarcaSinTimbre =
    QStringLiteral("SIN TIMBRE FISCAL — este documento no es un CFDI válido");

} // namespace velkaro
