#include "compose/pagetext.h"

#include <QStringList>
#include <QStringView>

namespace velkaro {

namespace {

// The longest "… (N caracteres más)" a value within the reader's limits can need.
constexpr qsizetype SuffixRoom = 32;

// How far into text its first maxChars characters and maxLines lines go (whichever ends
// first), in UTF-16 units; text.size() when the text is within both.
qsizetype boundedEnd(QStringView text, qsizetype maxChars, qsizetype maxLines) {
    qsizetype i = 0, chars = 0, lines = 1;
    const qsizetype n = text.size();
    while (i < n) {
        if (chars == maxChars)
            return i;
        if (text[i] == u'\n') {
            if (lines == maxLines)
                return i;
            ++lines;
        }
        i += text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
        ++chars;
    }
    return n;
}

qsizetype codePoints(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --count;
    return count;
}

} // namespace

QString PageValue(const QString& value, qsizetype maxChars) {
    if (value.size() <= maxChars && value.count(u'\n') < MaxValueLines)
        return value;
    if (boundedEnd(value, maxChars, MaxValueLines) == value.size())
        return value;
    // Room for the note at the end, so that the cut text is within the bounds as well.
    const qsizetype kept = boundedEnd(value, maxChars - SuffixRoom, MaxValueLines);
    const qsizetype left = codePoints(QStringView(value).mid(kept));
    return value.left(kept) + (left == 1 ? QStringLiteral("… (1 carácter más)")
                                         : QStringLiteral("… (%1 caracteres más)").arg(left));
}

QString PageText(const QString& text, qsizetype maxChars) {
    if (!text.contains(QChar(ValueMark)))
        return PageValue(text, maxChars);
    QString out;
    for (const QString& part : text.split(QChar(ValueMark)))
        out += PageValue(part, maxChars);
    return out;
}

} // namespace velkaro
