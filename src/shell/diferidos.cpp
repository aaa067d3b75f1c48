// What the program without a window does through a module loaded the first time it is needed
// (see modulos.h): checking seals, reading .zip archives, writing .xlsx workbooks. Linked into
// the program only: the window and the other modules do these themselves.
#include "batch/inputsources.h"
#include "batch/libro.h"
#include "shell/modulos.h"
#include "verify/verificacion.h"

namespace velkaro {

namespace verify {

namespace {

using Verificar = void (*)(const QByteArray*, const QStringList*, VerificacionSello*);
using VerificarRuta = void (*)(const QString*, const QStringList*, VerificacionSello*);

void* entradaSello(const char* entrada) {
    return EntradaModulo(VELKARO_SELLO_MODULE, entrada, "la verificación del sello");
}

// Every check not verifiable, saying why: the module could not be loaded.
VerificacionSello sinModulo() {
    return SinComprobar(
        QStringLiteral("No se pudo cargar la verificación del sello (%1); reinstale el programa.")
            .arg(QLatin1String(VELKARO_SELLO_MODULE)));
}

} // namespace

VerificacionSello VerificarSello(const QByteArray& xml, const QStringList& carpetasSat) {
    static const auto entrada = reinterpret_cast<Verificar>(entradaSello("VelkaroVerificarSello"));
    if (!entrada)
        return sinModulo();
    VerificacionSello v;
    entrada(&xml, &carpetasSat, &v);
    return v;
}

VerificacionSello VerificarArchivo(const QString& path, const QStringList& carpetasSat) {
    static const auto entrada =
        reinterpret_cast<VerificarRuta>(entradaSello("VelkaroVerificarArchivo"));
    if (!entrada)
        return sinModulo();
    VerificacionSello v;
    entrada(&path, &carpetasSat, &v);
    return v;
}

} // namespace verify

namespace batch {

namespace {

using AbrirZip = void (*)(const QString*, std::unique_ptr<InputSource>*);
using FormarXlsx = bool (*)(const std::vector<HojaLibro>*, const QByteArray*, QString*);

void* entradaZip(const char* entrada) {
    return EntradaModulo(VELKARO_ZIP_MODULE, entrada, "los archivos .zip y los libros .xlsx");
}

QString sinModuloZip() {
    return QStringLiteral("no se pudo cargar %1; reinstale el programa")
        .arg(QLatin1String(VELKARO_ZIP_MODULE));
}

// The archive as one input that cannot be read, saying why: the module could not be loaded.
class SinModulo : public InputSource {
public:
    explicit SinModulo(const QString& path) : m_path(path) {}
    std::optional<Input> next(bool) override {
        if (m_done)
            return std::nullopt;
        m_done = true;
        return detail::failedInput(m_path, m_path, detail::readFailure(sinModuloZip()));
    }

private:
    QString m_path;
    bool m_done = false;
};

} // namespace

std::unique_ptr<InputSource> OpenZipArchive(const QString& path) {
    static const auto entrada = reinterpret_cast<AbrirZip>(entradaZip("VelkaroAbrirZip"));
    if (!entrada)
        return std::make_unique<SinModulo>(path);
    std::unique_ptr<InputSource> source;
    entrada(&path, &source);
    return source;
}

bool FormarLibroXlsx(const std::vector<HojaLibro>& hojas, const QByteArray& path, QString& error) {
    static const auto entrada = reinterpret_cast<FormarXlsx>(entradaZip("VelkaroFormarLibroXlsx"));
    if (!entrada) {
        error = sinModuloZip();
        return false;
    }
    return entrada(&hojas, &path, &error);
}

} // namespace batch

} // namespace velkaro
