#pragma once

#include "document/messages.h"
#include "page/documento.h"
#include "preview/printing.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace velkaro {

// What the print dialog reaches outside itself; tests replace the printers and printing.
struct PrintServices {
    Messages& messages;
    CurrentPrinter& current;
    std::function<QStringList()> printers = InstalledPrinters;
    std::function<QString()> defaultPrinter = DefaultPrinter;
    // The printer setup for the named printer (a page setup dialog).
    std::function<void(const QString&)> printerSetup = nullptr;
    // Whether the print service answers; asked when no printer is listed, to tell why.
    std::function<bool()> serviceRunning = PrintServiceRunning;
    std::function<PrintOutcome(const Documento&, const QString&, const QString&, int, PageRange)>
        print = PrintCopies;
};

// The dialog "Imprimir Factura": the installed printers, the number of copies, for a document
// of more than one page the pages to print (all, or from one to another), and printing them,
// one print job per copy; once the copies are sent it says so. Its objectName is "frmPrint".
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // doc: the preview's document, or null when no invoice is open. documentName titles the
    // jobs.
    PrintDialog(const Documento* doc, QString documentName, PrintServices services,
                QWidget* parent = nullptr);
    ~PrintDialog() override;

    // Fills the dialog. False when it has nothing to offer (no invoice open, no printer
    // installed): it has told the user why and is not to be shown.
    bool load();

    // The name of the printer the dialog would print to.
    QString currentPrinterName() const;

    // The list's Click (the picked printer becomes the current one) and DblClick (the
    // printer setup, after which the current printer follows the system default).
    void lstPrinterClick();
    void prnCfgClick();
    // Aceptar (0) prints the copies and closes; Cancelar (1) closes.
    void cmdClick(int index);

private:
    void createControls();
    void createPageRange(QWidget* box, QBoxLayout* boxLayout);
    void selectCurrentPrinter();
    void showError(const QString& text, MsgIcon icon = MsgIcon::Critical);
    // The pages the dialog asks for; nothing, once the user is told why, when they are not
    // pages of the document.
    std::optional<PageRange> pageRange();

    const Documento* m_document;
    QString m_documentName;
    PrintServices m_services;
    QLabel* m_lblTile = nullptr;
    QListWidget* m_lstPrinter = nullptr;
    QLabel* m_lblPrinter = nullptr;
    QPushButton* m_prnCfg = nullptr;
    QLineEdit* m_txtCopies = nullptr;
    QScrollBar* m_vScroll1 = nullptr;
    std::vector<QRadioButton*> m_opt;
    std::vector<QPushButton*> m_cmd;
    // The pages, for a document of more than one page: all, or from one to another.
    QRadioButton* m_optAllPages = nullptr;
    QRadioButton* m_optPageRange = nullptr;
    QLineEdit* m_txtFromPage = nullptr;
    QLineEdit* m_txtToPage = nullptr;
};

} // namespace velkaro
