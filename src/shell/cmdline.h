#pragma once

#include "batch/batch.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velkaro {

// The resolution of page images, dots per inch.
inline constexpr int DefaultDpi = 150;
inline constexpr int MinDpi = 10;
// A page image at 800 dots per inch is 56 million pixels (225 MB in memory); larger ones would
// take more memory than a desktop should give one export.
inline constexpr int MaxDpi = 800;

// What the command line asks for: one invoice's exports or seal checks, a batch, the help or
// the version.
struct CommandLine {
    QString pdf, png, json, input;
    bool verify = false; // --verify: the checks of the input's seal, printed
    bool estado = false; // --estado: the SAT's status of each input, asked on the network
    // --descargar-certificados: the SAT stamp certificates the inputs need, fetched
    bool descargarCertificados = false;
    int dpi = DefaultDpi;
    bool help = false, version = false;
    // A batch: its options, its inputs, and the report file.
    bool batch = false;
    batch::Options options;
    QStringList inputs;
    QString report;
    // The accountant's spreadsheet of the batch's inputs: a workbook, and a folder of CSV files.
    QString xlsx, csv;
    // --estilo: the INI file whose group "Estilo" gives the look of the composed pages.
    QString estilo;
};

// The text --help prints.
extern const char* const CommandLineHelp;

// What the arguments ask for (the first is the program), or nothing, with error saying what
// is wrong in words for the user.
std::optional<CommandLine> ParseCommandLine(const QStringList& args, QString& error);

} // namespace velkaro
