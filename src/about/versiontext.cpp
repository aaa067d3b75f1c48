/*
 * Formats version numbers as text; the running program's numbers come from the constants in
 * velkaro_version.h.
 */
#include "about/versiontext.h"

#include "velkaro_version.h"

namespace velkaro {

QString VersionNumberText(int major, int minor, int revision) {
    // Width 4 is a minimum: revision 12345 stays "12345".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision, 4, 10, QLatin1Char('0'));
}

QString ProgramVersionText() {
    return VersionNumberText(VersionMajor, VersionMinor, VersionRevision);
}

} // namespace velkaro
