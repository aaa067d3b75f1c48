#pragma once

#include <QIcon>

namespace velkaro {

// The program's icon (an invoice sheet), drawn from the built-in assets/velkaro-xml.svg at
// the sizes title bars, task bars and menus use. The window sets it as the icon of every
// window; the same drawing is installed in the desktop's icon theme.
QIcon AppIcon();

} // namespace velkaro
