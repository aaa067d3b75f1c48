/*
 * Builds the seal's status toolbar and the verification details dialog. SelloBar drives three
 * parts through paired calls: showComprobando, showChecks or showDraft set the summary;
 * showConsultando then showEstado set the SAT's answer and its button; showDescargando then
 * showDescarga set the download note and its button. clear resets all three and hides the bar. The
 * bar keeps the last verification and SAT status, from which a caller can open FrmVerificacion,
 * which assembles its whole text as one HTML string and keeps it for html(); a click on the
 * summary reaches the caller as detallesPedidos.
 */
#include "shell/sellostatus.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaro {

namespace {

// A one-line label that shortens its text with "…" to the width it is given, so a long
// summary never widens the window; the whole text is its tooltip.
class LineaElidida : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum width lets the layout squeeze the label to any width; paintEvent then
    // shortens the text to whatever width it got.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is drawn here rather than by QLabel, because the shortening must follow the width
    // the label actually has.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The tint of the result, drawn here: a toolbar's style paints over a label's own fill.
        p.fillRect(rect(), palette().color(QPalette::Window));
        // The margin is removed only left and right; vertical centring places the line.
        const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release on a label whose direct parent is a SelloBar asks for the
        // details; every release still reaches QLabel.
        if (event->button() == Qt::LeftButton)
            if (auto* bar = qobject_cast<SelloBar*>(parentWidget()))
                emit bar->detallesPedidos();
        QLabel::mouseReleaseEvent(event);
    }
};

// The widest the download's note gets on the line, in pixels: the seal's summary keeps the rest.
constexpr int AnchoNotaDescarga = 300;

// Every enumerator is handled, and NoVerificable falls through to the shared "?" after the switch.
QString simbolo(verify::Resultado r) {
    switch (r) {
    case verify::Resultado::Valido:
        return QStringLiteral("✔");
    case verify::Resultado::Invalido:
        return QStringLiteral("✖");
    case verify::Resultado::Pruebas:
        return QStringLiteral("⚠");
    case verify::Resultado::NoVerificable:
        break;
    }
    return QStringLiteral("?");
}

// The tint behind the summary, following the same cases as simbolo; NoVerificable shares the
// fallback.
QColor fondo(verify::Resultado r) {
    switch (r) {
    case verify::Resultado::Valido:
        return QColor(0xdf, 0xf0, 0xd8);
    case verify::Resultado::Invalido:
        return QColor(0xf8, 0xd7, 0xda);
    case verify::Resultado::Pruebas:
        return QColor(0xfc, 0xef, 0xc7);
    case verify::Resultado::NoVerificable:
        break;
    }
    return QColor(0xe8, 0xe8, 0xe8);
}

// Dates are shown in Mexico City time; when the system has no zone data for that name, a fixed
// offset six hours behind UTC is used, which follows no daylight-saving rule.
QString fecha(const QDateTime& utc) {
    QTimeZone mexico(QByteArrayLiteral("America/Mexico_City"));
    if (!mexico.isValid())
        mexico = QTimeZone(-6 * 3600);
    return utc.toTimeZone(mexico).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The colour of the SAT's answer: green vigente, red cancelled or not found, grey when it
// could not be asked (a failure is no status).
verify::Resultado resultadoEstado(const consulta::EstadoSat& e) {
    return !e.respondida() ? verify::Resultado::NoVerificable
           : e.vigente()   ? verify::Resultado::Valido
                           : verify::Resultado::Invalido;
}

// A NoDisponible status gets no time; otherwise the wording tells an answer ("consultado el") from
// an attempt that got none ("intentado el").
QString textoEstadoConHora(const consulta::EstadoSat& e) {
    if (e.fallo == consulta::Fallo::NoDisponible)
        return QStringLiteral("Estado en el SAT: ") + consulta::TextoEstado(e);
    return QStringLiteral("Estado en el SAT: %1 (%2 %3)")
        .arg(consulta::TextoEstado(e),
             e.respondida() ? QStringLiteral("consultado el") : QStringLiteral("intentado el"),
             consulta::TextoHora(e));
}

} // namespace

// The same test decides the bar's download button (in showChecks) and the dialog's, so the two are
// offered together.
bool FaltaCertificadoSat(const verify::VerificacionSello& v) {
    return v[verify::Prueba::SelloSat].resultado == verify::Resultado::NoVerificable &&
           !verify::DireccionCertificadoSat(v.noCertificadoSat).isEmpty();
}

// Used both as the labels' text colour and, through name(), as the HTML colour in the dialog, so
// bar and dialog agree.
QColor ColorVerificacion(verify::Resultado r) {
    switch (r) {
    case verify::Resultado::Valido:
        return QColor(0x1e, 0x6b, 0x25);
    case verify::Resultado::Invalido:
        return QColor(0xa4, 0x1b, 0x1b);
    case verify::Resultado::Pruebas:
        return QColor(0x8a, 0x5a, 0x00);
    case verify::Resultado::NoVerificable:
        break;
    }
    return QColor(0x55, 0x55, 0x55);
}

// The bar starts hidden, and within it the SAT's answer, the download note and the certificate
// button are hidden too; the expanding label takes whatever width the buttons leave.
SelloBar::SelloBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("SelloBar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_label = new LineaElidida(this);
    m_label->setObjectName(QStringLiteral("lblSello"));
    m_label->setMargin(4);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_label->setCursor(Qt::PointingHandCursor);
    addWidget(m_label);
    m_lblEstado = new QLabel(this);
    m_lblEstado->setObjectName(QStringLiteral("lblEstadoSat"));
    m_lblEstado->setMargin(4);
    m_lblEstado->hide();
    addWidget(m_lblEstado);
    m_cmdEstado = new QToolButton(this);
    m_cmdEstado->setObjectName(QStringLiteral("cmdEstadoSat"));
    m_cmdEstado->setText(QStringLiteral("Consultar en el SAT"));
    m_cmdEstado->setToolTip(QStringLiteral("Pregunta al SAT si el comprobante sigue vigente (envía "
                                           "el texto de su código QR al servicio del SAT)"));
    connect(m_cmdEstado, &QToolButton::clicked, this, &SelloBar::estadoPedido);
    addWidget(m_cmdEstado);
    m_lblDescarga = new QLabel(this);
    m_lblDescarga->setObjectName(QStringLiteral("lblDescargaCertificado"));
    m_lblDescarga->setMargin(4);
    m_lblDescarga->hide();
    m_actDescarga = addWidget(m_lblDescarga);
    m_cmdCertificado = new QToolButton(this);
    m_cmdCertificado->setObjectName(QStringLiteral("cmdCertificadoSat"));
    m_cmdCertificado->setText(QStringLiteral("Descargar certificado del SAT"));
    m_cmdCertificado->setToolTip(QStringLiteral(
        "Descarga del SAT el certificado con que selló el timbre (sólo envía su número) y lo "
        "guarda para comprobar el sello del SAT"));
    connect(m_cmdCertificado, &QToolButton::clicked, this, &SelloBar::certificadoPedido);
    m_actCertificado = addWidget(m_cmdCertificado);
    m_actCertificado->setVisible(false);
    m_actDescarga->setVisible(false);
    hide();
}

// The action's visibility is the record of the offer: showChecks sets it from FaltaCertificadoSat,
// showComprobando and clear turn it off.
bool SelloBar::ofreceCertificado() const {
    return m_actCertificado->isVisible();
}

// The default palette drops the colour a previous result left on the note; the button stays
// disabled until showDescarga, so no second download starts meanwhile.
void SelloBar::showDescargando() {
    m_cmdCertificado->setEnabled(false);
    m_lblDescarga->setPalette(QPalette());
    m_textoDescarga = QStringLiteral("Descargando el certificado del SAT…");
    m_lblDescarga->setText(m_textoDescarga);
    m_lblDescarga->setToolTip(QString());
    m_actDescarga->setVisible(true);
}

void SelloBar::showDescarga(const QString& texto, bool guardado) {
    QPalette pal = m_lblDescarga->palette();
    pal.setColor(QPalette::WindowText, ColorVerificacion(guardado ? verify::Resultado::Valido
                                                                  : verify::Resultado::Invalido));
    m_lblDescarga->setPalette(pal);
    // Shortened in the middle, so that a long path keeps its file's name; whole in the tooltip.
    m_textoDescarga = texto;
    m_lblDescarga->setText(
        m_lblDescarga->fontMetrics().elidedText(texto, Qt::ElideMiddle, AnchoNotaDescarga));
    m_lblDescarga->setToolTip(texto);
    m_actDescarga->setVisible(true);
    m_cmdCertificado->setEnabled(true);
}

QString SelloBar::textoDescarga() const {
    // Empty whenever the note is hidden, even though clear leaves the old m_textoDescarga in
    // place.
    return m_actDescarga->isVisible() ? m_textoDescarga : QString();
}

// The query button stays disabled until showEstado re-enables it; the default palette drops an
// earlier answer's colour.
void SelloBar::showConsultando() {
    m_cmdEstado->setEnabled(false);
    m_lblEstado->setPalette(QPalette());
    m_lblEstado->setText(QStringLiteral("Consultando el estado en el SAT…"));
    m_lblEstado->show();
}

void SelloBar::showEstado(const consulta::EstadoSat& estado) {
    const verify::Resultado r = resultadoEstado(estado);
    QPalette pal = m_lblEstado->palette();
    pal.setColor(QPalette::WindowText, ColorVerificacion(r));
    m_lblEstado->setPalette(pal);
    m_lblEstado->setText(textoEstadoConHora(estado));
    m_lblEstado->setToolTip(m_lblEstado->text());
    m_lblEstado->show();
    m_cmdEstado->setEnabled(true);
    // Kept so that estadoSat() still gives the latest answer after the label's text changes.
    m_estado = estado;
}

QString SelloBar::textoEstado() const {
    // isHidden looks only at the label's own hide(), so the answer still reads as shown while the
    // whole bar is hidden.
    return m_lblEstado->isHidden() ? QString() : m_lblEstado->text();
}

// v is read for the symbol, summary and certificate test before being moved into m_verificacion;
// moving it earlier would leave those reads on an emptied value.
void SelloBar::showChecks(verify::VerificacionSello v) {
    const verify::Resultado r = v.resultado();
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::Window, fondo(r));
    pal.setColor(QPalette::WindowText, ColorVerificacion(r));
    m_label->setPalette(pal);
    m_label->setText(simbolo(r) + u' ' + v.resumen());
    m_label->setToolTip(v.resumen() + QStringLiteral("\n(clic para ver cada comprobación)"));
    // A dynamic property naming the state: a result's key here, "borrador" or "comprobando" from
    // the other show calls, and none after clear.
    m_label->setProperty("resultado", verify::ClaveResultado(r));
    m_actCertificado->setVisible(FaltaCertificadoSat(v));
    m_verificacion = std::move(v);
    show();
}

// showChecks runs first so the verification is kept and the certificate button set; only colour,
// text, tooltip and property are then replaced.
void SelloBar::showDraft(const QString& warning, verify::VerificacionSello v) {
    showChecks(std::move(v));
    // Amber, as a test certificate: a draft is no invoice yet, not a failed check.
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::Window, fondo(verify::Resultado::Pruebas));
    pal.setColor(QPalette::WindowText, ColorVerificacion(verify::Resultado::Pruebas));
    m_label->setPalette(pal);
    m_label->setText(QStringLiteral("⚠ ") + warning);
    m_label->setToolTip(warning + QStringLiteral("\n(clic para ver cada comprobación)"));
    m_label->setProperty("resultado", QStringLiteral("borrador"));
}

void SelloBar::showComprobando() {
    // With no verification kept, verificacion() cannot hand out a result from before this check;
    // the SAT's answer and the download note are left as they were.
    m_verificacion.reset();
    m_label->setPalette(QPalette());
    m_label->setText(QStringLiteral("Comprobando el sello…"));
    m_label->setToolTip(QString());
    m_label->setProperty("resultado", QStringLiteral("comprobando"));
    m_actCertificado->setVisible(false);
    show();
}

void SelloBar::clear() {
    // The SAT status is forgotten too, since it belonged to the invoice that was open.
    m_verificacion.reset();
    m_estado.reset();
    m_lblEstado->clear();
    m_lblEstado->hide();
    m_cmdEstado->setEnabled(true);
    m_lblDescarga->clear();
    m_actDescarga->setVisible(false);
    m_actCertificado->setVisible(false);
    m_cmdCertificado->setEnabled(true);
    m_label->clear();
    m_label->setProperty("resultado", QVariant());
    hide();
}

QString SelloBar::texto() const {
    return m_label->text();
}

FrmVerificacion::FrmVerificacion(const verify::VerificacionSello& v, const QString& archivo,
                                 const consulta::EstadoSat* estado, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmVerificacion"));
    setWindowTitle(QStringLiteral("Verificar sello"));
    // Every value taken from the invoice, its certificate or the file name goes through
    // toHtmlEscaped; only the program's own symbols, colour names and formatted dates enter
    // unescaped.
    const auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    const verify::Resultado general = v.resultado();
    QString h = QStringLiteral("<p><b>%1</b></p>").arg(esc(QFileInfo(archivo).fileName()));
    h += QStringLiteral("<p style=\"color:%1\"><b>%2 %3</b></p>")
             .arg(ColorVerificacion(general).name(), simbolo(general), esc(v.resumen()));
    h += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" "
                        "style=\"border-collapse:collapse\">");
    // One row per check, in the order of v.comprobaciones, each coloured by its own result rather
    // than the overall one.
    for (const verify::Comprobacion& c : v.comprobaciones)
        h +=
            QStringLiteral("<tr><td><b>%1</b></td><td style=\"color:%2\">%3&nbsp;%4</td>"
                           "<td>%5</td></tr>")
                .arg(esc(verify::NombrePrueba(c.prueba)), ColorVerificacion(c.resultado).name(),
                     simbolo(c.resultado), esc(verify::TextoResultado(c.resultado)), esc(c.motivo));
    h += QStringLiteral("</table>");
    // The certificate section appears only when the verification carries certificate data.
    if (v.certificado) {
        const verify::DatosCertificado& d = *v.certificado;
        h += QStringLiteral("<h4>Certificado del emisor</h4><table cellpadding=\"2\">"
                            "<tr><td>Titular:</td><td>%1</td></tr>"
                            "<tr><td>RFC:</td><td>%2</td></tr>"
                            "<tr><td>Número de serie:</td><td>%3</td></tr>"
                            "<tr><td>Vigencia:</td><td>del %4 al %5 (hora de la Ciudad de "
                            "México)</td></tr></table>")
                 .arg(esc(d.titular), esc(d.rfc), esc(d.numero), fecha(d.desde), fecha(d.hasta));
    }
    if (estado)
        h += QStringLiteral("<h4>Estado en el SAT</h4><p style=\"color:%1\">%2</p>")
                 .arg(ColorVerificacion(resultadoEstado(*estado)).name(),
                      esc(textoEstadoConHora(*estado)));
    // The instructions need both a non-verifiable SAT seal and a known download address; the file
    // to save is "<number>.cer" in the first folder CarpetasCertificadosSat returns.
    if (v[verify::Prueba::SelloSat].resultado == verify::Resultado::NoVerificable) {
        const QString direccion = verify::DireccionCertificadoSat(v.noCertificadoSat);
        if (!direccion.isEmpty())
            h += QStringLiteral("<p>Para comprobar el sello del SAT, use <b>Descargar "
                                "certificado del SAT</b> (sólo envía su número al SAT), o "
                                "descargue su certificado %1 de <tt>%2</tt> y guárdelo como "
                                "<tt>%3</tt>. Fuera de eso, el programa no se conecta a Internet "
                                "para verificar.</p>")
                     .arg(esc(v.noCertificadoSat), esc(direccion),
                          esc(QDir(verify::CarpetasCertificadosSat(QString()).value(0))
                                  .filePath(v.noCertificadoSat + QStringLiteral(".cer"))));
    }
    h += QStringLiteral("<p><small>Se comprueba que el sello del emisor corresponda al contenido "
                        "y al certificado incluido en el archivo, y que ese certificado lo haya "
                        "emitido una autoridad certificadora del SAT en la fecha del comprobante "
                        "(con los certificados del SAT que trae el programa y los que usted "
                        "guarde en <tt>%1</tt>, como el Cert_Prod.zip del SAT), sin conexión. "
                        "Si el comprobante sigue vigente se pregunta al SAT sólo cuando usted lo "
                        "pide (Ayuda &gt; Consultar estado en el SAT); no se comprueba si el "
                        "certificado fue revocado.</small></p>")
             .arg(esc(verify::CarpetasCertificadosSat(QString()).value(0)));
    // Kept exactly as given to the browser, so html() matches what the dialog shows.
    m_html = h;

    auto* texto = new QTextBrowser(this);
    texto->setObjectName(QStringLiteral("txtVerificacion"));
    // Links in the text are not followed by the browser.
    texto->setOpenLinks(false);
    texto->setHtml(h);
    auto* cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cmdCerrar"));
    cerrar->setDefault(true);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* botones = new QHBoxLayout;
    // Pressing it emits certificadoPedido and then closes the dialog as accepted, so the caller
    // receives the request before exec returns.
    if (FaltaCertificadoSat(v)) {
        auto* descargar = new QPushButton(QStringLiteral("Descargar certificado del SAT"), this);
        descargar->setObjectName(QStringLiteral("cmdCertificadoSat"));
        connect(descargar, &QPushButton::clicked, this, [this] {
            emit certificadoPedido();
            accept();
        });
        botones->addWidget(descargar);
    }
    botones->addStretch();
    botones->addWidget(cerrar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(texto);
    layout->addLayout(botones);
    resize(760, 520);
}

} // namespace velkaro
