#pragma once

#include "documento.h"
#include "factura.h"
#include "formato.h"
#include "hoja.h"
#include "messages.h"

#include <QLocale>
#include <QString>

namespace velkaro {

namespace cfdi {
struct Comprobante;
}

// The page at 100 %, in twips, and the scale the page is drawn at.
inline constexpr double PageWidth = 11827;
inline constexpr double PageHeight = 15456;
inline constexpr int ZoomFactor = 2;

// The zoom choice of the main window, as the render pass sets it.
class ZoomChoice {
public:
    virtual ~ZoomChoice() = default;
    // Selects the entry at index (3 is "100%").
    virtual void selectZoomEntry(int index) = 0;
};

// Everything the render pass reads and writes besides the page.
struct RenderContext {
    const Factura& factura;
    Formato& formato;
    QString& backImageTag; // the background picture's name, as the last layout gave it
    float& ClipWidth;
    bool& ZoomLock;
    bool& ExcedeMaxProd;
    Messages& messages;    // for the layout file's signature message
    QString programFolder; // where the layout file and the background picture are
    ZoomChoice* zoom = nullptr;
    QLocale locale = QLocale::c(); // number and currency forms
    // The open CFDI 3.3 or 4.0, composed in place of the factura; null for a 3.2 invoice.
    const cfdi::Comprobante* comprobante = nullptr;
};

// How a document drawn on its own ended (see RenderInvoicePage).
struct StandalonePage {
    bool ExcedeMaxProd = false; // the invoice has more lines than the layout's rows
    int MaxProd = 0;            // the layout's rows
};

// Draws the open document into doc, which is emptied first: a CFDI 3.3/4.0
// (context.comprobante) composed on as many pages as it needs, a 3.2 invoice as one page drawn
// by PreviewDocument. Either way the zoom choice goes back to 100 %.
void RenderDocument(Documento& doc, RenderContext& context);

// Draws the document once, outside any window: RenderDocument with state of its own (a fresh
// layout, no zoom choice) and the page locale's number forms. comprobante: the CFDI 3.3/4.0 to
// compose, or null to draw the 3.2 factura.
StandalonePage RenderInvoicePage(Documento& doc, const Factura& factura,
                                 const QString& programFolder, Messages& messages,
                                 const cfdi::Comprobante* comprobante = nullptr);

// Draws the printed representation of the invoice on hoja: reloads the layout file, paints
// the background picture over the page, then every field block in order. Every step is
// guarded: one that fails is skipped and the pass goes on; it reports nothing.
void PreviewDocument(Hoja& hoja, RenderContext& context);

} // namespace velkaro
