#include "verify/autoridades.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <set>
#include <vector>
#include <zip.h>

namespace velkaro::verify {

namespace {

// A certificate is one or two kilobytes: larger entries of an archive are not read.
constexpr zip_uint64_t MaxEntradaBytes = 64 * 1024;
// The SAT's Cert_Prod.zip holds a few dozen files; past this an archive is not the SAT's.
constexpr zip_int64_t MaxEntradas = 4096;

bool esCertificado(const QString& nombre) {
    return nombre.endsWith(QLatin1String(".cer"), Qt::CaseInsensitive) ||
           nombre.endsWith(QLatin1String(".crt"), Qt::CaseInsensitive) ||
           nombre.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive);
}

QByteArray huella(X509* x) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(x, EVP_sha256(), md, &n) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(md), int(n));
}

QString campo(const X509_NAME* nombre, int nid) {
    const int i = X509_NAME_get_index_by_NID(nombre, nid, -1);
    if (i < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int n =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i)));
    if (n < 0)
        return {};
    QString t = QString::fromUtf8(reinterpret_cast<const char*>(utf8), n).left(256).trimmed();
    OPENSSL_free(utf8);
    return t;
}

// How an authority is named to the user: its common name, else its organisation.
QString nombreDe(const X509_NAME* nombre) {
    const QString cn = campo(nombre, NID_commonName);
    return cn.isEmpty() ? campo(nombre, NID_organizationName) : cn;
}

// Upper case without accents, so that "Administración" and "ADMINISTRACION" compare equal.
QString plano(const QString& texto) {
    QString t = texto.normalized(QString::NormalizationForm_D);
    t.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return t.toUpper().simplified();
}

// An issuer that calls itself the SAT: its authorities name the Servicio de Administración
// Tributaria as their organisation. Anyone may write that name, so it only decides between
// "an authority the program does not know" and "not the SAT": never that a certificate is
// valid.
bool pareceDelSat(const X509_NAME* emisor) {
    static const QString Sat = QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA");
    return plano(campo(emisor, NID_organizationName)).contains(Sat) ||
           plano(campo(emisor, NID_commonName)).contains(Sat);
}

std::optional<Certificado> leer(const QByteArray& bytes) {
    QString error;
    return Certificado::desdeBytes(bytes, error);
}

// The certificates built into the program (assets/sat-certs), read once. ejemplo/ holds the
// project's own test authority and the stamp certificate of the bundled sample
// (tools/ejemplo/sellar_ejemplo.cpp): it counts as a test authority, like the SAT's.
struct Integrados {
    std::vector<std::shared_ptr<const Certificado>> autoridades;
    std::vector<std::shared_ptr<const Certificado>> sellos;
    std::set<QByteArray> huellasPruebas; // SHA-256 of the test authorities

    Integrados() {
        const auto carpeta = [this](const QString& ruta, bool pruebas) {
            QDirIterator it(ruta, QDir::Files);
            while (it.hasNext()) {
                QFile f(it.next());
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                auto cert = leer(f.readAll());
                if (!cert)
                    continue;
                const bool autoridad = X509_check_ca(cert->x509()) > 0;
                if (autoridad && pruebas)
                    huellasPruebas.insert(huella(cert->x509()));
                // The OCSP responders of produccion/ are neither.
                if (autoridad || !ruta.endsWith(QLatin1String("produccion")))
                    (autoridad ? autoridades : sellos)
                        .push_back(std::make_shared<const Certificado>(std::move(*cert)));
            }
        };
        carpeta(QStringLiteral(":/sat-certs/produccion"), false);
        carpeta(QStringLiteral(":/sat-certs/pruebas"), true);
        carpeta(QStringLiteral(":/sat-certs/ejemplo"), true);
        carpeta(QStringLiteral(":/sat-certs/sellos-sat"), false);
        ERR_clear_error();
    }
};

const Integrados& integrados() {
    static const Integrados i;
    return i;
}

// What the folders hold, to know when they change: each certificate or archive file's name,
// size and time of change.
QByteArray firmaDe(const QStringList& carpetas) {
    QByteArray firma;
    for (const QString& carpeta : carpetas) {
        firma += carpeta.toUtf8() + '\n';
        const QFileInfoList archivos =
            QDir(carpeta).entryInfoList({QStringLiteral("*.cer"), QStringLiteral("*.crt"),
                                         QStringLiteral("*.pem"), QStringLiteral("*.zip")},
                                        QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& a : archivos)
            firma += a.fileName().toUtf8() + '\t' + QByteArray::number(a.size()) + '\t' +
                     QByteArray::number(a.lastModified().toMSecsSinceEpoch()) + '\n';
    }
    return firma;
}

// Every certificate inside a .zip archive (the SAT's Cert_Prod.zip), at any depth.
std::vector<QByteArray> entradasZip(const QString& ruta) {
    std::vector<QByteArray> salida;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY, &error);
    if (!z)
        return salida;
    const zip_int64_t n = std::min(zip_get_num_entries(z, 0), MaxEntradas);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || st.size > MaxEntradaBytes ||
            !esCertificado(QString::fromUtf8(st.name)))
            continue;
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            continue;
        QByteArray bytes(qsizetype(st.size), '\0');
        const zip_int64_t leidos = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        if (leidos == zip_int64_t(st.size))
            salida.push_back(std::move(bytes));
    }
    zip_discard(z);
    return salida;
}

// Authorities' time errors are real; the certificate's own validity on the invoice's date is
// the Vigencia check's, told there.
int alVerificar(int ok, X509_STORE_CTX* ctx) {
    if (ok)
        return 1;
    const int error = X509_STORE_CTX_get_error(ctx);
    if (X509_STORE_CTX_get_error_depth(ctx) == 0 &&
        (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID))
        return 1;
    return 0;
}

QString fechaMexico(const QDateTime& momento) {
    return momento.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

CertificadosSat::CertificadosSat() : m_almacen(X509_STORE_new()) {
    const Integrados& i = integrados();
    for (const auto& c : i.autoridades)
        X509_STORE_add_cert(static_cast<X509_STORE*>(m_almacen), c->x509());
    for (const auto& c : i.sellos)
        m_sellos.emplace(c->datos().numero, c);
    ERR_clear_error();
}

CertificadosSat::~CertificadosSat() {
    X509_STORE_free(static_cast<X509_STORE*>(m_almacen));
}

// An authority joins the trusted ones; any other certificate is a stamp certificate, found by
// its number. What the user adds is trusted as the SAT's: the folder is the user's own.
void CertificadosSat::agregar(Certificado cert, bool propio) {
    if (X509_check_ca(cert.x509()) > 0) {
        X509_STORE_add_cert(static_cast<X509_STORE*>(m_almacen), cert.x509());
        m_autoridadesAgregadas += propio;
    } else {
        const QString numero = cert.datos().numero;
        m_sellosAgregados += propio;
        m_sellos.insert_or_assign(numero, std::make_shared<const Certificado>(std::move(cert)));
    }
    ERR_clear_error();
}

const Certificado* CertificadosSat::sello(const QString& numero) const {
    const auto it = m_sellos.find(numero);
    return it == m_sellos.end() ? nullptr : it->second.get();
}

Emision CertificadosSat::emision(const Certificado& cert, const QDateTime& momento) const {
    X509* x = cert.x509();
    const QString emisor = nombreDe(X509_get_issuer_name(x));
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    if (!ctx || X509_STORE_CTX_init(ctx, static_cast<X509_STORE*>(m_almacen), x, nullptr) != 1) {
        X509_STORE_CTX_free(ctx);
        ERR_clear_error();
        return {Resultado::NoVerificable,
                QStringLiteral("No se pudo comprobar quién emitió el certificado.")};
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    // Every known authority is a trust anchor: an AC of the SAT added without its root still
    // counts. The old authorities signed with SHA-1: no security level is asked of them.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
    X509_VERIFY_PARAM_set_auth_level(param, 0);
    // A date outside the certificate's own validity is the Vigencia check's failure: who
    // issued it is then asked on the day it was issued.
    QDateTime cuando = momento;
    const DatosCertificado d = cert.datos();
    if (cuando.isValid() && d.desde.isValid() && d.hasta.isValid() &&
        (cuando < d.desde || cuando > d.hasta))
        cuando = d.desde;
    if (cuando.isValid())
        X509_VERIFY_PARAM_set_time(param, time_t(cuando.toSecsSinceEpoch()));
    else
        X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME);
    X509_STORE_CTX_set_verify_cb(ctx, alVerificar);

    const bool cadena = X509_verify_cert(ctx) == 1;
    const int error = X509_STORE_CTX_get_error(ctx);
    const int profundidad = X509_STORE_CTX_get_error_depth(ctx);
    bool pruebas = false;
    QString autoridad = emisor;
    if (cadena) {
        const STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
        const std::set<QByteArray>& huellas = integrados().huellasPruebas;
        for (int i = 1; i < sk_X509_num(chain); ++i)
            pruebas = pruebas || huellas.count(huella(sk_X509_value(chain, i))) > 0;
    }
    X509_STORE_CTX_free(ctx);
    ERR_clear_error();

    if (cadena && pruebas)
        return {Resultado::Pruebas,
                QStringLiteral("Es un certificado de pruebas: lo emitió «%1», una autoridad de "
                               "pruebas y no de producción del SAT. El comprobante no tiene "
                               "validez fiscal.")
                    .arg(autoridad)};
    if (cadena)
        return {Resultado::Valido,
                QStringLiteral("El certificado lo emitió una autoridad certificadora del SAT "
                               "(«%1»), vigente en la fecha del comprobante.")
                    .arg(autoridad)};
    const QString ajeno = QStringLiteral("No lo emitió el SAT: el sello no prueba quién emitió "
                                         "la factura.");
    const bool sinEmisor =
        profundidad == 0 && (error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
                             error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    // A test authority of the SAT not known here: whoever it is, the certificate is no
    // production one.
    const bool delSat = sinEmisor && pareceDelSat(X509_get_issuer_name(x));
    if (delSat && plano(emisor).contains(QLatin1String("PRUEBA")))
        return {Resultado::Pruebas,
                QStringLiteral("Es un certificado de pruebas: lo emitió «%1», una autoridad de "
                               "pruebas que el programa no conoce. El comprobante no tiene "
                               "validez fiscal.")
                    .arg(emisor)};
    if (delSat) {
        const QString carpeta = CarpetasCertificadosSat(QString()).value(0);
        return {Resultado::NoVerificable,
                QStringLiteral("Lo emitió «%1», una autoridad del SAT que el programa no conoce "
                               "(como las AC6 y AC7 de 2023). Para comprobarlo, descargue del "
                               "SAT Cert_Prod.zip y guárdelo, tal cual, en %2.")
                    .arg(emisor, carpeta)};
    }
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return {Resultado::Invalido,
                ajeno + QStringLiteral(" El certificado se firmó a sí mismo.")};
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return {Resultado::Invalido,
                ajeno + QStringLiteral(" Dice que lo emitió «%1», pero su firma no es de esa "
                                       "autoridad.")
                            .arg(emisor)};
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return {Resultado::Invalido,
                QStringLiteral("La autoridad que emitió el certificado no estaba vigente el %1.")
                    .arg(fechaMexico(cuando))};
    default:
        if (sinEmisor)
            return {Resultado::Invalido, ajeno + QStringLiteral(" Lo emitió «%1».").arg(emisor)};
        return {Resultado::Invalido,
                ajeno + QStringLiteral(" Su cadena de certificación no es válida (%1).")
                            .arg(QString::fromUtf8(X509_verify_cert_error_string(error)))};
    }
}

std::shared_ptr<const CertificadosSat> CertificadosSatDe(const QStringList& carpetas) {
    static std::mutex cerrojo;
    static QByteArray ultimaFirma;
    static std::shared_ptr<const CertificadosSat> ultimo;
    const QByteArray firma = firmaDe(carpetas);
    std::lock_guard<std::mutex> bloqueo(cerrojo);
    if (ultimo && firma == ultimaFirma)
        return ultimo;
    std::shared_ptr<CertificadosSat> nuevo(new CertificadosSat);
    for (const QString& carpeta : carpetas) {
        const QFileInfoList archivos =
            QDir(carpeta).entryInfoList({QStringLiteral("*.cer"), QStringLiteral("*.crt"),
                                         QStringLiteral("*.pem"), QStringLiteral("*.zip")},
                                        QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& a : archivos) {
            if (a.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
                for (const QByteArray& bytes : entradasZip(a.filePath()))
                    if (auto cert = leer(bytes))
                        nuevo->agregar(std::move(*cert), true);
                continue;
            }
            QFile f(a.filePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            if (auto cert = leer(f.read(qint64(MaxEntradaBytes) + 1)))
                nuevo->agregar(std::move(*cert), true);
        }
    }
    ultimaFirma = firma;
    ultimo = nuevo;
    return ultimo;
}

} // namespace velkaro::verify
