#pragma once

// The attributes a file writes under the elements of one namespace, for tests that check a
// page or a JSON leaves none of them out.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <vector>

namespace velkaro::test {

struct XmlAttributeValue {
    QString element; // local name
    QString name;
    QString value;
};

// Each attribute of each element whose namespace is uri, in document order.
inline std::vector<XmlAttributeValue> AttributesIn(const QByteArray& xml, const QString& uri) {
    std::vector<XmlAttributeValue> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.namespaceUri() != uri)
            continue;
        for (const QXmlStreamAttribute& a : reader.attributes())
            if (a.namespaceUri().isEmpty())
                out.push_back(
                    {reader.name().toString(), a.name().toString(), a.value().toString()});
    }
    return out;
}

} // namespace velkaro::test
