// The stamp block of the composed pages: the two-dimensional code, the folio fiscal, both
// certificate numbers, the dates, the stamp's chain and both seals in full.
#include "cfdi/timbre.h"
#include "compose/composersections.h"
#include "page/pagesize.h"
#include "page/qrcode.h"

namespace velkaro::composer {

namespace {

// The code's side: at least 2.75 cm (1559 twips).
constexpr double QrSide = 1700;

} // namespace

// With no stamp the page shows the issuer's seal in its place. With a stamp, the rows are handed
// to StampBlock in the order they appear beside the code. StampBlock skips any row whose value is
// empty, such as an absent Leyenda, so no caption is left without a value.
void Timbre(Flow& flow, const Comprobante& c) {
    const cfdi::TimbreFiscalDigital* t = c.timbre();
    if (!t) {
        IssuerSeal(flow, c.NoCertificado, c.Sello);
        return;
    }
    StampBlock(flow, *t, cfdi::CodigoQrTexto(c),
               {
                   {QStringLiteral("Folio fiscal (UUID):"), t->UUID},
                   {QStringLiteral("No. de certificado del emisor:"), c.NoCertificado},
                   {QStringLiteral("No. de certificado del SAT:"), t->NoCertificadoSAT},
                   {QStringLiteral("Fecha y hora de emisión:"), c.Fecha},
                   {QStringLiteral("Fecha y hora de certificación:"), t->FechaTimbrado},
                   {QStringLiteral("RFC del proveedor de certificación:"), t->RfcProvCertif},
                   {QStringLiteral("Leyenda:"), t->Leyenda},
               },
               c.Sello);
}

// The box is drawn when either value is present. With no certificate number, its only cell is left
// out, and the box keeps just its title above the seal.
void IssuerSeal(Flow& flow, const QString& noCertificado, const QString& sello) {
    if (noCertificado.isEmpty() && sello.isEmpty())
        return;
    ValuesBox(flow, QStringLiteral("SELLO DEL EMISOR"),
              {{QStringLiteral("No. de certificado del emisor"), noCertificado}}, 1, Qt::white);
    if (sello.isEmpty())
        return;
    // Room is reserved for the heading plus two lines of the seal, so the heading is never left
    // alone at the foot of a page.
    flow.ensure(flow.lineHeight(Heading) + flow.lineHeight(Tiny) * 2);
    flow.text(Left, flow.y(), QStringLiteral("Sello digital del emisor"), Heading);
    flow.advance(flow.lineHeight(Heading) + 10);
    flow.paragraph(Left, flow.right() - Left, sello, Tiny);
    flow.advance(80);
}

void StampBlock(Flow& flow, const cfdi::TimbreFiscalDigital& t, const QString& qrText,
                const std::vector<CaptionedValue>& rows, const QString& sello) {
    const double rowHeight = flow.lineHeight(Value) + 40;
    // The reserved height covers the band, its gap and the code. The captioned rows sit beside the
    // code and are not counted. This keeps the band and the code on one page.
    const double blockHeight = flow.lineHeight(Style{8, true}) + 160 + QrSide + 200;
    flow.ensure(blockHeight);
    flow.band(Left, flow.y(), flow.right() - Left, QStringLiteral("TIMBRE FISCAL DIGITAL"));
    flow.advance(flow.lineHeight(Style{8, true}) + 160);

    const double top = flow.y();
    // The code's square is given to DrawQrCode in page units, so the twip positions are scaled by
    // ZoomFactor.
    const QRectF box((Left)*ZoomFactor, top * ZoomFactor, QrSide * ZoomFactor, QrSide * ZoomFactor);
    DrawQrCode(flow.page(), qrText, box);

    const double x = Left + QrSide + 200;
    double y = top + 60;
    for (const CaptionedValue& r : rows) {
        if (r.second.isEmpty())
            continue;
        flow.captioned(x, y, r.first, r.second);
        y += rowHeight;
    }
    // The next block starts below whichever ends lower, the code or the last row drawn, with a
    // 120-twip gap.
    flow.setY(std::max(top + QrSide, y) + 120);

    const auto block = [&flow](const QString& title, const QString& text) {
        flow.ensure(flow.lineHeight(Heading) + flow.lineHeight(Tiny) * 2);
        flow.text(Left, flow.y(), title, Heading);
        flow.advance(flow.lineHeight(Heading) + 10);
        flow.paragraph(Left, flow.right() - Left, text, Tiny);
        flow.advance(80);
    };
    block(QStringLiteral("Cadena original del complemento de certificación digital del SAT"),
          cfdi::CadenaOriginalTimbre(t));
    // The stamp's SelloCFD is used when it carries one; otherwise the document's own seal is shown
    // under the same heading.
    block(QStringLiteral("Sello digital del CFDI"), t.SelloCFD.isEmpty() ? sello : t.SelloCFD);
    block(QStringLiteral("Sello digital del SAT"), t.SelloSAT);
}

} // namespace velkaro::composer
