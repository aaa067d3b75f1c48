#pragma once

#include "verify/verificacion.h"

#include <QDialog>
#include <QToolBar>
#include <optional>

class QLabel;

namespace velkaro {

// The colour a verification is shown in, one per meaning: green when the seal is valid, red
// when a check failed, amber for a certificate of the SAT's test authorities (and a draft),
// grey when it cannot be checked.
QColor ColorVerificacion(verify::Resultado resultado);

// The status line of the open invoice's seal, a row under the strip: its summary in the colour
// of its result ("Sello digital válido…", or the failed check named, or why it cannot be
// checked). Hidden while no invoice is open; a click shows the details.
class SelloBar : public QToolBar {
    Q_OBJECT
public:
    explicit SelloBar(QWidget* parent = nullptr);

    // Shows v, kept for the details.
    void showChecks(verify::VerificacionSello v);
    // For a document without its stamp (a draft): the warning in place of the summary, in
    // amber; v is kept for the details.
    void showDraft(const QString& warning, verify::VerificacionSello v);
    // Hides the line and forgets the verification (no invoice open).
    void clear();
    const std::optional<verify::VerificacionSello>& verificacion() const { return m_verificacion; }
    // The line's text as shown (before it is shortened to fit).
    QString texto() const;

signals:
    void detallesPedidos();

private:
    QLabel* m_label;
    std::optional<verify::VerificacionSello> m_verificacion;
};

// Ayuda > Verificar sello: every check with its result and reason, the certificate's holder,
// serial number and validity, and where to get the SAT's certificate when it is missing.
class FrmVerificacion : public QDialog {
    Q_OBJECT
public:
    FrmVerificacion(const verify::VerificacionSello& v, const QString& archivo,
                    QWidget* parent = nullptr);
    // The details as the dialog shows them (HTML).
    QString html() const { return m_html; }

private:
    QString m_html;
};

} // namespace velkaro
