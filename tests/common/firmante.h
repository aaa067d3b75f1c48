#pragma once

// Certificates and seals made on the spot, for the tests and benchmarks of verification: an
// RSA key, X.509 certificates of the SAT's shape under it (the serial number's bytes are the
// ASCII digits of the certificate's number, the RFC is in x500UniqueIdentifier), and invoices
// sealed and stamped with them.
#include "verify/cadenaoriginal.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace velkaro::test {

struct LiberarLlave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberarX509 {
    void operator()(X509* x) const { X509_free(x); }
};
using Llave = std::shared_ptr<EVP_PKEY>;

// A new 2048-bit RSA key, like a SAT certificate's.
inline Llave NuevaLlave() {
    EVP_PKEY* k = EVP_RSA_gen(2048);
    if (!k)
        throw std::runtime_error("no RSA key");
    return Llave(k, LiberarLlave{});
}

// A certificate under a key, with what the checks read from it. It says it was issued by "AC
// DE PRUEBA" and signs itself, unless emitir() gives it an authority; an authority (esAutoridad)
// is a root that signs itself.
class Credencial {
public:
    Credencial(Llave llave, const QString& rfc, const QByteArray& numero, const QDateTime& desde,
               const QDateTime& hasta, const QString& titular = QStringLiteral("EMPRESA DE PRUEBA"),
               bool esAutoridad = false)
        : m_llave(std::move(llave)), m_x509(X509_new()) {
        X509* x = m_x509.get();
        X509_set_version(x, 2);
        BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(numero.constData()),
                               int(numero.size()), nullptr);
        BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
        BN_free(bn);
        ASN1_TIME_set(X509_getm_notBefore(x), desde.toSecsSinceEpoch());
        ASN1_TIME_set(X509_getm_notAfter(x), hasta.toSecsSinceEpoch());
        X509_NAME* sujeto = X509_get_subject_name(x);
        const auto add = [sujeto](int nid, const QString& value) {
            const QByteArray utf8 = value.toUtf8();
            X509_NAME_add_entry_by_NID(sujeto, nid, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(utf8.constData()),
                                       int(utf8.size()), -1, 0);
        };
        add(NID_commonName, titular);
        add(NID_organizationName, titular);
        if (!rfc.isEmpty())
            add(NID_x500UniqueIdentifier, rfc + QStringLiteral(" / XAXX010101000"));
        if (esAutoridad) {
            X509_set_issuer_name(x, sujeto);
            X509_EXTENSION* ext =
                X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        } else {
            X509_NAME* emisor = X509_get_issuer_name(x);
            X509_NAME_add_entry_by_NID(emisor, NID_commonName, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>("AC DE PRUEBA"), -1,
                                       -1, 0);
        }
        X509_set_pubkey(x, m_llave.get());
        X509_sign(x, m_llave.get(), EVP_sha256());
    }

    // Issued by the authority ac: its name as the issuer, signed with its key.
    Credencial& emitir(const Credencial& ac) { return firmarComo(ac.der(), ac.m_llave); }
    // Names as its issuer the subject of the certificate der (DER), and is signed with llave:
    // another key than that certificate's makes a forgery.
    Credencial& firmarComo(const QByteArray& der, const Llave& llave) {
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        X509* ac = d2i_X509(nullptr, &p, long(der.size()));
        if (!ac)
            throw std::runtime_error("not a certificate");
        X509_set_issuer_name(m_x509.get(), X509_get_subject_name(ac));
        X509_free(ac);
        X509_sign(m_x509.get(), llave.get(), EVP_sha256());
        return *this;
    }

    QByteArray der() const {
        unsigned char* out = nullptr;
        const int n = i2d_X509(m_x509.get(), &out);
        QByteArray bytes(reinterpret_cast<const char*>(out), n);
        OPENSSL_free(out);
        return bytes;
    }
    QByteArray base64() const { return der().toBase64(); }
    QByteArray pem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, m_x509.get());
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        QByteArray bytes(data, int(n));
        BIO_free(bio);
        return bytes;
    }

    // The base64 RSA signature of data with this certificate's key.
    QByteArray firmar(const QByteArray& data, const EVP_MD* md = EVP_sha256()) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t n = 0;
        EVP_DigestSignInit(ctx, nullptr, md, nullptr, m_llave.get());
        EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(data.constData()),
                       std::size_t(data.size()));
        QByteArray sig(qsizetype(n), '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       std::size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        sig.truncate(qsizetype(n));
        return sig.toBase64();
    }

    bool guardar(const QString& path, bool comoPem = false) const {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(comoPem ? pem() : der()) > 0;
    }

private:
    Llave m_llave;
    std::unique_ptr<X509, LiberarX509> m_x509;
};

inline QDateTime Utc(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// What a made-up CFDI 4.0 holds.
struct Factura40 {
    QString rfc = QStringLiteral("EKU9003173C9");
    QString noCertificado = QStringLiteral("30001000000500003416");
    QString fecha = QStringLiteral("2024-05-01T09:00:00");
    int conceptos = 2;
    QString noCertificadoSat = QStringLiteral("00001000000500000001");
};

// The invoice f as text, with @CERTIFICADO@, @SELLO@ (the seal and the stamp's SelloCFD) and
// @SELLOSAT@ left to fill.
inline QByteArray Plantilla40(const Factura40& f) {
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                   "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" "
                   "Serie=\"A\" Folio=\"1001\" Fecha=\"" +
                   f.fecha.toUtf8() + "\" Sello=\"@SELLO@\" FormaPago=\"03\" NoCertificado=\"" +
                   f.noCertificado.toUtf8() + "\" Certificado=\"@CERTIFICADO@\" SubTotal=\"" +
                   QByteArray::number(f.conceptos * 100) + ".00\" Moneda=\"MXN\" Total=\"" +
                   QByteArray::number(f.conceptos * 116) +
                   ".00\" TipoDeComprobante=\"I\" Exportacion=\"01\" MetodoPago=\"PUE\" "
                   "LugarExpedicion=\"50000\">\n"
                   "  <cfdi:Emisor Rfc=\"" +
                   f.rfc.toUtf8() +
                   "\" Nombre=\"ESCUELA KEMPER URGATE\" RegimenFiscal=\"601\"/>\n"
                   "  <cfdi:Receptor Rfc=\"MCI7306249Y1\" Nombre=\"MUNICIPIO  DE\tPRUEBA\" "
                   "DomicilioFiscalReceptor=\"54700\" RegimenFiscalReceptor=\"603\" "
                   "UsoCFDI=\"G03\"/>\n  <cfdi:Conceptos>\n";
    for (int i = 0; i < f.conceptos; ++i)
        x += "    <cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"P-" +
             QByteArray::number(i) +
             "\" Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Artículo "
             "número " +
             QByteArray::number(i) +
             " &amp; más\" ValorUnitario=\"100.00\" Importe=\"100.00\" ObjetoImp=\"02\">"
             "<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"100.00\" Impuesto=\"002\" "
             "TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"16.00\"/></cfdi:Traslados>"
             "</cfdi:Impuestos></cfdi:Concepto>\n";
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos TotalImpuestosTrasladados=\"" +
         QByteArray::number(f.conceptos * 16) + ".00\"><cfdi:Traslados><cfdi:Traslado Base=\"" +
         QByteArray::number(f.conceptos * 100) +
         ".00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"" +
         QByteArray::number(f.conceptos * 16) +
         ".00\"/></cfdi:Traslados></cfdi:Impuestos>\n"
         "  <cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" "
         "UUID=\"6F35D3B5-3651-5370-BC2C-14CDBE384CD7\" FechaTimbrado=\"2024-05-01T09:01:00\" "
         "RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"@SELLO@\" NoCertificadoSAT=\"" +
         f.noCertificadoSat.toUtf8() +
         "\" SelloSAT=\"@SELLOSAT@\"/></cfdi:Complemento>\n</cfdi:Comprobante>\n";
    return x;
}

// Seals xml (a template as above) with the issuer's credential and, when sat is given,
// stamps it with the SAT's; without it the stamp's seal is left as "@SELLOSAT@" replaced by a
// seal of nothing.
inline QByteArray Sellar(QByteArray xml, const Credencial& emisor,
                         const Credencial* sat = nullptr) {
    xml.replace("@CERTIFICADO@", emisor.base64());
    const auto cadena = verify::CadenaOriginal(xml);
    if (!cadena.texto)
        throw std::runtime_error(cadena.error.toStdString());
    xml.replace("@SELLO@", emisor.firmar(*cadena.texto));
    QByteArray selloSat = QByteArray(344, 'A');
    if (sat) {
        const auto timbre = verify::CadenaOriginalTimbre(xml);
        if (!timbre.texto)
            throw std::runtime_error(timbre.error.toStdString());
        selloSat = sat->firmar(*timbre.texto);
    }
    xml.replace("@SELLOSAT@", selloSat);
    return xml;
}

} // namespace velkaro::test
