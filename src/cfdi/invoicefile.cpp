/*
 * Loads an invoice from a file or from bytes and reports the result as an InvoiceRead. First a
 * size check runs, then a parse limited in nodes and bytes. Then the root element's namespace and
 * name pick the reader: ReadFactura for 3.2, ReadComprobante for 3.3/4.0, ReadRetenciones for
 * Retenciones. CFD 2 and any other root are refused with a message. The Spanish user messages are
 * built here. LoadFailureReason explains a failed load, from the file system first and from the
 * parser's error second.
 */
#include "cfdi/invoicefile.h"

#include "cfdi/cfdireader.h"
#include "cfdi/comprobantereader.h"
#include "cfdi/xmlnames.h"
#include "document/nativepath.h"
#include "document/xmldom.h"

#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkaro::cfdi {

namespace {

// The checks run in order. A Comprobante in the 3.x namespace is 3.3 only when Version is exactly
// "3.3"; any other value, or none, makes it 3.2. Then come 4.0, either Retenciones namespace and
// CFD 2. Only at the end comes a search for an element named literally cfdi:Comprobante anywhere
// in the document.
DocumentKind kindOf(const XmlDocument& doc) {
    const XmlNode& root = *doc.root();
    if (Is(root, ns::Cfdi3, u"Comprobante"))
        return Attr(root, u"Version") == u"3.3" ? DocumentKind::Cfdi33 : DocumentKind::Cfdi32;
    if (Is(root, ns::Cfdi4, u"Comprobante"))
        return DocumentKind::Cfdi40;
    if (Is(root, ns::Retenciones1, u"Retenciones") || Is(root, ns::Retenciones2, u"Retenciones"))
        return DocumentKind::Retenciones;
    if (Is(root, QStringLiteral("http://www.sat.gob.mx/cfd/2"), u"Comprobante"))
        return DocumentKind::Cfd2;
    // A document that holds a cfdi:Comprobante below another root is read as 3.2 always was.
    if (doc.firstElement(QStringLiteral("cfdi:Comprobante")))
        return DocumentKind::Cfdi32;
    return DocumentKind::Other;
}

QString versionOf(const XmlNode& root) {
    const QString v = Attr(root, u"Version");
    // Tries Version first, then the lower-case version.
    return v.isEmpty() ? Attr(root, u"version") : v;
}

} // namespace

// A negative bytes means the size is not known, because the parser stopped at its byte limit, so
// only the maximum is shown. Otherwise the size is rounded up to whole MB: 5 MB plus one byte
// shows as 6.
QString MsgDemasiadoGrande(qint64 bytes) {
    if (bytes < 0)
        return QStringLiteral("El archivo es demasiado grande para ser una factura: pasa del "
                              "máximo de %1 MB.")
            .arg(MaxInvoiceFileBytes / (1024 * 1024));
    return QStringLiteral("El archivo es demasiado grande para ser una factura: mide %1 MB y "
                          "el máximo es %2 MB.")
        .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(MaxInvoiceFileBytes / (1024 * 1024));
}

QString MsgImporteIlegible(const ImporteIlegible& importe) {
    // A value longer than 60 characters is cut to its first 60 and followed by its full length,
    // e.g. "… (200 caracteres)".
    constexpr qsizetype Shown = 60;
    const QString valor = importe.valor.size() > Shown
                              ? importe.valor.left(Shown) +
                                    QStringLiteral("… (%1 caracteres)").arg(importe.valor.size())
                              : importe.valor;
    return QStringLiteral("Aviso: el importe %1 de %2 no es un número que se pueda leer "
                          "(como máximo %3 cifras enteras y %4 decimales): «%5». El JSON lo "
                          "lleva como texto en ImportesIlegibles.")
        .arg(importe.atributo, importe.elemento)
        .arg(Decimal::MaxIntegerDigits)
        .arg(Decimal::MaxScale)
        .arg(valor);
}

QString MsgDemasiadosNodos() {
    return QStringLiteral("El archivo tiene demasiados elementos para ser una factura: "
                          "el máximo es %1.")
        .arg(MaxInvoiceNodes);
}

QString MsgCfd2(const QString& version) {
    // An empty version is shown as "2".
    return QStringLiteral("Este archivo es un CFD versión %1 (comprobante fiscal digital "
                          "anterior al CFDI, sin timbre fiscal), no una Factura Electrónica "
                          "timbrada.")
        .arg(version.isEmpty() ? QStringLiteral("2") : version);
}

QString MsgOtraRaiz(const QString& rootName, const QString& namespaceUri) {
    QString text = QStringLiteral("Este archivo no es una Factura Electrónica: es un documento "
                                  "XML cuyo elemento principal es «%1»")
                       .arg(rootName);
    // The namespace is shown only when the root has one.
    if (!namespaceUri.isEmpty())
        text += QStringLiteral(" (espacio de nombres %1)").arg(namespaceUri);
    return text + u'.';
}

QString MsgSinTimbre(const QString& version) {
    return QStringLiteral("Este CFDI %1 no está timbrado: le falta el Timbre Fiscal Digital, "
                          "así que no es una Factura Electrónica válida. Se muestra como "
                          "borrador, marcado «SIN TIMBRE FISCAL».")
        .arg(version);
}

namespace {

// Reads what doc holds once it is loaded: r.outcome becomes Read or one of the refusals.
void readLoaded(XmlDocument& doc, InvoiceRead& r, PanelTexts panel) {
    r.kind = kindOf(doc);
    // 3.2 goes through ReadFactura, which makes the panel texts itself. Any outcome other than
    // Read becomes NotStamped, and then r.invoice stays empty.
    if (r.kind == DocumentKind::Cfdi32) {
        Factura factura;
        ClearFactura(factura);
        ReadResult read = ReadFactura(doc, factura, panel == PanelTexts::Build);
        r.outcome =
            read.outcome == ReadOutcome::Read ? InvoiceOutcome::Read : InvoiceOutcome::NotStamped;
        if (r.outcome == InvoiceOutcome::NotStamped)
            r.message = MsgNoEsFactura;
        else
            r.invoice.emplace(std::move(factura));
        r.xmlText = std::move(read.xmlText);
        r.dataText = std::move(read.dataText);
        return;
    }
    // For the other kinds, the panel texts are the document's XML and its attribute list, made
    // only when they are asked for.
    if (panel == PanelTexts::Build) {
        r.xmlText = doc.xml();
        r.dataText = AttributeList(doc);
    }
    const XmlNode& root = *doc.root();
    switch (r.kind) {
    case DocumentKind::Cfdi33:
    case DocumentKind::Cfdi40: {
        // variant::emplace returns the stored value, so this reference points into r.invoice.
        const Comprobante& comprobante =
            std::get<Comprobante>(r.invoice.emplace(ReadComprobante(root)));
        const QString version =
            r.kind == DocumentKind::Cfdi33 ? QStringLiteral("3.3") : QStringLiteral("4.0");
        if (comprobante.timbre()) {
            r.outcome = InvoiceOutcome::Read;
        } else {
            r.outcome = InvoiceOutcome::Draft;
            r.message = MsgSinTimbre(version);
        }
        break;
    }
    case DocumentKind::Retenciones: {
        const Retenciones& retenciones =
            std::get<Retenciones>(r.invoice.emplace(ReadRetenciones(root)));
        if (retenciones.timbre()) {
            r.outcome = InvoiceOutcome::Read;
        } else {
            r.outcome = InvoiceOutcome::Draft;
            r.message = MsgSinTimbre(QStringLiteral("de Retenciones ") + retenciones.Version);
        }
        break;
    }
    case DocumentKind::Cfd2:
        r.outcome = InvoiceOutcome::NotInvoice;
        r.message = MsgCfd2(versionOf(root));
        break;
    // Reached by Other. Cfdi32 has already returned above.
    default:
        r.outcome = InvoiceOutcome::NotInvoice;
        r.message = MsgOtraRaiz(root.name, root.namespaceUri);
        break;
    }
}

// Loads with load (the file or the bytes), then reads.
template <class Load> InvoiceRead readWith(Load&& load, PanelTexts panel) {
    InvoiceRead r;
    XmlDocument doc;
    // The limits are set before loading, so the parser stops at them, and tooLarge and
    // tooManyBytes then tell which limit it hit.
    doc.setMaxNodes(MaxInvoiceNodes);
    doc.setMaxBytes(MaxInvoiceFileBytes);
    if (!load(doc)) {
        const bool tooLarge = doc.tooLarge() || doc.tooManyBytes();
        r.outcome = tooLarge ? InvoiceOutcome::TooLarge : InvoiceOutcome::LoadFailed;
        // The byte limit is checked first. The real size is not known there, so -1 is passed.
        r.message = doc.tooManyBytes() ? MsgDemasiadoGrande(-1)
                    : doc.tooLarge()   ? MsgDemasiadosNodos()
                                       : MsgErrorLeyendo;
        r.parserError = doc.errorText();
        return r;
    }
    readLoaded(doc, r, panel);
    return r;
}

} // namespace

// stat follows links. When it fails, lstat tells a link to a missing file from a path that does
// not exist at all.
QString UnreadableReason(const QString& path) {
    // Asked of the name's bytes, which need not be UTF-8.
    const QByteArray name = EncodePath(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        struct stat link {};
        return !path.isEmpty() && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)
                   ? QStringLiteral("es un enlace a un archivo que no existe")
                   : QStringLiteral("no existe");
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("es una carpeta");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("no es un archivo normal");
    if (::access(name.constData(), R_OK) != 0)
        return QStringLiteral("no se puede leer: permiso denegado");
    // A system file (/proc) tells a size of 0 and still has content: only a file with nothing
    // to read is empty.
    if (st.st_size == 0) {
        // Only a regular file gets here. If it cannot be opened it is not called empty, and the
        // parser's reason is used instead.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        char byte = 0;
        const bool empty = fd >= 0 && ::read(fd, &byte, 1) <= 0;
        if (fd >= 0)
            ::close(fd);
        if (empty)
            return QStringLiteral("está vacío");
    }
    // An empty result means no file-system reason was found.
    return {};
}

QString ParserReason(const QString& parserError) {
    return XmlErrorReason(parserError);
}

QString LoadFailureReason(const QString& path, const QString& parserError) {
    const QString reason = UnreadableReason(path);
    return reason.isEmpty() ? ParserReason(parserError) : reason;
}

// stat runs before any reading, so an oversize file is refused without being loaded, with its size
// in MB. When stat fails or the path is not a regular file, this check is skipped and the load
// reports the failure.
InvoiceRead ReadInvoiceFile(const QString& path, PanelTexts panel, QByteArray* bytes) {
    struct stat st {};
    if (::stat(EncodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > MaxInvoiceFileBytes) {
        InvoiceRead r;
        r.outcome = InvoiceOutcome::TooLarge;
        r.message = MsgDemasiadoGrande(st.st_size);
        return r;
    }
    return readWith([&](XmlDocument& doc) { return doc.load(path, bytes); }, panel);
}

InvoiceRead ReadInvoiceBytes(const QByteArray& bytes, PanelTexts panel) {
    // The same size check for bytes already in memory.
    if (bytes.size() > MaxInvoiceFileBytes) {
        InvoiceRead r;
        r.outcome = InvoiceOutcome::TooLarge;
        r.message = MsgDemasiadoGrande(bytes.size());
        return r;
    }
    return readWith([&](XmlDocument& doc) { return doc.loadBytes(bytes); }, panel);
}

} // namespace velkaro::cfdi
