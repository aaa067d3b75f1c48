#pragma once

#include <QString>
#include <optional>

namespace velkaro {

// The command-line path without one leading and then one trailing double quote.
QString StripCommandLineQuotes(const QString& text);

} // namespace velkaro
