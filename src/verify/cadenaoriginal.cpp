/*
 * Builds the SAT original chains of a comprobante and of its fiscal stamp from a parsed
 * DocumentoXml. VersionDe reads the root's namespace and version attribute to pick the SAT
 * stylesheet, and CadenaOriginal applies that stylesheet to the whole document.
 * CadenaOriginalTimbre finds the TimbreFiscalDigital with TimbreDe, copies it into a document of
 * its own, and applies the stamp's stylesheet for its version. The byte overloads parse the bytes
 * first and then follow the same path.
 */
#include "verify/cadenaoriginal.h"

#include "verify/documentoxml.h"
#include "verify/satstylesheets.h"

#include <libxml/tree.h>

namespace velkaro::verify {

namespace {

// Keeps the error only when there is no text, so a Cadena that has text always has an empty error.
Cadena desde(std::optional<QByteArray> texto, const QString& error) {
    Cadena c;
    c.texto = std::move(texto);
    if (!c.texto)
        c.error = error;
    return c;
}

Cadena fallo(const QString& error) {
    return desde(std::nullopt, error);
}

} // namespace

VersionCfdi VersionDe(const DocumentoXml& doc) {
    const _xmlNode* raiz = doc.raiz();
    // 3.3 is recognised by a capitalised Version attribute and 3.2 by a lowercase version
    // attribute. A cfd/3 root with Version="3.2" and no lowercase attribute therefore falls
    // through to Ninguna.
    if (EsElemento(raiz, ns::Cfdi3, "Comprobante")) {
        if (AttributeText(raiz, "Version") == u"3.3")
            return VersionCfdi::V33;
        if (AttributeText(raiz, "version") == u"3.2")
            return VersionCfdi::V32;
    }
    if (EsElemento(raiz, ns::Cfdi4, "Comprobante") && AttributeText(raiz, "Version") == u"4.0")
        return VersionCfdi::V40;
    if (EsElemento(raiz, ns::Retenciones1, "Retenciones") &&
        AttributeText(raiz, "Version") == u"1.0")
        return VersionCfdi::Ret10;
    if (EsElemento(raiz, ns::Retenciones2, "Retenciones") &&
        AttributeText(raiz, "Version") == u"2.0")
        return VersionCfdi::Ret20;
    // Any other root, or a known root with another version value, gives Ninguna, which
    // CadenaOriginal refuses.
    return VersionCfdi::Ninguna;
}

QString TextoVersion(VersionCfdi version) {
    switch (version) {
    case VersionCfdi::V32:
        return QStringLiteral("3.2");
    case VersionCfdi::V33:
        return QStringLiteral("3.3");
    case VersionCfdi::V40:
        return QStringLiteral("4.0");
    case VersionCfdi::Ret10:
        return QStringLiteral("Retenciones 1.0");
    case VersionCfdi::Ret20:
        return QStringLiteral("Retenciones 2.0");
    case VersionCfdi::Ninguna:
        break;
    }
    return {};
}

const _xmlNode* TimbreDe(const DocumentoXml& doc) {
    const _xmlNode* raiz = doc.raiz();
    // Looks for the Complemento in the root's own namespace when the root is 4.0 or a Retenciones.
    // Otherwise it uses cfd/3, which serves both 3.2 and 3.3.
    const char* uri = EsElemento(raiz, ns::Cfdi4, "Comprobante")          ? ns::Cfdi4
                      : EsElemento(raiz, ns::Retenciones1, "Retenciones") ? ns::Retenciones1
                      : EsElemento(raiz, ns::Retenciones2, "Retenciones") ? ns::Retenciones2
                                                                          : ns::Cfdi3;
    // 3.3 allows one Complemento and 4.0 one, but the stamp is looked for in each.
    for (const _xmlNode* c = ChildElement(raiz, uri, "Complemento"); c; c = c->next)
        if (EsElemento(c, uri, "Complemento"))
            if (const _xmlNode* t = ChildElement(c, ns::Timbre, "TimbreFiscalDigital"))
                return t;
    return nullptr;
}

Cadena CadenaOriginal(const DocumentoXml& doc) {
    // A document that failed to parse has no tree; its parse error is carried into the message.
    if (!doc.doc())
        return fallo(QStringLiteral("el archivo no se puede leer: %1").arg(doc.error()));
    SatStylesheet stylesheet;
    // Each readable version maps to exactly one SAT stylesheet; Ninguna lands in default, and no
    // stylesheet runs.
    switch (VersionDe(doc)) {
    case VersionCfdi::V32:
        stylesheet = SatStylesheet::Cfdi32;
        break;
    case VersionCfdi::V33:
        stylesheet = SatStylesheet::Cfdi33;
        break;
    case VersionCfdi::V40:
        stylesheet = SatStylesheet::Cfdi40;
        break;
    case VersionCfdi::Ret10:
        stylesheet = SatStylesheet::Retenciones10;
        break;
    case VersionCfdi::Ret20:
        stylesheet = SatStylesheet::Retenciones20;
        break;
    default:
        return fallo(QStringLiteral("el archivo no es un CFDI 3.2, 3.3 ni 4.0 ni uno de "
                                    "Retenciones 1.0 o 2.0"));
    }
    QString error;
    // ApplyStylesheet sets error when it returns nothing, and desde keeps that error only in that
    // case.
    auto texto = ApplyStylesheet(stylesheet, doc.doc(), error);
    return desde(std::move(texto), error);
}

Cadena CadenaOriginalTimbre(const DocumentoXml& doc) {
    if (!doc.doc())
        return fallo(QStringLiteral("el archivo no se puede leer: %1").arg(doc.error()));
    const _xmlNode* timbre = TimbreDe(doc);
    if (!timbre)
        return fallo(QStringLiteral("el comprobante no tiene Timbre Fiscal Digital"));
    SatStylesheet stylesheet;
    // Stamp 1.1 spells its attribute Version and 1.0 spells it version, so each test uses its own
    // spelling. A stamp written with Version="1.0" is refused.
    if (AttributeText(timbre, "Version") == u"1.1")
        stylesheet = SatStylesheet::Timbre11;
    else if (AttributeText(timbre, "version") == u"1.0")
        stylesheet = SatStylesheet::Timbre10;
    else
        return fallo(QStringLiteral("el Timbre Fiscal Digital no es de la versión 1.0 ni 1.1"));
    // The stamp's stylesheet reads the stamp as the root of its own document.
    const DocumentoXml solo = DocumentoXml::copiaDe(timbre);
    // copiaDe leaves the document without a root when the new document or the copy could not be
    // made.
    if (!solo.raiz())
        return fallo(QStringLiteral("no hay memoria para formar la cadena del timbre"));
    QString error;
    auto texto = ApplyStylesheet(stylesheet, solo.doc(), error);
    return desde(std::move(texto), error);
}

Cadena CadenaOriginal(const QByteArray& xml) {
    return CadenaOriginal(DocumentoXml(xml));
}

Cadena CadenaOriginalTimbre(const QByteArray& xml) {
    return CadenaOriginalTimbre(DocumentoXml(xml));
}

} // namespace velkaro::verify
