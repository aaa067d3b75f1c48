#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace velkaro {

// The installed data folder relative to the installed program's folder: share/velkaro-xml of
// the same prefix, as the build's install layout places it ("../share/velkaro-xml").
QString InstalledDataFolder();

// Where the program's own files are read (the layout VelkaroXML.vkp, its background picture,
// the help page): the program's folder when the layout is there (the build tree, a folder the
// program was copied to), else the data folder of the installed prefix, dataFolder relative to
// the program's folder (share/velkaro-xml beside bin/), when it is a folder; else the program's
// folder, so that a message about the missing layout names the place it was looked for first.
QString ProgramFilesFolder(const QString& programFolder,
                           const QString& dataFolder = InstalledDataFolder());

// The command-line path without one leading and then one trailing double quote.
QString StripCommandLineQuotes(const QString& text);

// Smallest part of a window that must show on a screen, in pixels a side.
inline constexpr int MinVisiblePixels = 100;

// Where the main window opens: the stored placement, kept on a screen. Of the screens'
// available areas (the first is the primary one) it takes the one the window overlaps most
// (the primary one when it overlaps none) and moves the window so that its title bar is on
// it and at least 100 × 100 pixels of it show; a size below 100 pixels becomes 100.
QRect PlaceOnScreen(const QRect& stored, const QList<QRect>& screens);

// Room a window manager's frame takes around a window: borders and the title bar, in pixels.
inline constexpr int FrameAllowanceWidth = 10;
inline constexpr int FrameAllowanceHeight = 40;

// The window's design placement on a screen whose available area is screen: the same corner,
// and the design size cut to what the screen holds right of and below that corner, frame
// included, so that a first start on a small screen opens whole (not under 100 pixels a side).
QRect DesignPlacement(const QRect& design, const QRect& screen);

} // namespace velkaro
