#pragma once

#include "cfdi/factura.h"
#include "document/messages.h"
#include "format/formato.h"
#include "format/loadformato.h"
#include "page/documento.h"
#include "page/hoja.h"
#include "page/pagesize.h"

#include <QLocale>
#include <QString>

namespace velkaro {

namespace cfdi {
struct Comprobante;
}
class PageResources;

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
    // Where the layout file and the background picture are read once for many pages (see
    // PageResources); null reads them on every pass, as the window does.
    PageResources* cache = nullptr;
    // Set by the pass: why the document is not whole (a CFDI 3.3/4.0 past MaxDocumentPages,
    // see Composition::message), or empty when it is.
    QString stopped{};
};

// How a render pass read the layout file.
struct LayoutRead {
    bool used = false;    // false for a CFDI 3.3/4.0, whose pages do not use the file
    QString path;         // the file read
    FormatoResult result; // how its load ended

    // True when the page used a layout file that could not be read to its end.
    bool failed() const { return used && result.status != FormatoStatus::Loaded; }
    // The message that names the file and why it could not be read; empty unless failed.
    QString failureText() const { return failed() ? FormatoFailureText(path, result) : QString(); }
};

// How a document drawn on its own ended (see RenderInvoicePage).
struct StandalonePage {
    bool ExcedeMaxProd = false; // the invoice has more lines than the layout's rows
    int MaxProd = 0;            // the layout's rows
    LayoutRead layout;          // how the layout file was read
    // Why the document stops short of the invoice's end (RenderContext::stopped), or empty.
    QString stopped{};
};

// Draws the open document into doc, which is emptied first: a CFDI 3.3/4.0
// (context.comprobante) composed on as many pages as it needs, a 3.2 invoice as one page drawn
// by PreviewDocument. Either way the zoom choice goes back to 100 %. Returns how the layout
// file was read (not used at all for a 3.3/4.0); context.stopped tells a document cut short.
LayoutRead RenderDocument(Documento& doc, RenderContext& context);

// Draws the document once, outside any window: RenderDocument with state of its own (a fresh
// layout, no zoom choice) and the page locale's number forms. comprobante: the CFDI 3.3/4.0 to
// compose, or null to draw the 3.2 factura. cache: where the layout file and the background
// picture of one thread's many exports are kept (the page is the same with or without it).
StandalonePage RenderInvoicePage(Documento& doc, const Factura& factura,
                                 const QString& programFolder, Messages& messages,
                                 const cfdi::Comprobante* comprobante = nullptr,
                                 PageResources* cache = nullptr);

// Draws the printed representation of the invoice on hoja: reloads the layout file, paints
// the background picture over the page, then every field block in order. Every step is
// guarded: one that fails is skipped and the pass goes on; it shows no message of its own and
// returns how the layout file was read (a file that stopped its load leaves the values of the
// lines read before, or of the last load, and the page is drawn with them).
LayoutRead PreviewDocument(Hoja& hoja, RenderContext& context);

} // namespace velkaro
