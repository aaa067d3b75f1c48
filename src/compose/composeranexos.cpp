// The pages after a CFDI 3.2's layout page: what that page has no place for (a payroll, local
// taxes, any other complement, the addenda), listed as written under a header that says whose
// they are.
#include "compose/complementos.h"
#include "compose/composer.h"
#include "compose/composersections.h"

namespace velkaro {

Composition ComposeAnexos32(Documento& doc, const Factura& f, const QLocale& locale,
                            const Look& look) {
    Composition result;
    if (f.Complementos.empty() && f.Addenda.empty())
        return result;
    composer::Flow flow(doc, locale, composer::Flow::AfterPages{}, look);
    QStringList ids{QStringLiteral("RFC ") + f.EmisorRfc};
    if (!f.Serie.isEmpty())
        ids << QStringLiteral("Serie ") + f.Serie;
    if (!f.Folio.isEmpty())
        ids << QStringLiteral("Folio ") + f.Folio;
    if (!f.Uuid.isEmpty())
        ids << QStringLiteral("UUID ") + f.Uuid;
    try {
        composer::RunningHeader(flow, f.EmisorNombre, ids);
        flow.newPage();
        for (const cfdi::Nodo& n : f.Complementos)
            composer::Listado(flow, QStringLiteral("Complemento: "), n);
        for (const cfdi::Nodo& n : f.Addenda)
            composer::Listado(flow, QStringLiteral("Addenda: "), n);
    } catch (const composer::PageLimitReached&) {
        result.stopped = true;
    }
    flow.finish(QStringLiteral("Este documento es una representación impresa de un CFDI"),
                result.message());
    return result;
}

} // namespace velkaro
