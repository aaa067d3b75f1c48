/*
 * Builds the "Imprimir Factura" dialog and carries a print through it. The constructor lays out
 * the printer list, the copies box with its mirrored scroll bar and, for a document of several
 * pages, the page range. load() must succeed before the dialog is shown: it checks the document,
 * fills the list from PrintServices and selects the current printer. A printer the user picks is
 * kept in the CurrentPrinter that PrintServices shares. On Aceptar the copies text, then the page
 * range, are checked, the print service is called once with them, and its outcome is told through
 * Messages before the dialog closes.
 */
#include "preview/printdialog.h"

#include "document/numbers.h"
#include "preview/centerform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace velkaro {

namespace {

// Every message of this dialog carries this caption, not the window's title.
const QString Caption = QStringLiteral("Imprimir");
constexpr int MinCopies = 1;
constexpr int MaxCopies = 1000;

// The copies a text asks for: a number rounded half to even, within the 16-bit range.
std::optional<int> copiesOf(const QString& text) {
    // Any text ParseDouble accepts counts, so a fraction is allowed here and rounded below.
    const auto v = ParseDouble(text);
    if (!v)
        return std::nullopt;
    // Under the default rounding mode, ties go to the even neighbour: "2.5" gives 2 and "3.5"
    // gives 4.
    const double n = std::nearbyint(*v);
    // Zero and negative counts pass this check; cmdClick treats them as nothing to print.
    if (n < -32768 || n > 32767)
        return std::nullopt;
    return static_cast<int>(n);
}

// The list's printer icon: a printer with a sheet coming out.
QIcon printerIcon() {
    // Each later shape is drawn over the earlier ones: the body covers the lower part of the tray
    // sheet, and the printed sheet covers the body's lower edge.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10)); // sheet in the tray
    p.setBrush(QColor(90, 110, 140));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 19, 16, 10)); // printed sheet
    p.setPen(QPen(QColor(29, 63, 115), 1));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 220, 120));
    p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
    return QIcon(pm);
}

} // namespace

PrintDialog::PrintDialog(const Documento* doc, QString documentName, PrintServices services,
                         QWidget* parent)
    : QDialog(parent), m_document(doc), m_documentName(std::move(documentName)),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Imprimir Factura"));
    // Only a title and a close box: no minimise or maximise, and the size is fixed at the end of
    // createControls.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    createControls();
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::createControls() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("picOptionBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(4);

    m_lblTile = new QLabel(QStringLiteral("IMPRESORA"), box);
    m_lblTile->setObjectName(QStringLiteral("lblTile"));
    m_lblTile->setAlignment(Qt::AlignCenter);
    m_lblTile->setFrameShape(QFrame::Box);
    m_lblTile->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: black; font-family: Arial; font-size: 9pt; "
        "font-weight: bold; padding: 1px; }"));
    boxLayout->addWidget(m_lblTile);

    m_lstPrinter = new QListWidget(box);
    m_lstPrinter->setObjectName(QStringLiteral("lstPrinter"));
    m_lstPrinter->setViewMode(QListView::IconMode);
    m_lstPrinter->setIconSize(QSize(32, 32));
    m_lstPrinter->setGridSize(QSize(120, 64));
    m_lstPrinter->setMovement(QListView::Static);
    m_lstPrinter->setResizeMode(QListView::Adjust);
    m_lstPrinter->setWordWrap(true);
    m_lstPrinter->setMinimumSize(388, 145);
    // The clicked item is ignored here because a click has already made it current, and
    // lstPrinterClick reads the current item.
    connect(m_lstPrinter, &QListWidget::itemClicked, this, [this] { lstPrinterClick(); });
    connect(m_lstPrinter, &QListWidget::itemDoubleClicked, this, [this] { prnCfgClick(); });
    boxLayout->addWidget(m_lstPrinter);

    m_lblPrinter = new QLabel(QStringLiteral("Selected Printer"), box);
    m_lblPrinter->setObjectName(QStringLiteral("lblPrinter"));
    // Hidden, yet lstPrinterClick keeps its text equal to the current printer's name.
    m_lblPrinter->hide();
    m_prnCfg = new QPushButton(QStringLiteral("Propiedades"), box);
    m_prnCfg->setObjectName(QStringLiteral("PRNCfg"));
    m_prnCfg->hide();
    connect(m_prnCfg, &QPushButton::clicked, this, &PrintDialog::prnCfgClick);

    auto* row = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        auto* opt = new QRadioButton(i == 0 ? QStringLiteral("Imprimir Todo el Documento")
                                            : QStringLiteral("Imprimir Seleccion"),
                                     box);
        opt->setObjectName(QStringLiteral("Opt"));
        // The two Opt buttons share a parent with no other radio button, so they exclude only each
        // other.
        opt->setProperty("Index", i);
        row->addWidget(opt, i, 0);
        m_opt.push_back(opt);
    }
    m_opt[0]->setChecked(true);
    // The selection choice can never be taken, so the whole document, or the page range below, is
    // what prints.
    m_opt[1]->setEnabled(false);
    auto* label1 = new QLabel(QStringLiteral("Numero de Copias"), box);
    label1->setObjectName(QStringLiteral("Label1"));
    row->addWidget(label1, 0, 1, Qt::AlignRight);
    m_txtCopies = new QLineEdit(QStringLiteral("1"), box);
    m_txtCopies->setObjectName(QStringLiteral("txtCopies"));
    m_txtCopies->setAlignment(Qt::AlignCenter);
    m_txtCopies->setFixedWidth(48);
    // The bar runs from -1000 at the top to -1 at the bottom and holds minus the copies, so
    // its up arrow increases the number.
    m_vScroll1 = new QScrollBar(Qt::Vertical, box);
    m_vScroll1->setObjectName(QStringLiteral("VScroll1"));
    m_vScroll1->setRange(-MaxCopies, -MinCopies);
    // Starts at -1 to match the text "1", since the bar holds minus the copies.
    m_vScroll1->setValue(-1);
    m_vScroll1->setFixedSize(16, 34);
    auto* copies = new QHBoxLayout;
    copies->setSpacing(0);
    copies->addWidget(m_txtCopies);
    copies->addWidget(m_vScroll1);
    row->addLayout(copies, 0, 2, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    boxLayout->addLayout(row);
    // The page range exists only for two or more pages, so m_optPageRange and its boxes stay null
    // otherwise and pageRange() falls back to the default range.
    if (m_document && m_document->pageCount() > 1)
        createPageRange(box, boxLayout);

    // Only a count from 1 to 1000 moves the bar. Text such as "0" or "2000" stays as typed, and
    // cmdClick reads the text, not the bar.
    connect(m_txtCopies, &QLineEdit::textChanged, this, [this](const QString& text) {
        const auto n = copiesOf(text);
        if (n && *n >= MinCopies && *n <= MaxCopies)
            m_vScroll1->setValue(-*n);
    });
    // Text and bar feed each other, but the loop settles: setValue with the value already held
    // emits nothing. Typing "05", for example, sets the bar to -5, whose change writes back "5".
    connect(m_vScroll1, &QScrollBar::valueChanged, this,
            [this](int value) { m_txtCopies->setText(QString::number(-value)); });

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("picButtons"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblVkr = new QLabel(QStringLiteral("Velkaro XML"), buttons);
    lblVkr->setObjectName(QStringLiteral("lblVkr"));
    QFont vkrFont(QStringLiteral("Verdana"));
    vkrFont.setPointSizeF(8.25);
    vkrFont.setBold(true);
    vkrFont.setItalic(true);
    lblVkr->setFont(vkrFont);
    buttonsLayout->addWidget(lblVkr);
    buttonsLayout->addStretch();
    for (int i = 0; i < 2; ++i) {
        auto* cmd = new QPushButton(i == 0 ? QStringLiteral("Aceptar") : QStringLiteral("Cancelar"),
                                    buttons);
        cmd->setObjectName(QStringLiteral("cmd"));
        cmd->setProperty("Index", i);
        connect(cmd, &QPushButton::clicked, this, [this, i] { cmdClick(i); });
        buttonsLayout->addWidget(cmd);
        m_cmd.push_back(cmd);
    }
    // Enter presses Aceptar. Since Cancelar is not auto-default, it never becomes the default
    // button by taking focus.
    m_cmd[0]->setDefault(true);
    m_cmd[0]->setAutoDefault(true);
    m_cmd[1]->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(box);
    layout->addWidget(buttons);
    // Must come after createPageRange so that the fixed size includes the page row.
    setFixedSize(sizeHint());
}

void PrintDialog::createPageRange(QWidget* box, QBoxLayout* boxLayout) {
    // Its own widget, so that its two choices exclude each other and not the Opt ones.
    auto* pages = new QWidget(box);
    pages->setObjectName(QStringLiteral("picPages"));
    auto* layout = new QHBoxLayout(pages);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Páginas:"), pages));
    m_optAllPages = new QRadioButton(QStringLiteral("Todas"), pages);
    m_optAllPages->setObjectName(QStringLiteral("optTodas"));
    m_optAllPages->setChecked(true);
    layout->addWidget(m_optAllPages);
    m_optPageRange = new QRadioButton(QStringLiteral("Desde"), pages);
    m_optPageRange->setObjectName(QStringLiteral("optDesde"));
    layout->addWidget(m_optPageRange);
    m_txtFromPage = new QLineEdit(QStringLiteral("1"), pages);
    m_txtFromPage->setObjectName(QStringLiteral("txtDesde"));
    layout->addWidget(m_txtFromPage);
    layout->addWidget(new QLabel(QStringLiteral("hasta"), pages));
    // The "hasta" box starts at the last page, so choosing Desde without typing covers the whole
    // document.
    m_txtToPage = new QLineEdit(QString::number(m_document->pageCount()), pages);
    m_txtToPage->setObjectName(QStringLiteral("txtHasta"));
    layout->addWidget(m_txtToPage);
    layout->addStretch();
    for (QLineEdit* edit : {m_txtFromPage, m_txtToPage}) {
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(40);
        // Typing a page picks the range.
        connect(edit, &QLineEdit::textEdited, m_optPageRange,
                [this] { m_optPageRange->setChecked(true); });
    }
    boxLayout->addWidget(pages);
}

std::optional<PageRange> PrintDialog::pageRange() {
    // Without a page row, or with Todas checked, the default PageRange is returned unchecked.
    if (!m_optPageRange || !m_optPageRange->isChecked())
        return PageRange{};
    const int count = m_document->pageCount();
    int numbers[2];
    QLineEdit* const edits[] = {m_txtFromPage, m_txtToPage};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        // The text is trimmed, so " 2 " is read as 2. Anything that is not an integer, or is below
        // 1, stops with a message naming the text as typed.
        numbers[i] = edits[i]->text().trimmed().toInt(&ok);
        if (!ok || numbers[i] < 1) {
            showError(QStringLiteral("El número de página «%1» no es válido. Escriba un número "
                                     "de página entre 1 y %2.")
                          .arg(edits[i]->text())
                          .arg(count),
                      MsgIcon::Exclamation);
            return std::nullopt;
        }
    }
    const PageRange range{numbers[0], numbers[1]};
    // The message names the larger number: with 3 pages, "2" to "5" names page 5.
    if (range.to > count || range.from > count) {
        showError(QStringLiteral("El documento tiene %1 páginas: no tiene página %2. Escriba un "
                                 "número de página entre 1 y %1.")
                      .arg(count)
                      .arg(std::max(range.from, range.to)),
                  MsgIcon::Exclamation);
        return std::nullopt;
    }
    // The order is checked only after both pages are known to exist: "3" to "2" in a 3-page
    // document gets here.
    if (range.from > range.to) {
        showError(QStringLiteral("La página inicial (%1) va después de la final (%2). Escriba "
                                 "primero la página menor.")
                      .arg(range.from)
                      .arg(range.to),
                  MsgIcon::Exclamation);
        return std::nullopt;
    }
    return range;
}

QString PrintDialog::currentPrinterName() const {
    // An empty pick means that the system default printer is used.
    return m_services.current.picked.isEmpty() ? m_services.defaultPrinter()
                                               : m_services.current.picked;
}

bool PrintDialog::load() {
    // Checked before any printer is listed, so this message is the only thing the user sees.
    if (!m_document || m_document->isEmpty()) {
        showError(QStringLiteral("Primero debe abrir un Archivo"));
        return false;
    }
    CenterForm(*this);
    const QStringList printers = m_services.printers();
    if (printers.isEmpty()) {
        // Without the print service no printer is listed, installed or not.
        if (m_services.serviceRunning && !m_services.serviceRunning())
            showError(QStringLiteral("No se puede imprimir: el servicio de impresión (CUPS) no "
                                     "está funcionando. Inícielo, o pida a quien administra el "
                                     "equipo que lo inicie, e intente de nuevo."));
        else
            showError(QStringLiteral("No hay ninguna impresora instalada. Agregue una impresora "
                                     "en la configuración del sistema e intente de nuevo."));
        return false;
    }
    const QIcon icon = printerIcon();
    for (const QString& name : printers)
        new QListWidgetItem(icon, name, m_lstPrinter);
    // When the current name is not in the list, nothing is selected and the label keeps its text.
    selectCurrentPrinter();
    return true;
}

void PrintDialog::selectCurrentPrinter() {
    const QString current = currentPrinterName();
    for (int i = 0; i < m_lstPrinter->count(); ++i) {
        if (m_lstPrinter->item(i)->text() == current) {
            m_lstPrinter->setCurrentRow(i);
            lstPrinterClick();
            return;
        }
    }
}

void PrintDialog::lstPrinterClick() {
    // A null current item leaves the list and the label as they are.
    QListWidgetItem* item = m_lstPrinter->currentItem();
    if (!item)
        return;
    m_lstPrinter->scrollToItem(item);
    // The list is asked for again, so a printer removed since load() is not picked. The label then
    // shows whichever printer was current before.
    if (m_services.printers().contains(item->text()))
        m_services.current.picked = item->text();
    m_lblPrinter->setText(currentPrinterName());
}

void PrintDialog::prnCfgClick() {
    if (m_services.printerSetup)
        m_services.printerSetup(currentPrinterName());
    // The list's selection is made to follow the default. When the default is not listed, the
    // selection stays where it was while the name no longer matches it.
    m_services.current.picked.clear(); // from now on the system default
    selectCurrentPrinter();
}

void PrintDialog::cmdClick(int index) {
    if (index != 0) {
        reject();
        return;
    }
    // Copies are checked before the pages, so a bad count is reported first and the page boxes are
    // not looked at.
    const auto copies = copiesOf(m_txtCopies->text());
    if (!copies) {
        showError(QStringLiteral("El número de copias «%1» no es válido. Escriba cuántas copias "
                                 "desea imprimir.")
                      .arg(m_txtCopies->text()),
                  MsgIcon::Exclamation);
        return;
    }
    const auto range = pageRange();
    if (!range)
        return;
    // Zero or fewer copies close the dialog as done, without asking the print service, but only
    // after the page range has passed its checks.
    if (*copies <= 0) {
        accept();
        return;
    }
    const QString printer = currentPrinterName();
    // An empty name keeps the dialog open, so the user can pick a printer and try again.
    if (printer.isEmpty()) {
        showError(QStringLiteral("Seleccione una impresora."), MsgIcon::Exclamation);
        return;
    }
    const PrintOutcome outcome =
        m_services.print(*m_document, printer, m_documentName, *copies, *range);
    // A held note covers copies queued on a paused printer. It is added to both the error and the
    // success message.
    QString held;
    if (outcome.held == 1)
        held = QStringLiteral("La impresora «%1» está en pausa: 1 copia quedó en espera y se "
                              "imprimirá cuando se reanude la impresora.")
                   .arg(printer);
    else if (outcome.held > 1)
        held = QStringLiteral("La impresora «%1» está en pausa: %2 copias quedaron en espera y "
                              "se imprimirán cuando se reanude la impresora.")
                   .arg(printer)
                   .arg(outcome.held);
    if (!outcome.error.isEmpty()) {
        QString text = outcome.error;
        // The counts are put in front of the service's own text: 3 copies with 1 printed gives "Se
        // imprimieron 1 de 3 copias. " followed by the error.
        if (outcome.printed > 0)
            text = QStringLiteral("Se imprimieron %1 de %2 copias. ")
                       .arg(outcome.printed)
                       .arg(*copies) +
                   text;
        else if (*copies == 1)
            text = QStringLiteral("No se imprimió la factura. ") + text;
        else
            text = QStringLiteral("No se imprimió ninguna de las %1 copias. ").arg(*copies) + text;
        if (!held.isEmpty())
            text += u' ' + held;
        showError(text);
    } else {
        // For example, 2 copies of pages 1 to 3 to a printer named Oficina read "Se enviaron 2
        // copias de las páginas 1 a 3 a «Oficina»."
        QString text = outcome.printed == 1
                           ? QStringLiteral("Se envió 1 copia")
                           : QStringLiteral("Se enviaron %1 copias").arg(outcome.printed);
        if (!range->all())
            text += range->from == range->to
                        ? QStringLiteral(" de la página %1").arg(range->from)
                        : QStringLiteral(" de las páginas %1 a %2").arg(range->from).arg(range->to);
        text += QStringLiteral(" a «%1».").arg(printer);
        if (!held.isEmpty())
            text += u' ' + held;
        // A held copy turns the notice into a warning.
        showError(text, held.isEmpty() ? MsgIcon::Information : MsgIcon::Exclamation);
    }
    // Reached after an error as well, so a print that failed still closes the dialog once it has
    // been told.
    accept();
}

// The icon defaults to Critical. Notices and warnings pass their own icon.
void PrintDialog::showError(const QString& text, MsgIcon icon) {
    m_services.messages.show(text, icon, Caption);
}

} // namespace velkaro
