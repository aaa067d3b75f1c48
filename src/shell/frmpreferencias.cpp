/*
 * Builds a preferences dialog of line edits and a paper combo filled from an Estilo, with a framed
 * picture of a sample invoice page beside them, and reads the fields back into an Estilo through
 * estilo(). Text edits restart a 250 ms single-shot timer whose timeout calls refreshSample, while
 * a paper change redraws at once. Each redraw builds a LookSource from estilo(), composes one
 * fixed sample invoice with it and renders its first page. Warnings from the look and from
 * composing are gathered into m_warnings and shown in red under the fields. Browse buttons go
 * through the injected FileDialogs and write a field only when a choice comes back.
 */
#include "shell/frmpreferencias.h"

#include "cfdi/invoicefile.h"
#include "compose/renderdocument.h"
#include "export/pageexport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaro {

namespace {

const QString PictureFilter = QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.svg)");

// The invoice the sample page shows: a stamped 4.0 with a few concepts.
const cfdi::Invoice& sampleInvoice() {
    // The invoice is read once, on the first call, into a function-local static that every later
    // redraw reuses.
    static const cfdi::Invoice invoice = [] {
        QByteArray conceptos;
        // Concept i has quantity i and unit value 100, so its amount is i*100 (i=3 gives
        // "300.00"), and the six amounts add up to the 2100.00 given as SubTotal and Total below.
        for (int i = 1; i <= 6; ++i)
            conceptos += "<cfdi:Concepto ClaveProdServ=\"31161500\" Cantidad=\"" +
                         QByteArray::number(i) +
                         "\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Artículo de "
                         "muestra " +
                         QByteArray::number(i) + "\" ValorUnitario=\"100.00\" Importe=\"" +
                         QByteArray::number(i * 100) + ".00\" ObjetoImp=\"01\"/>";
        const QByteArray xml =
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
            "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"4.0\" "
            "Serie=\"A\" Folio=\"1001\" Fecha=\"2024-05-01T09:00:00\" Sello=\"MUESTRA\" "
            "NoCertificado=\"00001000000500000001\" FormaPago=\"03\" MetodoPago=\"PUE\" "
            "SubTotal=\"2100.00\" Moneda=\"MXN\" Total=\"2100.00\" TipoDeComprobante=\"I\" "
            "Exportacion=\"01\" LugarExpedicion=\"50000\"><cfdi:Emisor Rfc=\"EKU9003173C9\" "
            "Nombre=\"SU EMPRESA\" RegimenFiscal=\"601\"/><cfdi:Receptor Rfc=\"XAXX010101000\" "
            "Nombre=\"CLIENTE DE MUESTRA\" DomicilioFiscalReceptor=\"50000\" "
            "RegimenFiscalReceptor=\"616\" UsoCFDI=\"S01\"/><cfdi:Conceptos>" +
            conceptos +
            "</cfdi:Conceptos><cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" "
            "UUID=\"00000000-0000-4000-8000-000000000000\" FechaTimbrado=\"2024-05-01T09:01:00\" "
            "RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"MUESTRA\" "
            "NoCertificadoSAT=\"00001000000500000002\" SelloSAT=\"MUESTRA\"/>"
            "</cfdi:Complemento></cfdi:Comprobante>";
        // When reading yields no invoice, a default-constructed Invoice is returned, and
        // refreshSample renders whatever RenderDocument composes for it.
        const cfdi::InvoiceRead read = cfdi::ReadInvoiceBytes(xml, cfdi::PanelTexts::Skip);
        return read.invoice ? *read.invoice : cfdi::Invoice{};
    }();
    return invoice;
}

// The sample page's resolution: a page about 330 pixels wide.
constexpr int SampleDpi = 40;

} // namespace

FrmPreferencias::FrmPreferencias(FileDialogs& dialogs, const Estilo& estilo, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("frmPreferencias"));
    setWindowTitle(QStringLiteral("Preferencias"));

    // Each edit is parented to the dialog, which deletes it with itself; the object name lets the
    // edit be found by name.
    const auto field = [this](const char* name, const QString& value) {
        auto* edit = new QLineEdit(value, this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(260);
        return edit;
    };
    // browse is a generic callable, so each row's lambda can pick browseFile or browseFolder for
    // its own edit; the returned row is handed to the form layout.
    const auto withButton = [this](QLineEdit* edit, const char* name, auto browse) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        auto* button = new QPushButton(QStringLiteral("Examinar…"), this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, browse);
        row->addWidget(button);
        return row;
    };
    m_txtLogo = field("txtLogo", estilo.logo);
    m_txtLogos = field("txtLogosPorRfc", estilo.logosPorRfc);
    m_txtColor = field("txtColorPrincipal", estilo.colorPrincipal);
    m_txtColor->setPlaceholderText(QStringLiteral("#1d3f73 o darkgreen"));
    m_txtFondo = field("txtFondo", estilo.fondo);
    m_txtNota = field("txtNotaPie", estilo.notaPie);
    m_txtNota->setPlaceholderText(QStringLiteral("Gracias por su preferencia"));
    m_cmbPapel = new QComboBox(this);
    m_cmbPapel->setObjectName(QStringLiteral("cmbPapel"));
    m_cmbPapel->addItems({QStringLiteral("Carta"), QStringLiteral("A4")});
    // Only a case-insensitive "A4" selects index 1: "a4" gives A4, while "Letter" or an empty
    // value gives Carta.
    m_cmbPapel->setCurrentIndex(estilo.papel.compare(u"A4", Qt::CaseInsensitive) == 0 ? 1 : 0);

    auto* form = new QFormLayout;
    // Each caption's key goes to its field, also where a button sits beside it.
    const auto caption = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(caption(QStringLiteral("&Logotipo:"), m_txtLogo),
                 withButton(m_txtLogo, "cmdLogo", [this] { browseFile(m_txtLogo); }));
    form->addRow(caption(QStringLiteral("Logotipos por &RFC:"), m_txtLogos),
                 withButton(m_txtLogos, "cmdLogosPorRfc", [this] { browseFolder(m_txtLogos); }));
    form->addRow(caption(QStringLiteral("&Color principal:"), m_txtColor), m_txtColor);
    form->addRow(caption(QStringLiteral("&Fondo:"), m_txtFondo),
                 withButton(m_txtFondo, "cmdFondo", [this] { browseFile(m_txtFondo); }));
    form->addRow(caption(QStringLiteral("&Nota al pie:"), m_txtNota), m_txtNota);
    form->addRow(caption(QStringLiteral("&Papel:"), m_cmbPapel), m_cmbPapel);
    m_lblAvisos = new QLabel(this);
    m_lblAvisos->setObjectName(QStringLiteral("lblAvisos"));
    m_lblAvisos->setWordWrap(true);
    m_lblAvisos->setStyleSheet(QStringLiteral("color: #a00000;"));
    auto* note = new QLabel(QStringLiteral("El estilo se aplica a las páginas que compone el "
                                           "programa (CFDI 3.3 y 4.0, pagos, nómina, "
                                           "Retenciones); la página de una factura 3.2 sigue "
                                           "su archivo de formato."),
                            this);
    note->setWordWrap(true);
    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addWidget(note);
    fields->addWidget(m_lblAvisos);
    fields->addStretch();

    m_picMuestra = new QLabel(this);
    m_picMuestra->setObjectName(QStringLiteral("picMuestra"));
    // refreshSample scales the page into this size minus 8 pixels in each direction, 332 by 452,
    // so the picture clears the frame.
    m_picMuestra->setFixedSize(340, 460);
    m_picMuestra->setAlignment(Qt::AlignCenter);
    m_picMuestra->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(fields, 1);
    columns->addWidget(m_picMuestra);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // The sample follows the fields a moment after the last keystroke: a picture is read
    // once per pause, not once per letter.
    m_refresh = new QTimer(this);
    // Since start() restarts a running single-shot timer, five keystrokes each under 250 ms apart
    // cause one redraw, 250 ms after the last.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(250);
    connect(m_refresh, &QTimer::timeout, this, &FrmPreferencias::refreshSample);
    for (QLineEdit* edit : {m_txtLogo, m_txtLogos, m_txtColor, m_txtFondo, m_txtNota})
        connect(edit, &QLineEdit::textChanged, m_refresh, qOverload<>(&QTimer::start));
    // The combo changes in single steps, so it redraws at once with no delay.
    connect(m_cmbPapel, &QComboBox::currentIndexChanged, this, &FrmPreferencias::refreshSample);
    // Drawing here gives the label a picture, and the warning label its text, before the dialog is
    // first shown.
    refreshSample();
}

FrmPreferencias::~FrmPreferencias() = default;

Estilo FrmPreferencias::estilo() const {
    Estilo e;
    e.logo = m_txtLogo->text().trimmed();
    e.logosPorRfc = m_txtLogos->text().trimmed();
    e.colorPrincipal = m_txtColor->text().trimmed();
    e.fondo = m_txtFondo->text().trimmed();
    e.notaPie = m_txtNota->text().trimmed();
    // Carta is the pages' own paper: it is not written.
    e.papel = m_cmbPapel->currentIndex() == 1 ? QStringLiteral("A4") : QString();
    return e;
}

void FrmPreferencias::refreshSample() {
    // Stopping the timer keeps a timeout that is still pending from redrawing again after a direct
    // call.
    m_refresh->stop();
    // LookSource appends its warnings through the pointer, so the list is emptied first or old
    // warnings would pile up across redraws.
    m_warnings.clear();
    LookSource looks(estilo(), &m_warnings);
    RenderOptions options;
    options.looks = &looks;
    Rendering r = RenderDocument(sampleInvoice(), options);
    m_warnings << r.warnings;
    // An empty document gives a null QImage, which stays null when scaled, so the label then shows
    // no page.
    m_sample = r.document.isEmpty() ? QImage() : RenderPageImage(r.document.page(0), SampleDpi);
    m_picMuestra->setPixmap(QPixmap::fromImage(m_sample.scaled(
        m_picMuestra->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_lblAvisos->setText(m_warnings.join(u'\n'));
}

void FrmPreferencias::browseFile(QLineEdit* field) {
    // An empty field opens the dialog with no starting path; otherwise it starts in the current
    // file's folder, so "/img/logo.png" starts in "/img".
    const QString start = field->text().isEmpty() ? QString() : QFileInfo(field->text()).path();
    // When the dialog returns no choice the field is left unchanged; setText fires textChanged,
    // which restarts the sample timer.
    if (const auto chosen = m_dialogs.openFile(start, PictureFilter))
        field->setText(*chosen);
}

void FrmPreferencias::browseFolder(QLineEdit* field) {
    // The field's current text is passed as the folder to start from.
    if (const auto chosen = m_dialogs.chooseFolder(field->text()))
        field->setText(*chosen);
}

} // namespace velkaro
