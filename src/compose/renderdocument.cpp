/*
 * Draws any kind of invoice into a Rendering. It chooses the look by the issuer's RFC, draws a 3.2
 * Factura through its layout pass on one page followed by annex pages, and composes a Comprobante
 * or Retenciones on pages of their own. A composer failure becomes the error text instead of an
 * exception.
 */
#include "compose/renderdocument.h"

#include "cfdi/cfdireader.h"
#include "compose/composer.h"
#include "compose/estilo.h"
#include "compose/pageresources.h"
#include "page/pagesize.h"

#include <exception>

namespace velkaro {

QString MsgNoSePudoComponer(const QString& reason) {
    return QStringLiteral("No se pudo componer la página: %1").arg(reason);
}

namespace {

// The RFC of the invoice's issuer, which chooses its logo.
QString issuerRfc(const cfdi::Invoice& invoice) {
    // Each alternative of the invoice variant gives its issuer's RFC from its own field.
    return std::visit(cfdi::Overloaded{
                          [](const Factura& f) { return f.EmisorRfc; },
                          [](const cfdi::Comprobante& c) { return c.Emisor.Rfc; },
                          [](const cfdi::Retenciones& r) { return r.Emisor.RfcE; },
                      },
                      invoice);
}

} // namespace

Rendering RenderDocument(const cfdi::Invoice& invoice, const RenderOptions& options) {
    Rendering r;
    // Set before any page is added, so every page measures with the thread's kept fonts.
    if (options.resources)
        r.document.setFonts(options.resources->pageFonts());
    const Look look = options.looks ? options.looks->lookFor(issuerRfc(invoice), &r.lookWarnings)
                                    : Look::standard();
    r.warnings = r.lookWarnings;
    // Only a Comprobante can be composed by options.composer, which takes no look; Retenciones
    // always use ComposeRetenciones.
    const auto compose = cfdi::Overloaded{
        [&](const cfdi::Comprobante& c) {
            return options.composer ? options.composer(r.document, c, options.locale)
                                    : ComposeCfdi(r.document, c, options.locale, look);
        },
        [&](const cfdi::Retenciones& c) {
            return ComposeRetenciones(r.document, c, options.locale, look);
        },
    };
    std::visit(cfdi::Overloaded{
                   [&](const Factura& factura) {
                       LayoutState fresh;
                       // Without the window's state, a fresh layout is used that lives only for
                       // this call; MaxProd is read from it after the pass, so it is this load's
                       // value.
                       LayoutState& layout = options.layout ? *options.layout : fresh;
                       LayoutPass pass{factura, layout, options.programFolder, options.locale,
                                       options.resources};
                       PreviewDocument(
                           r.document.addPage(PageWidth * ZoomFactor, PageHeight * ZoomFactor),
                           pass);
                       r.layout = pass.read;
                       r.ExcedeMaxProd = pass.ExcedeMaxProd;
                       r.MaxProd = layout.formato.MaxProd;
                       if (r.ExcedeMaxProd)
                           r.overflow = OverflowMessage(factura.NumConceptos, r.MaxProd);
                       // The pass's warnings come before the look's.
                       r.warnings = pass.warnings + r.warnings;
                       // What the layout page has no place for follows on pages of their own.
                       try {
                           // Here only std::exception is caught, and the layout page stays in the
                           // document when the annexes fail.
                           r.stopped =
                               ComposeAnexos32(r.document, factura, options.locale, look).message();
                       } catch (const std::exception& e) {
                           r.error = MsgNoSePudoComponer(QString::fromLocal8Bit(e.what()));
                       }
                   },
                   [&](const auto& composed) {
                       // A fault of the composer is a message, never a blank or half page.
                       try {
                           r.stopped = compose(composed).message();
                       } catch (const std::exception& e) {
                           r.error = MsgNoSePudoComponer(QString::fromLocal8Bit(e.what()));
                       } catch (...) {
                           r.error = MsgNoSePudoComponer(QStringLiteral("error desconocido"));
                       }
                       // On any error the document is emptied and stopped cleared, so the caller
                       // sees only the error and never a partial document.
                       if (!r.error.isEmpty()) {
                           r.document.clear();
                           r.stopped.clear();
                       }
                   },
               },
               invoice);
    return r;
}

} // namespace velkaro
