#pragma once

#include "shell/settingsstore.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;

namespace velkaro {

// The list path opening puts first: path (already absolute) moved or added to the front,
// without repeats, at most max long.
[[nodiscard]] QStringList WithRecentFile(QStringList list, const QString& path, int max);

// The invoices opened lately, newest first, kept in the settings as "Reciente1" to
// "Reciente10" and shown in the submenu Archivo > "Abiertos recientemente". Files that no
// longer exist are dropped from the list whenever it is read or shown.
class RecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxEntries = 10;

    // Fills menu from the settings; open is called with the path of the entry chosen.
    RecentFiles(SettingsStore& settings, QMenu* menu, std::function<void(const QString&)> open,
                QObject* parent = nullptr);

    // The list, newest first (missing files dropped).
    QStringList paths();
    // path was opened: it becomes the first entry.
    void add(const QString& path);
    // Empties the list.
    void clear();

private:
    QStringList read() const;
    void write(const QStringList& list);
    void rebuildMenu();

    SettingsStore& m_settings;
    QMenu* m_menu;
    std::function<void(const QString&)> m_open;
};

} // namespace velkaro
