/*
 * Builds the texts derived from a stamped document: the stamp's original chain and the
 * verification-code texts for 3.2, for 3.3/4.0 and for Retenciones. Totals are formatted two ways:
 * QrTotal for 3.3/4.0 and Retenciones 2.0, and QrTotal10x6 for 3.2 and Retenciones 1.0. Every RFC
 * passes through the same escape of "&".
 */
#include "cfdi/timbre.h"

namespace velkaro::cfdi {

namespace {

const QString VerificacionUrl =
    QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx");

bool isXmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QString escapeRfc(const QString& rfc) {
    QString out = rfc;
    return out.replace(u'&', QLatin1String("&amp;"));
}

} // namespace

// Collapses each run of space, tab, CR or LF into one space and drops leading and trailing runs,
// so "  a \n b " gives "a b". A trailing run only sets pendingSpace, which nothing reads after the
// loop.
QString NormalizeSpace(const QString& value) {
    QString out;
    out.reserve(value.size());
    bool pendingSpace = false;
    for (QChar c : value) {
        if (isXmlSpace(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

QString CadenaOriginalTimbre(const TimbreFiscalDigital& t) {
    // Any version other than "1.1" gets the 1.0 chain, whose values are joined without normalizing
    // their spaces.
    if (t.Version != u"1.1")
        return QLatin1String("||1.0|") + t.UUID + u'|' + t.FechaTimbrado + u'|' + t.SelloCFD +
               u'|' + t.NoCertificadoSAT + QLatin1String("||");
    QString chain = QStringLiteral("||1.1");
    const auto add = [&chain](const QString& value) {
        chain += u'|';
        chain += NormalizeSpace(value);
    };
    add(t.UUID);
    add(t.FechaTimbrado);
    add(t.RfcProvCertif);
    // An empty or all-space Leyenda is left out entirely rather than written as an empty field.
    if (!NormalizeSpace(t.Leyenda).isEmpty())
        add(t.Leyenda);
    add(t.SelloCFD);
    add(t.NoCertificadoSAT);
    chain += QLatin1String("||");
    return chain;
}

QString QrTotal(const Decimal& total) {
    // Rounds to six places and appends ".0" when no decimal point remains, so a whole total always
    // shows one.
    QString text = total.rounded(6).toPlainString();
    if (!text.contains(u'.'))
        text += QLatin1String(".0");
    return text;
}

QString CodigoQrTexto(const Comprobante& c) {
    const TimbreFiscalDigital* t = c.timbre();
    const QString sello = c.Sello;
    return VerificacionUrl + QLatin1String("?id=") + (t ? t->UUID : QString()) +
           QLatin1String("&re=") + escapeRfc(c.Emisor.Rfc) + QLatin1String("&rr=") +
           escapeRfc(c.Receptor.Rfc) + QLatin1String("&tt=") +
           QrTotal(c.Total.value_or(Decimal())) + QLatin1String("&fe=") + sello.right(8);
}

QString QrTotal10x6(const Decimal& total) {
    // For example, 1234.5 becomes "0000001234.500000". Integer parts longer than ten digits are
    // kept whole, and a negative sign goes before the zero padding.
    const Decimal t = total.withScale(6);
    QString whole = QString::fromStdString(t.integerDigits());
    if (whole.size() < 10)
        whole = QString(10 - whole.size(), u'0') + whole;
    return QLatin1String(t.isNegative() ? "-" : "") + whole + u'.' +
           QString::fromStdString(t.fractionDigits());
}

QString QrRfc(const QString& rfc) {
    return escapeRfc(rfc);
}

QString CodigoQrTexto32(const QString& emisorRfc, const QString& receptorRfc, const Decimal& total,
                        const QString& uuid) {
    return QLatin1String("?re=") + escapeRfc(emisorRfc) + QLatin1String("&rr=") +
           escapeRfc(receptorRfc) + QLatin1String("&tt=") + QrTotal10x6(total) +
           QLatin1String("&id=") + uuid;
}

} // namespace velkaro::cfdi
