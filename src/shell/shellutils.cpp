#include "shellutils.h"

namespace velkaro {

QString StripCommandLineQuotes(const QString& text) {
    QString path = text;
    if (path.startsWith(u'"'))
        path.remove(0, 1);
    if (path.endsWith(u'"'))
        path.chop(1);
    return path;
}

std::optional<int> ParseZoomText(const QString& text) {
    QString t = text;
    if (t.endsWith(u'%'))
        t.chop(1);
    t = t.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int p = t.toInt();
    if (p < 1 || p > 1000)
        return std::nullopt;
    return p;
}

QString VersionNumberText(int major, int minor, int revision) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 4, 10, QLatin1Char('0'));
}

} // namespace velkaro
