// velkaro-layout: turns a Velkaro XML layout file into plain text and back.
#include "document/cp1252.h"
#include "format/scramble.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>
#include <cstdio>

using namespace velkaro;

namespace {

// Printed to stdout for --help or -h, and to stderr with exit code 2 when the arguments match
// neither command.
const char* const Help =
    "Uso:\n"
    "  velkaro-layout decode ARCHIVO.vkp           escribe las líneas en claro\n"
    "  velkaro-layout encode CLARO.txt SALIDA.vkp  escribe el archivo de formato codificado\n"
    "\n"
    "Un archivo de formato (VelkaroXML.vkp) guarda cada línea codificada en pares\n"
    "hexadecimales. En claro, la primera línea es \"Velkaro\", la segunda \"frmFactura\" y\n"
    "las demás son entradas Nombre=Valor (o líneas vacías). El texto en claro se lee y se\n"
    "escribe en UTF-8; sus caracteres deben existir en Windows-1252. El archivo codificado\n"
    "termina cada línea con CR LF.\n";

void printError(const QString& text) {
    std::fprintf(stderr, "velkaro-layout: %s\n", qPrintable(text));
}

// Reports its own failure on stderr, so callers only need to return 1.
bool readFile(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("no se puede leer %1: %2").arg(path, f.errorString()));
        return false;
    }
    bytes = f.readAll();
    return true;
}

// The lines of a text; a final line break ends the last line and starts no new one.
QStringList splitLines(const QString& text) {
    // CR LF is replaced before a lone CR, so "a\r\nb\n" becomes "a\nb\n", then splits to
    // ["a","b",""], and the trailing empty entry is dropped to give ["a","b"]; empty text gives an
    // empty list.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

int decode(const QString& path) {
    QByteArray bytes;
    if (!readFile(path, bytes))
        return 1;
    QByteArray out;
    // Latin-1 maps every byte to one character, so any file content can be read without a decoding
    // error.
    for (const QString& line : splitLines(QString::fromLatin1(bytes))) {
        out += ScrambleLine(QStringLiteral("D"), FormatoScrambleKey, line).toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}

int encode(const QString& plainPath, const QString& outPath) {
    QByteArray bytes;
    if (!readFile(plainPath, bytes))
        return 1;
    // The decoder flags invalid UTF-8 instead of silently substituting, so bad input stops the
    // encode before anything is written.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        printError(QStringLiteral("%1 no es texto UTF-8").arg(plainPath));
        return 1;
    }
    QByteArray out;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The converted bytes are not used; the call only checks that the line fits Windows-1252,
        // and the reported line number counts from 1.
        if (!EncodeCp1252(lines[i])) {
            printError(QStringLiteral("línea %1: tiene un carácter que no existe en Windows-1252")
                           .arg(i + 1));
            return 1;
        }
        out += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, lines[i]).toLatin1();
        out += "\r\n";
    }
    QFile f(outPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) {
        printError(QStringLiteral("no se puede escribir %1: %2").arg(outPath, f.errorString()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Only the first argument is checked, so "--help" followed by anything still prints help and
    // exits 0.
    if (args.value(0) == u"--help" || args.value(0) == u"-h") {
        std::fputs(Help, stdout);
        return 0;
    }
    // Each command needs its exact argument count; any other count falls through to the usage
    // error.
    if (args.size() == 2 && args[0] == u"decode")
        return decode(args[1]);
    if (args.size() == 3 && args[0] == u"encode")
        return encode(args[1], args[2]);
    std::fputs(Help, stderr);
    return 2;
}
