#pragma once

#include <QString>

// How much of one value of the file a page shows. A value is one attribute, one element's
// text, a description, a name: whatever the file wrote in one place. No real invoice comes
// near these bounds (a long concept description runs to a few thousand characters); they keep
// one hostile value from filling thousands of pages or lines of one character each. The JSON
// output does not go through here and keeps every value whole.
namespace velkaro {

// The most characters (code points) a page shows of one value.
inline constexpr qsizetype MaxValueChars = 5000;
// The most lines one value takes before it is wrapped: a line feed starts a line.
inline constexpr qsizetype MaxValueLines = 200;
// The most characters of a value that is a code, a date, a folio or a short name: one drawn
// on a single line (RFC, UUID, certificate numbers, serie and folio, titles) or in a narrow
// table column (clave, no. de identificación, unidad). The longest such value of a real
// invoice is a catalogue description or the stamp's legend (up to 150 characters).
inline constexpr qsizetype MaxCodeChars = 150;

// The value as a page shows it: whole when it has at most maxChars characters and
// MaxValueLines lines; otherwise its beginning followed by "… (N caracteres más)", N the
// characters left out. What it returns is itself within both bounds, so bounding it again
// (with the same bound or a larger one) changes nothing.
QString PageValue(const QString& value, qsizetype maxChars = MaxValueChars);

// Marks where a value of the file begins and ends inside a text put together from several
// (a line of attributes, a list of folios): PageText bounds each marked part on its own, so a
// long value cuts only itself. The mark is a control character no XML file can hold. An empty
// value stays empty.
inline constexpr char16_t ValueMark = u'\x1f';
inline QString Marked(const QString& value) {
    return value.isEmpty() ? QString() : QChar(ValueMark) + value + QChar(ValueMark);
}

// A text for the page: each part between marks through PageValue (a text without marks is one
// value), the marks taken out.
QString PageText(const QString& text, qsizetype maxChars = MaxValueChars);

} // namespace velkaro
