/*
 * Loads the scrambled layout file into a Formato. The whole file is read into memory and split
 * into lines by LineReader, and each line is unscrambled before use. The first two lines must
 * match the signature and the kind; every later line is a "name = value" entry. store writes each
 * value through the key's member pointer, or into backImageTag for PrnBackImage. The load stops at
 * the first failure and returns its status with a 1-based line, which FormatoFailureText turns
 * into a message.
 */
#include "format/loadformato.h"

#include "document/filecontrol.h"
#include "document/numbers.h"
#include "format/scramble.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace velkaro {

namespace {

const QString Signature = QStringLiteral("Velkaro");
const QString Kind = QStringLiteral("frmFactura");

// The layout file's lines; a line ends at CR LF, CR or LF, and a last line without one
// counts too.
class LineReader {
public:
    explicit LineReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    // number() counts the lines returned so far, so after next() it is the 1-based number of the
    // line just read.
    int number() const { return m_number; }

    // The next line as written (hexadecimal text), or false at the end of the file.
    bool next(QString& line) {
        if (atEnd())
            return false;
        qsizetype end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != '\r' && m_bytes[end] != '\n')
            ++end;
        line = QString::fromLatin1(m_bytes.constData() + m_pos, end - m_pos);
        // CR LF counts as one line end, and a lone CR or LF also ends a line: "a\r\n\nb" gives
        // "a", "" and "b".
        if (end < m_bytes.size() && m_bytes[end] == '\r')
            ++end;
        if (end < m_bytes.size() && m_bytes[end] == '\n')
            ++end;
        m_pos = end;
        ++m_number;
        return true;
    }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    int m_number = 0;
};

// Only spaces are trimmed; tabs and other white space stay.
QString trimSpaces(QStringView s) {
    while (!s.isEmpty() && s.front() == u' ')
        s = s.mid(1);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s.toString();
}

// Stores one entry's value; a failure status when the value does not fit its key.
FormatoStatus store(const FormatoKeyInfo& key, const QString& value, Formato& formato,
                    QString& backImageTag) {
    switch (key.type) {
    case FormatoKeyType::Text:
        backImageTag = value;
        return FormatoStatus::Loaded;
    case FormatoKeyType::Single: {
        const auto v = ParseSingle(value);
        if (!v)
            return FormatoStatus::NotANumber;
        formato.*key.single = *v;
        return FormatoStatus::Loaded;
    }
    case FormatoKeyType::Int16: {
        const auto v = ParseDouble(value);
        if (!v)
            return FormatoStatus::NotANumber;
        // With the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4. The range is then
        // checked on the rounded value, so 32767.6 rounds to 32768 and gives OutOfRange.
        const double rounded = std::nearbyint(*v); // the default mode rounds halves to even
        if (rounded < std::numeric_limits<std::int16_t>::min() ||
            rounded > std::numeric_limits<std::int16_t>::max())
            return FormatoStatus::OutOfRange;
        formato.*key.integer = static_cast<std::int16_t>(rounded);
        return FormatoStatus::Loaded;
    }
    }
    // Reached only for a key type outside the enum's listed values.
    return FormatoStatus::Loaded;
}

} // namespace

QString FormatoPath(const QString& programFolder) {
    return WithTrailingSeparator(programFolder) + FormatoFileName;
}

QString FormatoFailureText(const QString& path, const FormatoResult& result) {
    QString reason;
    switch (result.status) {
    case FormatoStatus::Loaded:
        return QString();
    case FormatoStatus::CannotOpen: {
        const QFileInfo info(path);
        // The checks are tried in this order to say why the open failed: missing, a folder, an
        // unreadable file, or something else.
        reason = !info.exists()  ? QStringLiteral("no existe")
                 : info.isDir()  ? QStringLiteral("es una carpeta")
                 : info.isFile() ? QStringLiteral("no se puede abrir")
                                 : QStringLiteral("no es un archivo");
        break;
    }
    case FormatoStatus::BadSignature:
        reason = QStringLiteral("no es un archivo de formato (la línea %1 no es su firma)")
                     .arg(result.line);
        break;
    case FormatoStatus::UnexpectedEnd:
        reason = QStringLiteral("termina antes de la línea %1").arg(result.line);
        break;
    case FormatoStatus::MissingEquals:
        reason = QStringLiteral("la línea %1 no es válida").arg(result.line);
        break;
    case FormatoStatus::NotANumber:
        reason = QStringLiteral("la línea %1 no tiene un número válido").arg(result.line);
        break;
    case FormatoStatus::OutOfRange:
        reason = QStringLiteral("la línea %1 tiene un número fuera de rango").arg(result.line);
        break;
    }
    return QStringLiteral("No se pudo leer el formato %1: %2.").arg(path, reason);
}

FormatoResult LoadFormato(const QString& programFolder, Formato& formato, QString& backImageTag) {
    const QString path = FormatoPath(programFolder);
    QFile file(path);
    // Anything that is not a regular file is rejected before open is tried.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {FormatoStatus::CannotOpen, 0};
    LineReader lines(file.readAll());
    file.close();

    // Every line is unscrambled with mode "D" and the fixed key; both the headers and the entries
    // are compared or parsed in this plain form.
    auto plain = [](const QString& stored) {
        return ScrambleLine(QStringLiteral("D"), FormatoScrambleKey, stored);
    };
    QString stored;
    for (const QString& header : {Signature, Kind}) {
        if (!lines.next(stored))
            return {FormatoStatus::UnexpectedEnd, lines.number() + 1};
        if (plain(stored) != header)
            return {FormatoStatus::BadSignature, lines.number()};
    }
    if (lines.atEnd())
        return {FormatoStatus::UnexpectedEnd, lines.number() + 1};

    while (lines.next(stored)) {
        const QString line = plain(stored);
        if (line.isEmpty())
            continue; // keeps the previous entry, which is already stored
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return {FormatoStatus::MissingEquals, lines.number()};
        // The split is at the first "=", so any later "=" stays in the value.
        const QString name = trimSpaces(QStringView(line).left(eq));
        QString value = trimSpaces(QStringView(line).mid(eq + 1));
        // An empty value counts as "0": "CodigoX =" sets the member to 0, and an empty
        // PrnBackImage sets the tag to "0".
        if (value.isEmpty())
            value = QStringLiteral("0");
        const FormatoKeyInfo* key = FindFormatoKey(name);
        // Unknown names are skipped without error.
        if (!key)
            continue;
        const FormatoStatus status = store(*key, value, formato, backImageTag);
        if (status != FormatoStatus::Loaded)
            return {status, lines.number()};
    }
    // On success, line is the number of lines read.
    return {FormatoStatus::Loaded, lines.number()};
}

} // namespace velkaro
