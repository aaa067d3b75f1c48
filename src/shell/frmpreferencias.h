#pragma once

#include "compose/estilo.h"
#include "shell/services.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace velkaro {

// The dialog "Preferencias": the look of the composed pages (logo, folder of logos by RFC,
// main colour, background, note at the foot, paper), with a sample page drawn in that look
// beside the fields that follows them as they change, and what the look would go without
// under it. Aceptar keeps the look (estilo()); the caller saves it.
class FrmPreferencias : public QDialog {
    Q_OBJECT
public:
    FrmPreferencias(FileDialogs& dialogs, const Estilo& estilo, QWidget* parent = nullptr);
    ~FrmPreferencias() override;

    // The look as the fields stand.
    Estilo estilo() const;
    // The sample page as last drawn, and what its look goes without.
    const QImage& sample() const { return m_sample; }
    QStringList warnings() const { return m_warnings; }
    // Draws the sample page again now (it is drawn a moment after the last change otherwise).
    void refreshSample();

private:
    void browseFile(QLineEdit* field);
    void browseFolder(QLineEdit* field);

    FileDialogs& m_dialogs;
    QLineEdit* m_txtLogo = nullptr;
    QLineEdit* m_txtLogos = nullptr;
    QLineEdit* m_txtColor = nullptr;
    QLineEdit* m_txtFondo = nullptr;
    QLineEdit* m_txtNota = nullptr;
    QComboBox* m_cmbPapel = nullptr;
    QLabel* m_picMuestra = nullptr;
    QLabel* m_lblAvisos = nullptr;
    QTimer* m_refresh = nullptr;
    QImage m_sample;
    QStringList m_warnings;
};

} // namespace velkaro
