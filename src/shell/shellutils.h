#pragma once

#include <QString>

namespace velkaro {

// The command-line path without one leading and then one trailing double quote.
QString StripCommandLineQuotes(const QString& text);

} // namespace velkaro
