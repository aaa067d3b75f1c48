#include "document/jsonwriter.h"

namespace velkaro {

void AppendJsonString(QByteArray& out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void JsonWriter::indent() {
    m_out += '\n';
    m_out += QByteArray(static_cast<qsizetype>(m_first.size()) * 2, ' ');
}

void JsonWriter::drain() {
    if (!m_sink || m_out.isEmpty())
        return;
    if (!m_sinkFailed && m_sink->write(m_out) != m_out.size())
        m_sinkFailed = true;
    m_out.clear();
}

bool JsonWriter::flush() {
    drain();
    return !m_sinkFailed;
}

void JsonWriter::beforeValue() {
    if (m_sink && m_out.size() >= 64 * 1024)
        drain();
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_first.empty())
        return;
    if (!m_first.back())
        m_out += ',';
    m_first.back() = false;
    indent();
}

void JsonWriter::key(QStringView name) {
    beforeValue();
    AppendJsonString(m_out, name);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::string(QStringView value) {
    beforeValue();
    AppendJsonString(m_out, value);
}

void JsonWriter::number(const QByteArray& token) {
    beforeValue();
    m_out += token;
}

void JsonWriter::boolean(bool value) {
    beforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::open(char bracket) {
    beforeValue();
    m_out += bracket;
    m_first.push_back(true);
}

void JsonWriter::close(char bracket) {
    const bool empty = m_first.back();
    m_first.pop_back();
    if (!empty)
        indent();
    m_out += bracket;
    if (m_first.empty())
        m_out += '\n';
}

} // namespace velkaro
