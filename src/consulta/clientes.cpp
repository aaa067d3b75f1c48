// The SAT's clients made directly on Qt Network (see clientes.h).
#include "consulta/clientes.h"

#include "consulta/certificadosat.h"
#include "consulta/consultaestado.h"

namespace velkaro::consulta {

namespace {

class Estado : public ClienteEstado {
public:
    // An empty address is replaced by DireccionEstadoSat(), read once here. The callback is
    // connected with the ConsultaEstadoSat as context, so it runs in that object's thread and is
    // dropped when that object is destroyed.
    Estado(OpcionesConsulta opciones, Respondida respondida) {
        if (opciones.direccion.isEmpty())
            opciones.direccion = QUrl(DireccionEstadoSat());
        m_consulta = std::make_unique<ConsultaEstadoSat>(opciones);
        QObject::connect(m_consulta.get(), &ConsultaEstadoSat::respondida, m_consulta.get(),
                         std::move(respondida));
    }
    void consultar(qint64 id, const QString& expresion) override {
        m_consulta->consultar(id, expresion);
    }
    qsizetype pendientes() const override { return m_consulta->pendientes(); }

private:
    // The QObject is made without a parent, so this unique_ptr alone owns it.
    std::unique_ptr<ConsultaEstadoSat> m_consulta;
};

class Certificados : public ClienteCertificados {
public:
    // Works like Estado: the address falls back to DireccionCertificadosSat(), and carpetas are
    // handed unchanged to DescargaCertificadosSat.
    Certificados(OpcionesConsulta opciones, const QStringList& carpetas, Descargado descargado) {
        if (opciones.direccion.isEmpty())
            opciones.direccion = QUrl(DireccionCertificadosSat());
        m_descarga = std::make_unique<DescargaCertificadosSat>(opciones, carpetas);
        QObject::connect(m_descarga.get(), &DescargaCertificadosSat::descargado, m_descarga.get(),
                         std::move(descargado));
    }
    void descargar(const QString& numero) override { m_descarga->descargar(numero); }

private:
    std::unique_ptr<DescargaCertificadosSat> m_descarga;
};

} // namespace

// The concrete clients come back only through their interfaces, so callers need nothing beyond
// clientes.h.
std::unique_ptr<ClienteEstado> NuevoClienteEstado(const OpcionesConsulta& opciones,
                                                  Respondida respondida) {
    return std::make_unique<Estado>(opciones, std::move(respondida));
}

std::unique_ptr<ClienteCertificados> NuevoClienteCertificados(const OpcionesConsulta& opciones,
                                                              const QStringList& carpetas,
                                                              Descargado descargado) {
    return std::make_unique<Certificados>(opciones, carpetas, std::move(descargado));
}

} // namespace velkaro::consulta
