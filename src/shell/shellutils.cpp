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

} // namespace velkaro
