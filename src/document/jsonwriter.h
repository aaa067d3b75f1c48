#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace velkaro {

// Writes indented JSON (two spaces a level, UTF-8) value by value. The caller keeps the
// structure right: a key before each value inside an object, none inside an array.
class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(QStringView name);
    void string(QStringView value);
    // A number token written as given, e.g. the exact text of a decimal: "1000.00".
    void number(const QByteArray& token);
    void boolean(bool value);

    // Convenience: key then value.
    void member(QStringView name, QStringView value) {
        key(name);
        string(value);
    }

    // The text written so far, ended with a line break once the outer value is closed.
    const QByteArray& text() const { return m_out; }

    // Sends the text to sink in pieces as it is written, so that a long document never sits
    // whole in memory; text() then holds only what has not gone yet.
    void setSink(QIODevice* sink) { m_sink = sink; }
    // Sends what is left to the sink; false when any write to it failed.
    bool flush();

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void indent();

    void drain();

    QByteArray m_out;
    QIODevice* m_sink = nullptr;
    bool m_sinkFailed = false;
    std::vector<bool> m_first; // per open level: nothing written in it yet
    bool m_afterKey = false;
};

// Members a caller adds at the end of a document's outer object (the checks of its seal, say),
// written with the document's writer before the object closes.
using JsonMembers = std::function<void(JsonWriter&)>;

// Appends text as a JSON string literal (quotes included) to out.
void AppendJsonString(QByteArray& out, QStringView text);

} // namespace velkaro
