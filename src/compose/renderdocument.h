#pragma once

#include "cfdi/invoice.h"
#include "compose/composer.h"
#include "compose/layoutpass.h"
#include "compose/numberforms.h"
#include "page/documento.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace velkaro {

class LookSource;
class PageResources;

// What a document is drawn with besides its invoice.
struct RenderOptions {
    QString programFolder;         // where the layout file and the background picture are
    QLocale locale = PageLocale(); // number and currency forms
    // The layout as the last load left it, loaded into again (the window's, kept between
    // files); null starts from a fresh one.
    LayoutState* layout = nullptr;
    // What one thread keeps between the documents it draws; null reads the layout file and
    // the background picture every time. The document is the same either way.
    PageResources* resources = nullptr;
    // The user's look for the composed pages, made ready on this thread; null: the pages'
    // own look (Look::standard()). The 3.2 layout page keeps its look either way.
    LookSource* looks = nullptr;
    // What composes a CFDI 3.3/4.0 in place of ComposeCfdi with the look (a test's stand-in);
    // null: ComposeCfdi.
    Composition (*composer)(Documento&, const cfdi::Comprobante&, const QLocale&) = nullptr;
};

// A document drawn, and what drawing it found out.
struct Rendering {
    Documento document;
    LayoutRead layout;          // how the layout file was read (not used at all for a 3.3/4.0)
    bool ExcedeMaxProd = false; // the 3.2 invoice has more lines than the layout's rows
    int MaxProd = 0;            // the layout's rows
    // What the window and the command line tell of it (OverflowMessage), or empty.
    QString overflow;
    // Why the document stops short of the invoice's end (a CFDI 3.3/4.0 past
    // MaxDocumentPages, see Composition::message), or empty when it is whole.
    QString stopped;
    // "No se pudo componer la página: …" when composing failed: the document is then empty.
    QString error;
    QStringList warnings;     // what the page goes on without (the look's pictures included)
    QStringList lookWarnings; // of those, what the look went without
};

// Draws the invoice: a CFDI 3.3/4.0 composed on as many pages as it needs, a 3.2 invoice as
// one page drawn by its layout pass.
Rendering RenderDocument(const cfdi::Invoice& invoice, const RenderOptions& options);

// The message of a composer that failed, with its reason.
QString MsgNoSePudoComponer(const QString& reason);

} // namespace velkaro
