#pragma once

#include "document/desktop.h"
#include "document/messages.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QSvgRenderer;
class QTimer;

namespace velkaro {

// What the About box reaches outside itself.
struct AboutServices {
    Messages& messages;
    Desktop& desktop;
    QString productPage;                          // opened by a click on the artwork
    QString systemKeysFile;                       // where the system information tool is named
    std::function<void()> startSysInfo = nullptr; // replaces the tool's start (tests)
};

// The About box: borderless and translucent over the product artwork, with the version, a
// description and two options, "Aceptar" and "Información del Sistema". It closes on Enter,
// on Esc, on "Aceptar" and when another window becomes active.
class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(AboutServices services, QWidget* parent = nullptr);
    ~FrmAbout() override;

    // The option labels and pictures: 0 "Aceptar", 1 "Información del Sistema".
    QLabel* lblOpt(int k) const { return m_lblOpt[k]; }
    QLabel* imgOpt(int k) const { return m_imgOpt[k]; }
    QTimer* tmrRC() const { return m_tmrRC; }

    // A click on option k: 0 closes the box, 1 starts the system information tool.
    void optionClick(int k);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void underline(int k); // -1: none
    void openProductPage();

    AboutServices m_services;
    std::unique_ptr<QSvgRenderer> m_artwork;
    QWidget* m_imgWeb = nullptr;
    std::array<QLabel*, 2> m_lblOpt{};
    std::array<QLabel*, 2> m_imgOpt{};
    QTimer* m_tmrRC = nullptr;
};

} // namespace velkaro
