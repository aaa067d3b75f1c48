#pragma once

#include "batch/conversion.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The files behind the rows of the list, read again to open, print or export them.
namespace velkaro::bandeja {

// One document of the list, ready to read: a file, or an archive entry's bytes.
struct DocumentoFuente {
    QString nombre;              // as the list names it
    batch::InvoiceSource fuente; // empty path and bytes when it could not be read again
    QString error;               // why it could not
};

// Hands each document named to take, with its place among nombres, holding only one at a time
// (an archive's entries are read one by one): the files first, in the order named, then each
// archive's entries in the archive's order. take returns false to stop. Names are as for
// LeerDocumentos.
void RecorrerDocumentos(const QStringList& nombres, const QStringList& archivos,
                        const std::function<bool(qsizetype, DocumentoFuente&&)>& take);

// The documents named, in the order named. A name is a file's path, or an archive's entry as
// "archivo.zip:carpeta/factura.xml" where archivo.zip is one of archivos (the archives the list
// was read from); each archive is read once for all its entries, with the same checks as when
// the list was read.
std::vector<DocumentoFuente> LeerDocumentos(const QStringList& nombres,
                                            const QStringList& archivos);

// The file name (without folders or the archive's name) a document's outputs are named after,
// without its extension: "lote.zip:enero/a.xml" gives "a".
QString NombreBase(const QString& nombre);

} // namespace velkaro::bandeja
