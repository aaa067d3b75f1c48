// Seals the bundled sample invoice (assets/ejemplo-factura.xml, a CFDI 3.2) with certificates
// made here: an authority of the project's own, "AC DE EJEMPLO DE VELKARO XML (PRUEBAS)", the
// issuer's certificate and a stamp certificate issued by it. The authority and the stamp
// certificate are written to assets/sat-certs/ejemplo/, where the program counts them among
// the test authorities: the sample verifies as a test certificate (amber), never as a real
// invoice. The keys live only while this runs.
//
//   sellar-ejemplo assets/ejemplo-factura.xml assets/sat-certs/ejemplo
#include "common/firmante.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

using namespace velkaro;

namespace {

// The value of the attribute name (the first one of that name) replaced by value.
bool poner(QByteArray& xml, const char* name, const QByteArray& value) {
    const QByteArray inicio = QByteArray(" ") + name + "=\"";
    const int at = xml.indexOf(inicio);
    if (at < 0)
        return false;
    const int desde = at + inicio.size();
    xml.replace(desde, xml.indexOf('"', desde) - desde, value);
    return true;
}

QByteArray valor(const QByteArray& xml, const char* name) {
    const QByteArray inicio = QByteArray(" ") + name + "=\"";
    const int at = xml.indexOf(inicio);
    if (at < 0)
        return {};
    const int desde = at + inicio.size();
    return xml.mid(desde, xml.indexOf('"', desde) - desde);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: sellar-ejemplo FACTURA.xml CARPETA\n");
        return 64;
    }
    const QString ruta = QString::fromLocal8Bit(argv[1]);
    const QDir carpeta(QString::fromLocal8Bit(argv[2]));
    QFile entrada(ruta);
    if (!entrada.open(QIODevice::ReadOnly) || !carpeta.exists()) {
        std::fprintf(stderr, "no se puede leer %s o no existe %s\n", argv[1], argv[2]);
        return 2;
    }
    QByteArray xml = entrada.readAll();
    entrada.close();

    const test::Credencial ac(test::NuevaLlave(), QString(), "1", test::Utc(2015, 1, 1),
                              test::Utc(2045, 1, 1),
                              QStringLiteral("AC DE EJEMPLO DE VELKARO XML (PRUEBAS)"), true);
    const int emisor = xml.indexOf("<cfdi:Emisor");
    const QString rfc = QString::fromUtf8(valor(xml.mid(emisor), "rfc"));
    test::Credencial csd(test::NuevaLlave(), rfc, valor(xml, "noCertificado"),
                         test::Utc(2016, 1, 1), test::Utc(2020, 1, 1),
                         QStringLiteral("EMISOR DE EJEMPLO (PRUEBAS)"));
    csd.emitir(ac);
    const QByteArray numeroSat = valor(xml, "noCertificadoSAT");
    test::Credencial sat(test::NuevaLlave(), QString(), numeroSat, test::Utc(2016, 1, 1),
                         test::Utc(2020, 1, 1),
                         QStringLiteral("SELLO DEL SAT DE EJEMPLO (PRUEBAS)"));
    sat.emitir(ac);

    // 3.2 and its stamp 1.0 are sealed with SHA-1.
    poner(xml, "certificado", csd.base64());
    const auto cadena = verify::CadenaOriginal(xml);
    if (!cadena.texto) {
        std::fprintf(stderr, "cadena original: %s\n", qPrintable(cadena.error));
        return 1;
    }
    const QByteArray sello = csd.firmar(*cadena.texto, EVP_sha1());
    poner(xml, "sello", sello);
    poner(xml, "selloCFD", sello);
    const auto timbre = verify::CadenaOriginalTimbre(xml);
    if (!timbre.texto) {
        std::fprintf(stderr, "cadena del timbre: %s\n", qPrintable(timbre.error));
        return 1;
    }
    poner(xml, "selloSAT", sat.firmar(*timbre.texto, EVP_sha1()));

    QFile salida(ruta);
    const bool escrito =
        salida.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        salida.write(xml) == xml.size() &&
        ac.guardar(carpeta.filePath(QStringLiteral("AC_EJEMPLO_VELKARO.cer"))) &&
        sat.guardar(carpeta.filePath(QString::fromLatin1(numeroSat) + QStringLiteral(".cer")));
    return escrito ? 0 : 4;
}
