#pragma once

#include "document/desktop.h"
#include "document/messages.h"

#include <QFont>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace velkaro {

// The file dialogs: each gives the chosen path, or nothing when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // A file to open, from startFolder, among the files filter shows.
    virtual std::optional<QString> openFile(const QString& startFolder, const QString& filter) = 0;
    // Where to save: startPath proposes the folder and the name; a name typed without an
    // extension gets the filter's. Choosing a file that exists has been confirmed by the user.
    virtual std::optional<QString> saveFile(const QString& startPath, const QString& filter) = 0;
    // Where to save several files named after the chosen one (NAME-1.png … NAME-N.png): as
    // saveFile, but the chosen name itself, never written, is not asked about; whoever writes
    // asks about the files it would replace (confirm).
    virtual std::optional<QString> saveFiles(const QString& startPath, const QString& filter) = 0;
    // A folder, from startFolder.
    virtual std::optional<QString> chooseFolder(const QString& startFolder) = 0;
    // A question answered Sí or No, No the default (details below it); true for Sí.
    virtual bool confirm(const QString& text, const QString& details) = 0;
};

// Modal boxes, dialogs and the desktop shell of the running program.
class QtMessages : public Messages {
public:
    explicit QtMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void show(const QString& text, MsgIcon icon, const QString& caption) override;
    // Details show below the text and can be selected and copied.
    void showDetailed(const QString& text, MsgIcon icon, const QString& caption,
                      const QString& details) override;

private:
    QWidget* m_parent;
};

// The width a message box needs for the window manager to show its caption whole: the
// caption in the title bar's font, with room for the title bar's icon and buttons.
int MessageBoxMinimumWidth(const QString& caption, const QFont& titleFont);

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    std::optional<QString> openFile(const QString& startFolder, const QString& filter) override;
    std::optional<QString> saveFile(const QString& startPath, const QString& filter) override;
    std::optional<QString> saveFiles(const QString& startPath, const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& startFolder) override;
    bool confirm(const QString& text, const QString& details) override;

private:
    std::optional<QString> save(const QString& startPath, const QString& filter,
                                bool confirmOverwrite);
    QWidget* m_parent;
};

class QtDesktop : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace velkaro
