#pragma once

// The SAT's certificates the checks trust: its certificate authorities (production and test)
// and its stamp certificates, built into the program and added by the user to the folders of
// SAT certificates (a Cert_Prod.zip as the SAT publishes it, loose .cer files in DER or PEM).
#include "verify/certificado.h"
#include "verify/verificacion.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace velkaro::verify {

class CertificadosSat;

// Who issued a certificate, as a check's result and reason.
struct Emision {
    Resultado resultado = Resultado::NoVerificable;
    QString motivo;
};

// The certificates of the program and of folders, read once: the same object comes back
// while no .cer, .crt, .pem or .zip file of the folders changes (a listing of each folder,
// nothing read). Safe from any thread.
std::shared_ptr<const CertificadosSat> CertificadosSatDe(const QStringList& carpetas);

class CertificadosSat {
public:
    ~CertificadosSat();
    CertificadosSat(const CertificadosSat&) = delete;
    CertificadosSat& operator=(const CertificadosSat&) = delete;

    // Whether cert chains to a known authority of the SAT at momento (its own validity is
    // another check's: when momento falls outside it, the chain is checked on the day the
    // certificate was issued): Valido under a production authority, Pruebas
    // under a test one only, Invalido when it does not chain (made by anyone else, or a
    // signature that is not its authority's), NoVerificable when it names an authority of the
    // SAT that is not known here. No network, no revocation lists.
    Emision emision(const Certificado& cert, const QDateTime& momento) const;
    // The SAT stamp certificate numbered numero, when built in or added; nullptr otherwise.
    const Certificado* sello(const QString& numero) const;
    // How many authorities and stamp certificates were read from the folders.
    int autoridadesAgregadas() const { return m_autoridadesAgregadas; }
    int sellosAgregados() const { return m_sellosAgregados; }

private:
    friend std::shared_ptr<const CertificadosSat> CertificadosSatDe(const QStringList&);
    CertificadosSat();
    void agregar(Certificado cert, bool propio);

    void* m_almacen = nullptr; // X509_STORE*
    std::map<QString, std::shared_ptr<const Certificado>> m_sellos;
    int m_autoridadesAgregadas = 0;
    int m_sellosAgregados = 0;
};

} // namespace velkaro::verify
