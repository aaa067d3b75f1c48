#include "bandeja/documentos.h"

#include "batch/inputs.h"

#include <QFileInfo>
#include <map>

namespace velkaro::bandeja {

namespace {

// The archive of archivos whose entry the name is, or empty.
QString archivoDe(const QString& nombre, const QStringList& archivos) {
    for (const QString& archivo : archivos)
        if (nombre.size() > archivo.size() + 1 && nombre.startsWith(archivo) &&
            nombre[archivo.size()] == u':')
            return archivo;
    return {};
}

} // namespace

std::vector<DocumentoFuente> LeerDocumentos(const QStringList& nombres,
                                            const QStringList& archivos) {
    std::vector<DocumentoFuente> documentos(std::size_t(nombres.size()));
    // For each archive, the places in the result of its entries asked for.
    std::map<QString, std::multimap<QString, std::size_t>> porArchivo;
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        DocumentoFuente& d = documentos[std::size_t(i)];
        d.nombre = nombres[i];
        const QString archivo = archivoDe(d.nombre, archivos);
        if (archivo.isEmpty())
            d.fuente = batch::InvoiceSource{d.nombre, {}, false};
        else
            porArchivo[archivo].emplace(d.nombre, std::size_t(i));
    }
    for (auto& [archivo, buscadas] : porArchivo) {
        batch::InputSequence entradas(QStringList{archivo}, false);
        while (!buscadas.empty()) {
            std::optional<batch::Input> entrada = entradas.next();
            if (!entrada)
                break;
            const auto [desde, hasta] = buscadas.equal_range(entrada->name);
            for (auto it = desde; it != hasta; ++it) {
                DocumentoFuente& d = documentos[it->second];
                if (entrada->failure.isEmpty())
                    d.fuente = batch::InvoiceSource{entrada->name, entrada->bytes, true};
                else
                    d.error = entrada->failure;
            }
            buscadas.erase(desde, hasta);
        }
        for (const auto& [nombre, i] : buscadas)
            documentos[i].error = QStringLiteral("ya no está en el archivo %1").arg(archivo);
    }
    return documentos;
}

QString NombreBase(const QString& nombre) {
    QString base = QFileInfo(nombre).fileName();
    const qsizetype dos = base.lastIndexOf(u':');
    if (dos >= 0)
        base = base.mid(dos + 1);
    return batch::Stem(base);
}

} // namespace velkaro::bandeja
