#pragma once

#include "consulta/consultaestado.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace velkaro::verify {
class CertificadosSat;
}

namespace velkaro::consulta {

// Where the SAT publishes its certificates, each under a path cut from its number. The program
// fetches one only when the user asks (Descargar certificado del SAT, or
// --descargar-certificados), to check the SAT's seal of a stamp.
inline constexpr char DireccionCertificadosSatPredeterminada[] = "https://rdc.sat.gob.mx/rccf";
// The environment variable that replaces the address (tests point it at a local server).
inline constexpr char VariableDireccionCertificadosSat[] = "VELKARO_SAT_CERTIFICADOS_URL";
// The key of the user's settings ("Velkaro XML" INI file) that replaces the address.
inline constexpr char ClaveDireccionCertificadosSat[] = "Settings/CertificadosSatUrl";
// The RFC of the SAT, the holder of every stamp certificate.
inline constexpr char RfcSat[] = "SAT970701NN3";
// A certificate measures 1 to 2 KB: anything past this is not one, and is not taken.
inline constexpr qint64 MaxCertificadoBytes = 64 * 1024;

// The address of the SAT's certificates: the environment variable when set, else the user's
// setting, else the SAT's own.
QString DireccionCertificadosSat();

// Where the certificate numbered numero is under base: the 20 digits cut 6/6/2/2/2 as folders
// and the whole number as the file, 00001000000504465028 → base/000010/000005/04/46/50/
// 00001000000504465028.cer. Empty when numero is not 20 digits.
QString DireccionCertificado(const QString& base, const QString& numero);

// Checks bytes received for the certificate numero: a certificate (DER or PEM) of that number,
// of the SAT's RFC, that does not fail the chain check against sat's authorities (a test
// authority is said in pruebas; an authority not known here lets it pass). fallo Ninguno when
// it may be stored.
Descarga RevisarCertificado(const QByteArray& bytes, const QString& numero,
                            const verify::CertificadosSat& sat);

// Stores the checked bytes as carpeta/NUMERO.cer (the folder made when missing): written to a
// temporary file beside it and renamed, so there is never half a file. A file of that name that
// already holds that certificate is left as it is. d.ruta is set; a failure sets NoGuardado.
void GuardarCertificado(const QByteArray& bytes, const QString& carpeta, Descarga& d);

// Fetches SAT certificates in the background of the event loop, a few at a time, each with its
// time limit and one more try when the network failed, checks them and stores the good ones in
// the first of carpetas (the user's folder of SAT certificates; all of them name the
// authorities the chain is checked against). Each number gets exactly one answer (descargado);
// terminada comes when none is left. opciones.direccion is the base address
// (DireccionCertificadosSat()).
class DescargaCertificadosSat : public QObject {
    Q_OBJECT
public:
    DescargaCertificadosSat(OpcionesConsulta opciones, QStringList carpetas,
                            QObject* parent = nullptr);
    ~DescargaCertificadosSat() override;

    void descargar(const QString& numero);
    qsizetype pendientes() const { return qsizetype(m_cola.size()) + m_enCurso; }

signals:
    void descargado(const velkaro::consulta::Descarga& descarga);
    void terminada();

private:
    struct Pedido {
        QString numero;
        int intentos = 0;
    };
    void siguiente();
    void enviar(Pedido p);
    void recibir(QNetworkReply* reply, Pedido p, bool vencida, bool excedida);
    void responder(const Descarga& d);

    OpcionesConsulta m_opciones;
    QStringList m_carpetas;
    QNetworkAccessManager* m_red;
    std::deque<Pedido> m_cola;
    int m_enCurso = 0;
    QTimer m_ritmo;
    QElapsedTimer m_ultimo;
};

} // namespace velkaro::consulta
