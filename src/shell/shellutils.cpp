#include "shell/shellutils.h"

#include "format/loadformato.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velkaro {

QString InstalledDataFolder() {
    return QStringLiteral(VELKARO_DATA_DIR_FROM_BIN);
}

QString ProgramFilesFolder(const QString& programFolder, const QString& dataFolder) {
    if (QFileInfo::exists(FormatoPath(programFolder)))
        return programFolder;
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(dataFolder));
    return QFileInfo(installed).isDir() ? installed : programFolder;
}

QString StripCommandLineQuotes(const QString& text) {
    QString path = text;
    if (path.startsWith(u'"'))
        path.remove(0, 1);
    if (path.endsWith(u'"'))
        path.chop(1);
    return path;
}

QRect PlaceOnScreen(const QRect& stored, const QList<QRect>& screens) {
    QRect r(stored.topLeft(), QSize(std::max(stored.width(), MinVisiblePixels),
                                    std::max(stored.height(), MinVisiblePixels)));
    if (screens.isEmpty())
        return r;
    QRect screen = screens.first();
    qint64 bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(r);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            screen = s;
        }
    }
    // Left: at least 100 pixels of the window on the screen on either side. Top: the title
    // bar below the screen's top edge and 100 pixels above its bottom edge.
    const qint64 minX = qint64(screen.left()) - r.width() + MinVisiblePixels;
    const qint64 maxX = qint64(screen.right()) + 1 - MinVisiblePixels;
    const qint64 minY = screen.top();
    const qint64 maxY = qint64(screen.bottom()) + 1 - MinVisiblePixels;
    r.moveTo(static_cast<int>(std::clamp<qint64>(r.x(), minX, std::max(minX, maxX))),
             static_cast<int>(std::clamp<qint64>(r.y(), minY, std::max(minY, maxY))));
    return r;
}

QRect DesignPlacement(const QRect& design, const QRect& screen) {
    if (screen.isEmpty())
        return design;
    const int width = screen.right() + 1 - design.x() - FrameAllowanceWidth;
    const int height = screen.bottom() + 1 - design.y() - FrameAllowanceHeight;
    return QRect(
        design.topLeft(),
        QSize(std::clamp(width, MinVisiblePixels, std::max(MinVisiblePixels, design.width())),
              std::clamp(height, MinVisiblePixels, std::max(MinVisiblePixels, design.height()))));
}

} // namespace velkaro
