#pragma once

#include "consulta/estadosat.h"
#include "verify/verificacion.h"

#include <QDialog>
#include <QToolBar>
#include <optional>

class QLabel;
class QToolButton;

namespace velkaro {

// The colour a verification is shown in, one per meaning: green when the seal is valid, red
// when a check failed, amber for a certificate of the SAT's test authorities (and a draft),
// grey when it cannot be checked.
QColor ColorVerificacion(verify::Resultado resultado);

// The status line of the open invoice's seal, a row under the strip: its summary in the colour
// of its result ("Sello digital válido…", or the failed check named, or why it cannot be
// checked). Hidden while no invoice is open; a click shows the details. Beside it, the button
// that asks the SAT for the invoice's status and, once asked, its answer with its time; and,
// while the SAT's seal cannot be checked for want of its certificate, the button that
// downloads that certificate, with what became of the download.
class SelloBar : public QToolBar {
    Q_OBJECT
public:
    explicit SelloBar(QWidget* parent = nullptr);

    // Shows v, kept for the details.
    void showChecks(verify::VerificacionSello v);
    // For a document without its stamp (a draft): the warning in place of the summary, in
    // amber; v is kept for the details.
    void showDraft(const QString& warning, verify::VerificacionSello v);
    // While the seal is checked: the line says so and no verification is kept.
    void showComprobando();
    // Hides the line and forgets the verification (no invoice open).
    void clear();
    const std::optional<verify::VerificacionSello>& verificacion() const { return m_verificacion; }
    // The line's text as shown (before it is shortened to fit).
    QString texto() const;

    // While the SAT is asked: the button waits and the answer's place says so.
    void showConsultando();
    // The SAT's answer (or what failed) with its time, coloured by what it means.
    void showEstado(const consulta::EstadoSat& estado);
    const std::optional<consulta::EstadoSat>& estadoSat() const { return m_estado; }
    // The answer's text as shown; empty before the SAT was asked.
    QString textoEstado() const;

    // Whether the download of the SAT's certificate is offered: the SAT's seal is not
    // verifiable and the stamp names a certificate number.
    bool ofreceCertificado() const;
    // While the certificate is downloaded: the button waits and the note says so.
    void showDescargando();
    // What became of the download (saved, or what failed), in the colour of its meaning.
    void showDescarga(const QString& texto, bool guardado);
    // The download's note as shown; empty when nothing was downloaded for this invoice.
    QString textoDescarga() const;

signals:
    void detallesPedidos();
    void estadoPedido();
    void certificadoPedido();

private:
    QLabel* m_label;
    QLabel* m_lblEstado;
    QToolButton* m_cmdEstado;
    QLabel* m_lblDescarga;
    QToolButton* m_cmdCertificado;
    // A toolbar shows or hides its widgets through their actions.
    QAction* m_actDescarga;
    QAction* m_actCertificado;
    QString m_textoDescarga;
    std::optional<verify::VerificacionSello> m_verificacion;
    std::optional<consulta::EstadoSat> m_estado;
};

// True when the SAT's seal of v could not be checked and its stamp names a certificate number
// the SAT publishes: the certificate is missing, and downloading it may let the seal be checked.
bool FaltaCertificadoSat(const verify::VerificacionSello& v);

// Ayuda > Verificar sello: every check with its result and reason, the certificate's holder,
// serial number and validity, where to get the SAT's certificate when it is missing, and the
// SAT's status of the invoice when it was asked. While the SAT's certificate is missing, its
// button "Descargar certificado del SAT" asks for it (certificadoPedido) and closes the dialog.
class FrmVerificacion : public QDialog {
    Q_OBJECT
public:
    FrmVerificacion(const verify::VerificacionSello& v, const QString& archivo,
                    const consulta::EstadoSat* estado = nullptr, QWidget* parent = nullptr);
    // The details as the dialog shows them (HTML).
    QString html() const { return m_html; }

signals:
    void certificadoPedido();

private:
    QString m_html;
};

} // namespace velkaro
