#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

struct x509_st;

namespace velkaro::verify {

// What a certificate says of itself.
struct DatosCertificado {
    QString titular; // the holder's name (the subject's common name, else its organisation)
    QString rfc;     // the RFC of the subject's x500UniqueIdentifier, before " / "
    QString numero;  // the serial number: its bytes as ASCII digits, as the SAT numbers them
    QDateTime desde; // validity, in UTC
    QDateTime hasta;
};

// The digests a seal is made with.
enum class Digesto { Sha1, Sha256 };

// An X.509 certificate read with OpenSSL.
class Certificado {
public:
    // From the base64 text of its DER bytes, as the Certificado attribute holds it (white space
    // ignored); nothing, with error set, when it is not base64 or not a certificate.
    static std::optional<Certificado> desdeBase64(const QByteArray& base64, QString& error);
    // From a file holding it as DER (a SAT .cer) or PEM; nothing, with error set, otherwise.
    static std::optional<Certificado> desdeArchivo(const QString& path, QString& error);
    // From bytes holding it as DER or PEM (a file's, or an archive entry's).
    static std::optional<Certificado> desdeBytes(const QByteArray& bytes, QString& error);

    DatosCertificado datos() const;
    // True when the key is an RSA key.
    bool esRsa() const;
    // True when firma is a valid RSA signature of contenido, made with digesto, under this
    // certificate's public key.
    bool verifica(const QByteArray& firma, const QByteArray& contenido, Digesto digesto) const;
    // The OpenSSL certificate, for checking who issued it (verify/autoridades.cpp).
    x509_st* x509() const { return static_cast<x509_st*>(m_x509.get()); }

private:
    struct Liberar {
        void operator()(void* x509) const;
    };
    explicit Certificado(void* x509) : m_x509(x509) {}
    std::unique_ptr<void, Liberar> m_x509;
};

// The bytes a base64 text stands for (white space ignored), decoded by OpenSSL; nothing when
// the text is empty or not base64.
std::optional<QByteArray> DecodificarBase64(const QByteArray& texto);

} // namespace velkaro::verify
