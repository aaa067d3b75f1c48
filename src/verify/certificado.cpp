/*
 * Wraps an OpenSSL X509 for the seal checks: it loads a certificate, reads its holder, RFC, serial
 * number and validity, and verifies RSA signatures under its key. Each loader caps the input at
 * MaxCertificadoBytes before parsing, and accepts DER only when the certificate fills the bytes
 * exactly. File and byte input fall back to PEM when DER fails. OpenSSL's error queue is cleared
 * after each read, so later calls start clean. A Certificado owns its X509 through a unique_ptr
 * whose deleter calls X509_free, so it can be moved but not copied.
 */
#include "verify/certificado.h"

#include <QFile>
#include <QTimeZone>
#include <climits>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace velkaro::verify {

namespace {

// A certificate is one or two kilobytes; anything much larger is not one, and its fields are
// not read.
constexpr qint64 MaxCertificadoBytes = 64 * 1024;
// A serial number has at most 20 bytes (the SAT's, 20 digits); one far longer is not shown,
// as writing it in decimal would take time that grows with the square of its length.
constexpr int MaxSerieBytes = 64;
// A name field has at most 64 characters; what a forged one holds past this is not kept.
constexpr qsizetype MaxCampo = 256;

// OpenSSL converts any ASN.1 string type to UTF-8 into a buffer it allocates. A negative length
// means the conversion failed and gives an empty text.
QString texto(const ASN1_STRING* s) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0)
        return {};
    QString t = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n);
    OPENSSL_free(utf8);
    return t;
}

// Reads only the first entry with nid, since the search starts after index -1. A missing field
// gives an empty text. A present one is cut to MaxCampo characters and then trimmed.
QString campo(X509_NAME* nombre, int nid) {
    const int i = X509_NAME_get_index_by_NID(nombre, nid, -1);
    if (i < 0)
        return {};
    return texto(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i))).left(MaxCampo).trimmed();
}

// struct tm counts years from 1900 and months from 0, hence the offsets; for example, tm_mon 11
// becomes month 12. A null or unreadable time gives an invalid QDateTime.
QDateTime fecha(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), QTimeZone::utc());
}

// The SAT writes a certificate's number as the ASCII digits of its serial's bytes; any other
// serial is given in decimal.
QString numeroSerie(const ASN1_INTEGER* serie) {
    if (!serie)
        return {};
    // The length is checked before any BIGNUM is made, so an oversized serial is only described by
    // its byte count.
    if (ASN1_STRING_length(serie) > MaxSerieBytes)
        return QStringLiteral("(un número de %1 bytes, más de los %2 de un número de serie)")
            .arg(ASN1_STRING_length(serie))
            .arg(MaxSerieBytes);
    BIGNUM* bn = ASN1_INTEGER_to_BN(serie, nullptr);
    if (!bn)
        return {};
    // The serial's big-endian magnitude bytes. The bytes '3','0' read as "30", while a byte such
    // as 0x0A sends the serial to decimal and gives "10".
    QByteArray bytes(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    // Serial zero has no bytes, so it is not taken as digits and goes to BN_bn2dec, which writes
    // "0".
    bool digitos = !bytes.isEmpty();
    for (char c : bytes)
        digitos = digitos && c >= '0' && c <= '9';
    QString numero;
    if (digitos) {
        numero = QString::fromLatin1(bytes);
    } else if (char* dec = BN_bn2dec(bn)) {
        numero = QString::fromLatin1(dec);
        OPENSSL_free(dec);
    }
    BN_free(bn);
    return numero;
}

// Parses one DER certificate; d2i_X509 advances p by exactly the bytes it consumed.
X509* leerDer(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    // Bytes left after the certificate make it something else.
    if (x && p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) {
        X509_free(x);
        x = nullptr;
    }
    return x;
}

// Takes the first PEM certificate block in the bytes; whatever follows that block is not read.
X509* leerPem(const QByteArray& pem) {
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return nullptr;
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return x;
}

} // namespace

// The unique_ptr's deleter, which frees the void* handle as an X509.
void Certificado::Liberar::operator()(void* x) const {
    X509_free(static_cast<X509*>(x));
}

std::optional<QByteArray> DecodificarBase64(const QByteArray& texto) {
    QByteArray limpio;
    limpio.reserve(texto.size());
    for (char c : texto) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // Only the base64 alphabet: OpenSSL's decoder would take a "-" as the end of the data.
        const bool alfabeto = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        if (!alfabeto)
            return std::nullopt;
        limpio += c;
    }
    // The cleaned text must be non-empty and made of whole four-character groups, padding
    // included. It must also be small enough for the int sizes passed to OpenSSL below.
    if (limpio.isEmpty() || limpio.size() % 4 != 0 || limpio.size() > INT_MAX / 2)
        return std::nullopt;
    // Allows three bytes per four characters plus slack: 8 characters reserve 10 bytes, and the
    // array is later truncated to the 6 or fewer actually decoded.
    QByteArray bytes(limpio.size() / 4 * 3 + 4, '\0');
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    if (!ctx)
        return std::nullopt;
    EVP_DecodeInit(ctx);
    int n = 0;
    int fin = 0;
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    // DecodeUpdate returns -1 on bad input and DecodeFinal returns 1 on success. Each reports its
    // own byte count, and the final part is written after the first.
    const bool ok =
        EVP_DecodeUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(limpio.constData()),
                         int(limpio.size())) >= 0 &&
        EVP_DecodeFinal(ctx, out + n, &fin) == 1;
    EVP_ENCODE_CTX_free(ctx);
    if (!ok) {
        // Failure leaves errors on OpenSSL's queue; they are cleared so later checks do not find
        // them.
        ERR_clear_error();
        return std::nullopt;
    }
    bytes.truncate(n + fin);
    return bytes;
}

std::optional<Certificado> Certificado::desdeBase64(const QByteArray& base64, QString& error) {
    const auto der = DecodificarBase64(base64);
    if (!der) {
        error = QStringLiteral("no es un texto base64");
        return std::nullopt;
    }
    // The size is judged on the decoded DER. For example, 70000 bytes are reported as 69 KB
    // against the limit of 64.
    if (der->size() > MaxCertificadoBytes) {
        error = QStringLiteral("mide %1 KB y un certificado no pasa de %2 KB")
                    .arg((der->size() + 1023) / 1024)
                    .arg(MaxCertificadoBytes / 1024);
        return std::nullopt;
    }
    X509* x = leerDer(*der);
    // Cleared on success and failure alike, so no error from this parse is left for the next
    // OpenSSL call.
    ERR_clear_error();
    if (!x) {
        error = QStringLiteral("no es un certificado X.509");
        return std::nullopt;
    }
    return Certificado(x);
}

std::optional<Certificado> Certificado::desdeArchivo(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    // A quick refusal based on the reported size; desdeBytes repeats the test on the bytes
    // actually read.
    if (file.size() > MaxCertificadoBytes) {
        error = QStringLiteral("es demasiado grande para ser un certificado");
        return std::nullopt;
    }
    // Read up to the limit whatever size the file tells.
    return desdeBytes(file.read(MaxCertificadoBytes + 1), error);
}

std::optional<Certificado> Certificado::desdeBytes(const QByteArray& bytes, QString& error) {
    if (bytes.size() > MaxCertificadoBytes) {
        error = QStringLiteral("es demasiado grande para ser un certificado");
        return std::nullopt;
    }
    // DER is tried first. Only when it fails, or leaves trailing bytes, are the same bytes read as
    // PEM.
    X509* x = leerDer(bytes);
    if (!x)
        x = leerPem(bytes);
    ERR_clear_error();
    if (!x) {
        error = QStringLiteral("no es un certificado X.509");
        return std::nullopt;
    }
    return Certificado(x);
}

DatosCertificado Certificado::datos() const {
    auto* x = static_cast<X509*>(m_x509.get());
    DatosCertificado d;
    X509_NAME* sujeto = X509_get_subject_name(x);
    d.titular = campo(sujeto, NID_commonName);
    if (d.titular.isEmpty())
        d.titular = campo(sujeto, NID_organizationName);
    // A company's certificate reads "RFC / RFC of its representative"; a person's, the RFC.
    d.rfc = campo(sujeto, NID_x500UniqueIdentifier).section(u'/', 0, 0).trimmed();
    // An unreadable serial or date leaves that field empty or invalid instead of failing the whole
    // read.
    d.numero = numeroSerie(X509_get0_serialNumber(x));
    d.desde = fecha(X509_get0_notBefore(x));
    d.hasta = fecha(X509_get0_notAfter(x));
    return d;
}

bool Certificado::esRsa() const {
    EVP_PKEY* llave = X509_get0_pubkey(static_cast<X509*>(m_x509.get()));
    // X509_get0_pubkey does not hand over ownership, so the key is not freed here. Any error from
    // decoding it is cleared.
    ERR_clear_error();
    return llave && EVP_PKEY_get_base_id(llave) == EVP_PKEY_RSA;
}

bool Certificado::verifica(const QByteArray& firma, const QByteArray& contenido,
                           Digesto digesto) const {
    EVP_PKEY* llave = X509_get0_pubkey(static_cast<X509*>(m_x509.get()));
    // A missing or non-RSA key fails before any digest context is made.
    if (!llave || EVP_PKEY_get_base_id(llave) != EVP_PKEY_RSA) {
        ERR_clear_error();
        return false;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return false;
    // Any Digesto other than Sha1 selects SHA-256.
    const EVP_MD* md = digesto == Digesto::Sha1 ? EVP_sha1() : EVP_sha256();
    // Both the init and the one-shot verify must return exactly 1. A wrong signature and an
    // internal error both give false.
    const bool valida =
        EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, llave) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(firma.constData()),
                         std::size_t(firma.size()),
                         reinterpret_cast<const unsigned char*>(contenido.constData()),
                         std::size_t(contenido.size())) == 1;
    EVP_MD_CTX_free(ctx);
    // The queue is cleared whether or not the signature matched.
    ERR_clear_error();
    return valida;
}

} // namespace velkaro::verify
