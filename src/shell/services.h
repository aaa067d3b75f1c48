#pragma once

#include "desktop.h"
#include "messages.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace velkaro {

// The open-file dialog: the chosen path, or nothing when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(const QString& startFolder, const QString& filter) = 0;
};

// Modal boxes, dialogs and the desktop shell of the running program.
class QtMessages : public Messages {
public:
    explicit QtMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void show(const QString& text, MsgIcon icon, const QString& caption) override;

private:
    QWidget* m_parent;
};

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    std::optional<QString> openFile(const QString& startFolder, const QString& filter) override;

private:
    QWidget* m_parent;
};

class QtDesktop : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace velkaro
