/*
 * Keeps the recently opened invoice paths in the settings under numbered keys and mirrors them
 * into a menu. read gathers the stored slots, skipping blanks and repeats; paths filters that list
 * down to files that still exist and writes it back only when something was dropped. add and clear
 * write a new list and rebuild the menu, and the menu also rebuilds itself each time it is about
 * to show, so a file deleted meanwhile is gone before the user sees it.
 */
#include "shell/recentfiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

namespace velkaro {

namespace {

// Index 0 gives "Reciente1", so the ten slots are "Reciente1" to "Reciente10".
QString key(int i) {
    return QStringLiteral("Reciente%1").arg(i + 1);
}

// A menu shows "&" as an access-key marker: a name's own are doubled.
QString menuText(QString text) {
    return text.replace(u'&', QLatin1String("&&"));
}

// The widest a folder is shown in the menu, in pixels; longer ones lose their middle.
constexpr int MaxFolderPixels = 420;

} // namespace

// Every copy is removed before prepending, so each path appears once: {a, b, c} with path b and
// max 2 gives {b, a}.
QStringList WithRecentFile(QStringList list, const QString& path, int max) {
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > max)
        list.removeLast();
    return list;
}

RecentFiles::RecentFiles(SettingsStore& settings, QMenu* menu,
                         std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), m_settings(settings), m_menu(menu), m_open(std::move(open)) {
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFiles::rebuildMenu);
    rebuildMenu();
}

QStringList RecentFiles::read() const {
    QStringList list;
    for (int i = 0; i < MaxEntries; ++i) {
        const QString path = m_settings.readText(key(i), QString());
        if (!path.isEmpty() && !list.contains(path))
            list.append(path);
    }
    return list;
}

void RecentFiles::write(const QStringList& list) {
    // Slots past the list's end are removed, so a shorter list read back brings no old entries
    // with it.
    for (int i = 0; i < MaxEntries; ++i) {
        if (i < list.size())
            m_settings.writeText(key(i), list[i]);
        else
            m_settings.remove(key(i));
    }
    m_settings.sync();
}

QStringList RecentFiles::paths() {
    const QStringList stored = read();
    QStringList kept;
    for (const QString& path : stored)
        if (QFileInfo(path).isFile())
            kept.append(path);
    // Only a changed list is written, so showing the menu does not rewrite the settings each time.
    if (kept != stored)
        write(kept);
    return kept;
}

void RecentFiles::add(const QString& path) {
    write(WithRecentFile(paths(), QFileInfo(path).absoluteFilePath(), MaxEntries));
    rebuildMenu();
}

void RecentFiles::clear() {
    write({});
    rebuildMenu();
}

void RecentFiles::rebuildMenu() {
    const QStringList list = paths();
    m_menu->clear();
    const QFontMetrics metrics(m_menu->font());
    for (int i = 0; i < list.size(); ++i) {
        const QFileInfo info(list[i]);
        // "&1 factura.xml  (/home/ana/Facturas)"; the tenth is "1&0".
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        const QString folder = metrics.elidedText(QDir::toNativeSeparators(info.absolutePath()),
                                                  Qt::ElideMiddle, MaxFolderPixels);
        QAction* entry = m_menu->addAction(
            QStringLiteral("%1 %2  (%3)").arg(number, menuText(info.fileName()), menuText(folder)));
        entry->setObjectName(QStringLiteral("mnuRecentFile"));
        entry->setData(list[i]);
        const QString path = list[i];
        connect(entry, &QAction::triggered, this, [this, path] { m_open(path); });
    }
    if (!list.isEmpty()) {
        m_menu->addSeparator();
        QAction* clearList = m_menu->addAction(QStringLiteral("&Borrar la lista"));
        clearList->setObjectName(QStringLiteral("mnuRecentClear"));
        connect(clearList, &QAction::triggered, this, &RecentFiles::clear);
    }
    // An empty list disables the submenu's own item; a disabled submenu cannot open, so it is add
    // that fills it again.
    m_menu->menuAction()->setEnabled(!list.isEmpty());
}

} // namespace velkaro
