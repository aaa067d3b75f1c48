/*
 * Builds a dialog that collects a folder conversion: the invoices' folder, the output folder and
 * two options. The output box follows the invoices' box (its "PDF" subfolder) through
 * folderChanged until the user types in it or browses for it, which sets m_outputChosen.
 * updateButtons enables Convertir only while both boxes hold text. On Convertir, request()
 * normalises both paths with cleanFolder, and accept() closes the dialog only if the invoices'
 * folder exists and WhyNotOutputFolder finds nothing against the output folder. Each refusal is
 * shown through the injected Messages and puts focus back on the box at fault.
 */
#include "shell/frmconvertir.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

namespace velkaro {

namespace {

// A folder typed or chosen, absolute and without a trailing separator; empty stays empty.
QString cleanFolder(const QString& text) {
    // Trimming comes first, so a box holding only spaces counts as empty.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(trimmed)).absoluteFilePath());
}

} // namespace

// For "/home/u/facturas/" this gives "/home/u/facturas/PDF", in the platform's separators so that
// it can go straight into a text box.
QString DefaultOutputFolder(const QString& folder) {
    const QString clean = cleanFolder(folder);
    // A blank folder leaves the output box blank too, which keeps Convertir disabled.
    if (clean.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir(clean).filePath(QStringLiteral("PDF")));
}

FrmConvertir::FrmConvertir(FileDialogs& dialogs, Messages& messages, const QString& folder,
                           QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_messages(messages) {
    setObjectName(QStringLiteral("frmConvertir"));
    setWindowTitle(QStringLiteral("Convertir carpeta a PDF"));

    auto* grid = new QGridLayout;
    auto* lblCarpeta = new QLabel(QStringLiteral("&Carpeta de facturas:"), this);
    m_txtCarpeta = new QLineEdit(this);
    m_txtCarpeta->setObjectName(QStringLiteral("txtCarpeta"));
    m_txtCarpeta->setMinimumWidth(360);
    lblCarpeta->setBuddy(m_txtCarpeta);
    m_cmdExaminar = new QPushButton(QStringLiteral("&Examinar…"), this);
    m_cmdExaminar->setObjectName(QStringLiteral("cmdExaminar"));
    // This button never becomes the default when it takes focus, so Enter still goes to Convertir.
    m_cmdExaminar->setAutoDefault(false);
    grid->addWidget(lblCarpeta, 0, 0);
    grid->addWidget(m_txtCarpeta, 0, 1);
    grid->addWidget(m_cmdExaminar, 0, 2);

    auto* lblSalida = new QLabel(QStringLiteral("&Guardar los PDF en:"), this);
    m_txtSalida = new QLineEdit(this);
    m_txtSalida->setObjectName(QStringLiteral("txtSalida"));
    lblSalida->setBuddy(m_txtSalida);
    m_cmdExaminarSalida = new QPushButton(QStringLiteral("E&xaminar…"), this);
    m_cmdExaminarSalida->setObjectName(QStringLiteral("cmdExaminarSalida"));
    m_cmdExaminarSalida->setAutoDefault(false);
    grid->addWidget(lblSalida, 1, 0);
    grid->addWidget(m_txtSalida, 1, 1);
    grid->addWidget(m_cmdExaminarSalida, 1, 2);

    m_chkSubcarpetas = new QCheckBox(QStringLiteral("Incluir &subcarpetas"), this);
    m_chkSubcarpetas->setObjectName(QStringLiteral("chkSubcarpetas"));
    m_chkReemplazar = new QCheckBox(QStringLiteral("&Reemplazar los PDF que ya existan"), this);
    m_chkReemplazar->setObjectName(QStringLiteral("chkReemplazar"));
    // Spanning columns 1 and 2 lines the check boxes up under the text boxes.
    grid->addWidget(m_chkSubcarpetas, 2, 1, 1, 2);
    grid->addWidget(m_chkReemplazar, 3, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    m_cmdConvertir = buttons->addButton(QStringLiteral("C&onvertir"), QDialogButtonBox::AcceptRole);
    m_cmdConvertir->setObjectName(QStringLiteral("cmdConvertir"));
    m_cmdConvertir->setDefault(true);
    m_cmdCancelar = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The dialog takes its size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The box's accept goes to the overridden accept(), which checks the paths before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmConvertir::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FrmConvertir::reject);
    connect(m_cmdExaminar, &QPushButton::clicked, this, &FrmConvertir::browseFolder);
    connect(m_cmdExaminarSalida, &QPushButton::clicked, this, &FrmConvertir::browseOutput);
    // textChanged also fires on setText, so a folder chosen with Examinar or set by the
    // constructor moves the output box as well.
    connect(m_txtCarpeta, &QLineEdit::textChanged, this, &FrmConvertir::folderChanged);
    // A folder the user types is theirs; a box they empty follows the invoices' folder
    // again from its next change.
    connect(m_txtSalida, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only when the user types, never on folderChanged's own setText, so the
        // proposed default never marks itself as chosen.
        m_outputChosen = !text.trimmed().isEmpty();
        updateButtons();
    });

    m_txtCarpeta->setText(QDir::toNativeSeparators(cleanFolder(folder)));
    // Called directly because setText with an empty folder on an empty box emits no textChanged,
    // and the output box and button state must still be set.
    folderChanged();
}

ConversionRequest FrmConvertir::request() const {
    return {cleanFolder(m_txtCarpeta->text()), cleanFolder(m_txtSalida->text()),
            m_chkSubcarpetas->isChecked(), m_chkReemplazar->isChecked()};
}

void FrmConvertir::accept() {
    const ConversionRequest r = request();
    // Returns silently and stays open; normally unreachable because updateButtons disables
    // Convertir in this case.
    if (r.folder.isEmpty() || r.outputFolder.isEmpty())
        return;
    // isDir is false both for a missing path and for a file.
    if (!QFileInfo(r.folder).isDir()) {
        m_messages.show(
            QStringLiteral("No existe la carpeta\n%1").arg(QDir::toNativeSeparators(r.folder)),
            MsgIcon::Exclamation, AppTitle);
        m_txtCarpeta->setFocus();
        return;
    }
    // An output folder no PDF can be written into is said now, with the dialog and its paths
    // still there to mend.
    if (const QString why = WhyNotOutputFolder(r.outputFolder); !why.isEmpty()) {
        m_messages.show(QStringLiteral("No se pueden guardar los PDF en\n%1\n%2")
                            .arg(QDir::toNativeSeparators(r.outputFolder), why),
                        MsgIcon::Exclamation, AppTitle);
        m_txtSalida->setFocus();
        return;
    }
    QDialog::accept();
}

QString WhyNotOutputFolder(const QString& folder) {
    // The folder itself, or the nearest folder above it that exists (the rest is made).
    QFileInfo info(folder);
    // A dangling link stops the climb, so it is reported as missing instead of being judged by its
    // parent. Example: "/data/out/PDF" with only "/data" existing ends on "/data".
    while (!info.exists() && !info.isSymLink()) {
        const QString parent = info.absolutePath();
        // At the root the parent path equals the path itself; breaking here ends the loop.
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    if (!info.exists())
        return QStringLiteral("No existe.");
    if (!info.isDir())
        return QStringLiteral("%1 no es una carpeta.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    // Write permission is needed to create entries and execute permission to enter the folder.
    // access() checks with the process's real user, and encodeName gives the path in the file
    // system's encoding.
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("No tiene permiso para escribir en %1.")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    return {};
}

void FrmConvertir::browseFolder() {
    // A cancelled dialog leaves the box as it was; a chosen folder reaches folderChanged through
    // textChanged.
    if (const auto chosen = m_dialogs.chooseFolder(cleanFolder(m_txtCarpeta->text())))
        m_txtCarpeta->setText(QDir::toNativeSeparators(*chosen));
}

void FrmConvertir::browseOutput() {
    // A folder still to be made is looked for from the invoices' one.
    QString start = cleanFolder(m_txtSalida->text());
    // Also taken when the box is empty, since an empty path is no folder.
    if (!QFileInfo(start).isDir())
        start = cleanFolder(m_txtCarpeta->text());
    if (const auto chosen = m_dialogs.chooseFolder(start)) {
        m_txtSalida->setText(QDir::toNativeSeparators(*chosen));
        // Once a folder is browsed, later changes to the invoices' folder no longer overwrite it.
        m_outputChosen = true;
        updateButtons();
    }
}

void FrmConvertir::folderChanged() {
    // The box is rewritten only while the user has not named an output folder; an empty invoices'
    // box empties it.
    if (!m_outputChosen)
        m_txtSalida->setText(DefaultOutputFolder(m_txtCarpeta->text()));
    updateButtons();
}

void FrmConvertir::updateButtons() {
    // Only whether text is present counts here; whether the folders exist is checked in accept().
    m_cmdConvertir->setEnabled(!m_txtCarpeta->text().trimmed().isEmpty() &&
                               !m_txtSalida->text().trimmed().isEmpty());
}

} // namespace velkaro
