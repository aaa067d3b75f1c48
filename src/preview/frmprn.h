#pragma once

#include "hoja.h"
#include "messages.h"
#include "previewhost.h"
#include "zoommath.h"

#include <QWidget>
#include <optional>

class QScrollBar;

namespace velkaro {

class PageView;

// The program-wide state the preview window reads and writes.
struct PreviewContext {
    const Factura& factura;
    Formato& formato;
    float& ClipWidth;
    bool& ZoomLock;
    bool& ExcedeMaxProd;
    Messages& messages;
    QString programFolder;
};

// The preview window "Representación Impresa": the rendered page (Hoja, not shown) and its
// zoomed copy (HojaLrg) with two scroll bars; keys scroll the page.
class FrmPrn : public QWidget {
    Q_OBJECT
public:
    FrmPrn(PreviewHost& host, PreviewContext context, QWidget* parent = nullptr);
    ~FrmPrn() override;

    // Draws the invoice's page once (the render pass).
    void PreviewDocument();
    // Shows the page at percent; 0 takes it from the zoom choice ("Escalar" fits the width).
    // A percentage the preview cannot show is refused and the page stays as it was.
    void ApplyZoom(int percent);
    // Centres the page where it is smaller than the visible area.
    void CenterPage();

    const Hoja& hoja() const { return m_hoja; }
    // The background picture's name the layout gave (the window's tag).
    const QString& tag() const { return m_tag; }
    // The page's size and place as last applied, or none before the first zoom.
    const std::optional<PageLayout>& layout() const { return m_layout; }
    PageView* hojaLrg() const { return m_hojaLrg; }
    QScrollBar* vScroll() const { return m_vScroll; }
    QScrollBar* hScroll() const { return m_hScroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double visibleWidth() const;  // twips: the left edge of the vertical bar
    double visibleHeight() const; // twips: the top edge of the horizontal bar
    void placePage();

    PreviewHost& m_host;
    PreviewContext m_context;
    Hoja m_hoja;
    QString m_tag;
    PageView* m_hojaLrg = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QScrollBar* m_hScroll = nullptr;
    QWidget* m_picCorner = nullptr;
    std::optional<PageLayout> m_layout;
};

} // namespace velkaro
