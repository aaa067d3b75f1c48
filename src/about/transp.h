#pragma once

#include "document/messages.h"

class QWidget;

namespace velkaro {

// Makes the whole window translucent: alpha 0 (invisible) to 255 (opaque). An alpha outside
// that range is refused with a message and the window is left as it was.
bool SetWindowAlpha(QWidget& window, int alpha, Messages& messages);

} // namespace velkaro
