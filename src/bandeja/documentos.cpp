/*
 * Finds again the documents behind list rows, by the names the list gave them. Plain files are
 * handed over at once as paths. Archive entries are grouped per archive, so each archive is walked
 * once in its own order and only until every entry asked for has been met. LeerDocumentos gathers
 * what the walk hands over into a vector indexed by each name's place. NombreBase derives the stem
 * that output files are named after.
 */
#include "bandeja/documentos.h"

#include "batch/inputs.h"

#include <QFileInfo>
#include <map>

namespace velkaro::bandeja {

namespace {

// The archive of archivos whose entry the name is, or empty.
QString archivoDe(const QString& nombre, const QStringList& archivos) {
    // The name must go on past "archivo:" by at least one character, so "lote.zip:" alone is no
    // entry; the first archive in archivos that matches wins.
    for (const QString& archivo : archivos)
        if (nombre.size() > archivo.size() + 1 && nombre.startsWith(archivo) &&
            nombre[archivo.size()] == u':')
            return archivo;
    return {};
}

} // namespace

void RecorrerDocumentos(const QStringList& nombres, const QStringList& archivos,
                        const std::function<bool(qsizetype, DocumentoFuente&&)>& take) {
    // For each archive, the places among nombres of its entries asked for.
    std::map<QString, std::multimap<QString, qsizetype>> porArchivo;
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        const QString archivo = archivoDe(nombres[i], archivos);
        if (!archivo.isEmpty()) {
            // A multimap keeps repeated names, so an entry named twice is handed over once for
            // each place it holds.
            porArchivo[archivo].emplace(nombres[i], i);
            continue;
        }
        DocumentoFuente d;
        d.nombre = nombres[i];
        // Only the path goes along, with inMemory false; the file itself is opened by whoever
        // reads the source.
        d.fuente = batch::InvoiceSource{d.nombre, {}, false};
        if (!take(i, std::move(d)))
            return;
    }
    for (auto& [archivo, buscadas] : porArchivo) {
        batch::InputSequence entradas(QStringList{archivo}, false);
        // Reading stops as soon as no wanted entry is left, so later entries of the archive are
        // never taken.
        while (!buscadas.empty()) {
            std::optional<batch::Input> entrada = entradas.next();
            if (!entrada)
                break;
            // The entry's name as the sequence gives it must equal the list's full name for a
            // match.
            const auto [desde, hasta] = buscadas.equal_range(entrada->name);
            for (auto it = desde; it != hasta; ++it) {
                DocumentoFuente d;
                d.nombre = entrada->name;
                if (entrada->failure.isEmpty())
                    d.fuente = batch::InvoiceSource{entrada->name, entrada->bytes, true};
                else
                    d.error = entrada->failure;
                if (!take(it->second, std::move(d)))
                    return;
            }
            // Erasing the names found ends the loop once nothing is wanted, and keeps an entry met
            // twice from being handed over again.
            buscadas.erase(desde, hasta);
        }
        // Names the walk never met still reach take, with an error, so every place gets a
        // document.
        for (const auto& [nombre, i] : buscadas) {
            DocumentoFuente d;
            d.nombre = nombre;
            d.error = QStringLiteral("ya no está en el archivo %1").arg(archivo);
            if (!take(i, std::move(d)))
                return;
        }
    }
}

std::vector<DocumentoFuente> LeerDocumentos(const QStringList& nombres,
                                            const QStringList& archivos) {
    // Sized beforehand because take fills places out of order: files first, then archive entries.
    std::vector<DocumentoFuente> documentos(std::size_t(nombres.size()));
    RecorrerDocumentos(nombres, archivos, [&](qsizetype i, DocumentoFuente&& d) {
        documentos[std::size_t(i)] = std::move(d);
        return true;
    });
    return documentos;
}

QString NombreBase(const QString& nombre) {
    QString base = QFileInfo(nombre).fileName();
    // Dropping everything up to the last colon removes an archive prefix that fileName kept:
    // "lote.zip:a.xml" gives "a.xml", then "a".
    const qsizetype dos = base.lastIndexOf(u':');
    if (dos >= 0)
        base = base.mid(dos + 1);
    return batch::Stem(base);
}

} // namespace velkaro::bandeja
