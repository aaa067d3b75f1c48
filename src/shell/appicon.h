#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <future>

namespace velkaro {

// The program's icon (an invoice sheet), drawn from the built-in assets/velkaro-xml.svg at
// the sizes title bars, task bars and menus use. The window sets it as the icon of every
// window; the same drawing is installed in the desktop's icon theme.
QIcon AppIcon();

// The icon's pictures, one per size. Drawing them needs the application object but no
// pixmaps, so any thread may draw them.
QList<QImage> AppIconImages();

// The icon made of those pictures (on the application's thread: it makes pixmaps).
QIcon AppIconFrom(const QList<QImage>& images);

// AppIconImages on a thread of its own, started at once.
std::future<QList<QImage>> DrawAppIconAhead();

} // namespace velkaro
