/*
 * Puts the program's messages, file dialogs and URL opening on Qt widgets, each parented to
 * m_parent. A message maps the program's icon kinds onto QMessageBox's, widens its box to fit the
 * caption and the detail lines, and runs modally. File dialogs give nullopt when cancelled;
 * saveFile and saveFiles share one save helper that differs only in whether overwriting is
 * confirmed and that takes its default suffix from the filter.
 */
#include "shell/services.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

namespace velkaro {

int MessageBoxMinimumWidth(const QString& caption, const QFont& titleFont) {
    // Title bars draw in a bold face, often larger than the dialog's: a quarter more than the
    // caption's width in the dialog's font, plus the window icon and three buttons.
    constexpr int TitleBarExtras = 140;
    // A caption 200 px wide in titleFont asks 200 * 5 / 4 + 140 = 390 px.
    return QFontMetrics(titleFont).horizontalAdvance(caption) * 5 / 4 + TitleBarExtras;
}

void QtMessages::show(const QString& text, MsgIcon icon, const QString& caption) {
    showDetailed(text, icon, caption, QString());
}

void QtMessages::showDetailed(const QString& text, MsgIcon icon, const QString& caption,
                              const QString& details) {
    // The program's Exclamation becomes QMessageBox's Warning.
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
    if (!details.isEmpty()) {
        box.setInformativeText(details);
        // The informative label is found by Qt's internal object name so the details can be
        // selected and copied; if no child has that name they stay unselectable.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // A box as narrow as a short text would show its caption cut short ("Vel... XML"); one
    // with details is wide enough for their lines (up to a limit, past which they wrap).
    int width = MessageBoxMinimumWidth(caption, box.font());
    constexpr int MaxDetailsWidth = 560;
    const QFontMetrics metrics(box.font());
    for (const QString& line : details.split(u'\n'))
        width = qMax(width, qMin(MaxDetailsWidth, metrics.horizontalAdvance(line) + 120));
    // A zero-height spacer across a new bottom row of the whole grid imposes the width; a layout
    // that is not a grid keeps the box's natural width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

std::optional<QString> QtFileDialogs::openFile(const QString& startFolder, const QString& filter) {
    const QString path =
        QFileDialog::getOpenFileName(m_parent, QStringLiteral("Abrir"), startFolder, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

namespace {

// The extension of a filter's first pattern, "PDF (*.pdf)" giving "pdf"; empty when it has none.
QString filterExtension(const QString& filter) {
    // Only the first "*." counts and the scan stops at the first character that is not a letter or
    // digit: "Libro (*.xlsx *.xls)" gives "xlsx".
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return QString();
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber())
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

} // namespace

std::optional<QString> QtFileDialogs::saveFile(const QString& startPath, const QString& filter) {
    return save(startPath, filter, true);
}

std::optional<QString> QtFileDialogs::saveFiles(const QString& startPath, const QString& filter) {
    return save(startPath, filter, false);
}

bool QtFileDialogs::confirm(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Question, AppTitle, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // The buttons are relabelled in Spanish and No is the default, so Enter alone never confirms.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::No);
    box.setInformativeText(details);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtFileDialogs::save(const QString& startPath, const QString& filter,
                                           bool confirmOverwrite) {
    QFileDialog dialog(m_parent, QStringLiteral("Guardar como"), startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // saveFiles passes false here, so the dialog does not ask before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With no pattern in the filter the suffix is empty and nothing is appended to a typed name.
    dialog.setDefaultSuffix(filterExtension(filter));
    dialog.selectFile(startPath);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Guardar en:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Guardar"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    // Cancelling and an accept with no selected file both give nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtFileDialogs::chooseFolder(const QString& startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(
        m_parent, QStringLiteral("Seleccione una carpeta"), startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

bool QtDesktop::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace velkaro
