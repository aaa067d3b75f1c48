#pragma once

#include <QString>

namespace velkaro {

// major.minor.revision with the revision written with at least four digits: "1.1.0123".
QString VersionNumberText(int major, int minor, int revision);

// The running program's version in that form.
QString ProgramVersionText();

} // namespace velkaro
