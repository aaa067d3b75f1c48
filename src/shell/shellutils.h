#pragma once

#include <QString>
#include <optional>

namespace velkaro {

// The command-line path without one leading and then one trailing double quote.
QString StripCommandLineQuotes(const QString& text);

// major.minor.revision with the revision written with at least four digits: "1.1.0123".
QString VersionNumberText(int major, int minor, int revision);

} // namespace velkaro
