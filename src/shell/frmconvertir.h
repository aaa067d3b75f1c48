#pragma once

#include "document/messages.h"
#include "shell/services.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace velkaro {

// What a folder conversion is asked to do.
struct ConversionRequest {
    QString folder;       // the folder of the invoices, absolute
    QString outputFolder; // where the PDF files go, absolute
    bool recursive = false;
    bool replace = false; // PDF files already there are written over
};

// The output folder proposed for the invoices of folder: a "PDF" folder inside it; empty for
// an empty folder.
[[nodiscard]] QString DefaultOutputFolder(const QString& folder);

// Why no PDF can be written into folder (it, or the nearest folder above it that exists, is
// not a folder or cannot be written into), in a sentence; empty when it can.
[[nodiscard]] QString WhyNotOutputFolder(const QString& folder);

// The dialog "Convertir carpeta a PDF": the folder of invoices, the output folder (a "PDF"
// folder inside the invoices' one until the user names another), "Incluir subcarpetas" and
// "Reemplazar los PDF que ya existan". Convertir accepts it once both folders are named and
// the invoices' one exists.
class FrmConvertir : public QDialog {
    Q_OBJECT
public:
    // folder: the folder first proposed (may be empty).
    FrmConvertir(FileDialogs& dialogs, Messages& messages, const QString& folder,
                 QWidget* parent = nullptr);

    // The conversion as the dialog stands.
    ConversionRequest request() const;

    // Convertir: accepts, or tells why not and stays open.
    void accept() override;

private:
    void browseFolder();
    void browseOutput();
    void folderChanged();
    void updateButtons();

    FileDialogs& m_dialogs;
    Messages& m_messages;
    // True once the user chose the output folder: it no longer follows the invoices' one.
    bool m_outputChosen = false;

    QLineEdit* m_txtCarpeta = nullptr;
    QPushButton* m_cmdExaminar = nullptr;
    QLineEdit* m_txtSalida = nullptr;
    QPushButton* m_cmdExaminarSalida = nullptr;
    QCheckBox* m_chkSubcarpetas = nullptr;
    QCheckBox* m_chkReemplazar = nullptr;
    QPushButton* m_cmdConvertir = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
};

} // namespace velkaro
