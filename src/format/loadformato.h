#pragma once

#include "format/formato.h"

#include <QString>

namespace velkaro {

// The layout file's name, in the program folder.
inline const QString FormatoFileName = QStringLiteral("VelkaroXML.vkp");

// The message the window shows when the layout file's two header lines are not its signature
// (critical, with the program's caption); the command line names the file instead
// (FormatoFailureText).
inline const QString MsgFormatoInvalido =
    QStringLiteral("Error, el archivo de Factura no es un formato valido o está dañado");

// How a load of the layout file ended.
enum class FormatoStatus {
    Loaded,        // every line read
    BadSignature,  // the header lines are not the signature: nothing assigned
    CannotOpen,    // the file is missing or cannot be read
    UnexpectedEnd, // the file ends before a line the load needs (no entry after the headers)
    MissingEquals, // a non-empty entry line without "="
    NotANumber,    // a numeric key whose value is not a number
    OutOfRange,    // an integer key outside the 16-bit range
};

struct FormatoResult {
    FormatoStatus status = FormatoStatus::Loaded;
    int line = 0; // the 1-based line where the load stopped, for the failures
};

// The layout file's path in programFolder.
QString FormatoPath(const QString& programFolder);

// What a load that stopped says to the user, naming the file at path and, where there is one,
// the line: "No se pudo leer el formato /ruta/VelkaroXML.vkp: la línea 12 no es válida.".
// Empty for a load that read every line.
QString FormatoFailureText(const QString& path, const FormatoResult& result);

// Reads "VelkaroXML.vkp" in programFolder into formato, line by line: the members its
// entries name are assigned as they are read, and the value of PrnBackImage goes to
// backImageTag. A failure stops the load; what was assigned before it stays. The load shows
// nothing: its caller tells the user what the result says.
FormatoResult LoadFormato(const QString& programFolder, Formato& formato, QString& backImageTag);

} // namespace velkaro
