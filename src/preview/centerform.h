#pragma once

class QWidget;

namespace velkaro {

// Places the window in the middle of its screen.
void CenterForm(QWidget& window);

} // namespace velkaro
