#include "services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace velkaro {

void QtMessages::show(const QString& text, MsgIcon icon, const QString& caption) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None:
        boxIcon = QMessageBox::NoIcon;
        break;
    case MsgIcon::Critical:
        boxIcon = QMessageBox::Critical;
        break;
    case MsgIcon::Question:
        boxIcon = QMessageBox::Question;
        break;
    case MsgIcon::Exclamation:
        boxIcon = QMessageBox::Warning;
        break;
    case MsgIcon::Information:
        boxIcon = QMessageBox::Information;
        break;
    }
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

std::optional<QString> QtFileDialogs::openFile(const QString& startFolder, const QString& filter) {
    const QString path =
        QFileDialog::getOpenFileName(m_parent, QStringLiteral("Abrir"), startFolder, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace velkaro
