#include "verify/satstylesheets.h"

#include <QFile>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <mutex>

namespace velkaro::verify {

namespace {

// The stylesheets are known to libxslt by addresses under this made-up root, so that their
// relative includes ("../../donat/donat11.xslt") resolve among themselves; the loader below
// serves these addresses, and only these, from the resources under :/sat-xslt/.
constexpr char RaizHojas[] = "/velkaro-sat-xslt/";
constexpr std::size_t HojaCount = 7;

const char* rutaDe(SatStylesheet stylesheet) {
    switch (stylesheet) {
    case SatStylesheet::Cfdi32:
        return "cfd/3/cadenaoriginal_3_2/cadenaoriginal_3_2.xslt";
    case SatStylesheet::Cfdi33:
        return "cfd/3/cadenaoriginal_3_3/cadenaoriginal_3_3.xslt";
    case SatStylesheet::Cfdi40:
        return "cfd/4/cadenaoriginal_4_0/cadenaoriginal_4_0.xslt";
    case SatStylesheet::Timbre10:
        return "cfd/TimbreFiscalDigital/cadenaoriginal_TFD_1_0.xslt";
    case SatStylesheet::Timbre11:
        return "cfd/TimbreFiscalDigital/cadenaoriginal_TFD_1_1.xslt";
    case SatStylesheet::Retenciones10:
        return "esquemas/retencionpago/1/retenciones.xslt";
    case SatStylesheet::Retenciones20:
        return "esquemas/retencionpago/2/retenciones.xslt";
    }
    return "";
}

// Messages of libxml2 and libxslt go nowhere: failures are read from the results instead.
void sinMensajes(void*, const char*, ...) {}

// Records the first message of a transformation.
void recogerError(void* destino, const char* formato, ...) {
    auto* texto = static_cast<QString*>(destino);
    if (!texto->isEmpty())
        return;
    char linea[512];
    va_list args;
    va_start(args, formato);
    std::vsnprintf(linea, sizeof linea, formato, args);
    va_end(args);
    *texto = QString::fromUtf8(linea).trimmed();
}

// Parses a built-in stylesheet known by uri, sharing dict (the including stylesheet's
// dictionary) as libxslt expects of its includes.
xmlDocPtr leerHoja(const xmlChar* uri, xmlDictPtr dict, int options) {
    const QByteArray direccion(reinterpret_cast<const char*>(uri));
    if (!direccion.startsWith(RaizHojas) || direccion.contains(".."))
        return nullptr;
    QFile file(QStringLiteral(":/sat-xslt/") +
               QString::fromUtf8(direccion.mid(qsizetype(std::strlen(RaizHojas)))));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    if (dict) {
        if (ctxt->dict)
            xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(
        ctxt, bytes.constData(), int(bytes.size()), direccion.constData(), nullptr,
        options | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeParserCtxt(ctxt);
    return doc;
}

xmlDocPtr cargador(const xmlChar* uri, xmlDictPtr dict, int options, void*, xsltLoadType tipo) {
    // A stylesheet's include; a document() call of a stylesheet reads nothing.
    if (tipo != XSLT_LOAD_STYLESHEET)
        return nullptr;
    return leerHoja(uri, dict, options);
}

// No external entity or DTD is read, for an invoice or a stylesheet.
xmlParserInputPtr sinEntidadesExternas(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

xsltStylesheetPtr compilar(SatStylesheet stylesheet) {
    const QByteArray direccion = QByteArray(RaizHojas) + rutaDe(stylesheet);
    xmlDocPtr doc = leerHoja(reinterpret_cast<const xmlChar*>(direccion.constData()), nullptr,
                             XSLT_PARSE_OPTIONS);
    if (!doc)
        return nullptr;
    xsltStylesheetPtr compilada = xsltParseStylesheetDoc(doc);
    if (!compilada) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    if (compilada->errors != 0) {
        xsltFreeStylesheet(compilada); // frees doc too
        return nullptr;
    }
    return compilada;
}

// The compiled stylesheets of the process, each made on its first use. Once made a stylesheet
// is only read, which libxslt allows from several threads at once.
class Registro {
public:
    Registro() {
        xmlInitParser();
        xsltInit();
        xmlSetExternalEntityLoader(sinEntidadesExternas);
        xsltSetLoaderFunc(cargador);
        xsltSetGenericErrorFunc(nullptr, sinMensajes);
        m_seguridad = xsltNewSecurityPrefs();
        for (xsltSecurityOption o :
             {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
              XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(m_seguridad, o, xsltSecurityForbid);
    }
    ~Registro() {
        for (Compilada& c : m_hojas)
            if (c.stylesheet)
                xsltFreeStylesheet(c.stylesheet);
        xsltFreeSecurityPrefs(m_seguridad);
    }
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

    xsltStylesheetPtr stylesheet(SatStylesheet h) {
        Compilada& c = m_hojas[static_cast<std::size_t>(h)];
        std::call_once(c.una, [&] { c.stylesheet = compilar(h); });
        return c.stylesheet;
    }
    xsltSecurityPrefsPtr seguridad() const { return m_seguridad; }

private:
    struct Compilada {
        std::once_flag una;
        xsltStylesheetPtr stylesheet = nullptr;
    };
    std::array<Compilada, HojaCount> m_hojas;
    xsltSecurityPrefsPtr m_seguridad = nullptr;
};

Registro& registro() {
    static Registro r;
    return r;
}

} // namespace

void PrepararLibxml() {
    registro();
    // libxml2 keeps these per thread: set for the thread that asks.
    xmlSetGenericErrorFunc(nullptr, sinMensajes);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

std::optional<QByteArray> ApplyStylesheet(SatStylesheet stylesheet, _xmlDoc* doc, QString& error) {
    PrepararLibxml();
    xsltStylesheetPtr compilada = registro().stylesheet(stylesheet);
    if (!compilada) {
        error = QStringLiteral("la hoja de transformación del SAT %1 no se pudo preparar")
                    .arg(QLatin1String(rutaDe(stylesheet)));
        return std::nullopt;
    }
    xsltTransformContextPtr ctxt = xsltNewTransformContext(compilada, doc);
    if (!ctxt) {
        error = QStringLiteral("no hay memoria para formar la cadena");
        return std::nullopt;
    }
    xsltSetCtxtSecurityPrefs(registro().seguridad(), ctxt);
    QString mensaje;
    xsltSetTransformErrorFunc(ctxt, &mensaje, recogerError);
    xmlDocPtr resultado = xsltApplyStylesheetUser(compilada, doc, nullptr, nullptr, nullptr, ctxt);
    std::optional<QByteArray> texto;
    if (resultado && ctxt->state == XSLT_STATE_OK) {
        xmlChar* salida = nullptr;
        int largo = 0;
        if (xsltSaveResultToString(&salida, &largo, resultado, compilada) == 0)
            texto = QByteArray(reinterpret_cast<const char*>(salida), largo);
        xmlFree(salida);
    }
    if (!texto)
        error = mensaje.isEmpty() ? QStringLiteral("la transformación falló") : mensaje;
    xmlFreeDoc(resultado);
    xsltFreeTransformContext(ctxt);
    return texto;
}

} // namespace velkaro::verify
