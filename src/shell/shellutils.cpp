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

QString VersionNumberText(int major, int minor, int revision) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 4, 10, QLatin1Char('0'));
}

} // namespace velkaro
