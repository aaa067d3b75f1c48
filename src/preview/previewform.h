#pragma once

#include "cfdi/invoice.h"
#include "compose/renderdocument.h"
#include "document/messages.h"
#include "page/documento.h"
#include "preview/previewhost.h"
#include "preview/zoommath.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QScrollBar;

namespace velkaro {

class PageView;

class VistaAnticipada;

// What the preview window draws from: the main window's open invoice and layout.
struct PreviewContext {
    const std::optional<cfdi::Invoice>& invoice; // the open invoice (none: a blank page)
    LayoutState& layout; // the layout as the last load left it, kept between files
    Messages& messages;
    QString programFolder;
    LookSource* looks = nullptr; // the look of the composed pages; null: their own
    // The document of the file the window opened with, composed and drawn ahead; null: none.
    VistaAnticipada* anticipada = nullptr;
};

// The size in pixels of the preview's copy of page at percent.
QSize PreviewPageSize(const Hoja& page, int percent);

// The preview window "Representación Impresa": the rendered document (its pages, not shown)
// and the zoomed copy of one page (HojaLrg) with two scroll bars; keys scroll the page. A
// document of several pages gets a strip below the bars with "Página N de M" and the buttons
// Anterior and Siguiente; Ctrl+PgDn and Ctrl+PgUp change page too, and PgDn at the bottom of a
// page (PgUp at its top) goes on to the next (the previous) one. Every page is shown at the
// same zoom. Its objectName is "frmPrn", the form's name since the program's first version.
class PreviewForm : public QWidget {
    Q_OBJECT
public:
    PreviewForm(PreviewHost& host, PreviewContext context, QWidget* parent = nullptr);
    ~PreviewForm() override;

    // Draws the open document once (the layout pass of a 3.2 invoice, the composer for a 3.3
    // or 4.0), with the zoom choice at 100 % and the busy cursor meanwhile, and shows its first
    // page. Returns what drawing found out (its document moved into the form); the caller tells
    // the user.
    Rendering PreviewDocument();
    // Shows doc from the top of its first page, at the zoom the preview has.
    void setDocumento(Documento doc);
    // Shows page index (from 0) at the same zoom and across position, from its top or from
    // its bottom; an index outside the document changes nothing.
    void showPage(int index, bool fromBottom = false);
    // Shows the page at percent; 0 takes it from the zoom choice ("Escalar" fits the width).
    // A percentage the preview cannot show is refused and the page stays as it was.
    void ApplyZoom(int percent);
    // Centres the page where it is smaller than the visible area.
    void CenterPage();
    // The page shown's size at 100 %, twips (the Letter page's when there is none).
    QSizeF pageSize() const;
    // Lays the page out again at the zoom shown when its size is not the one laid out.
    void relayoutForPaper();
    // The zoom at which the whole page shows in the visible area.
    int fitPagePercent() const;

    // The document shown, the window's alone (a first page still being drawn ahead of time is
    // waited for).
    const Documento& documento() const;
    // Its pages (without waiting).
    int pageCount() const { return m_documento.pageCount(); }
    // The page shown (from 0).
    int pageIndex() const { return m_pageIndex; }
    // The background picture's name the layout gave (the window's tag).
    const QString& tag() const { return m_tag; }
    // The page's size and place as last applied, or none before the first zoom.
    const std::optional<PageLayout>& layout() const { return m_layout; }
    // The zoom percentage of that layout, or 0 before the first zoom.
    int percent() const { return m_layout ? m_percent : 0; }
    PageView* hojaLrg() const { return m_hojaLrg; }
    QScrollBar* vScroll() const { return m_vScroll; }
    QScrollBar* hScroll() const { return m_hScroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double visibleWidth() const;  // twips: the left edge of the vertical bar
    double visibleHeight() const; // twips: the top edge of the horizontal bar
    void placePage();
    void placeBars();
    bool isMaximised() const; // the preview's frame is maximised in the main window's area
    // A maximised preview fits the page's width: the zoom choice gets the fit percentage.
    void fitMaximised();
    void updatePageStrip();

    PreviewHost& m_host;
    PreviewContext m_context;
    Documento m_documento;
    // The thread still drawing m_documento's first page, if any (see VistaAnticipada): waited
    // for before the document is drawn, handed out or let go.
    mutable VistaAnticipada* m_dibujando = nullptr;
    void esperarDibujo() const;
    int m_pageIndex = 0;
    QString m_tag;
    PageView* m_hojaLrg = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QScrollBar* m_hScroll = nullptr;
    QWidget* m_picCorner = nullptr;
    QWidget* m_picPaginas = nullptr; // the page strip
    QLabel* m_lblPagina = nullptr;
    QPushButton* m_cmdAnterior = nullptr;
    QPushButton* m_cmdSiguiente = nullptr;
    std::optional<PageLayout> m_layout;
    QSizeF m_layoutPage; // the page size m_layout was made for
    int m_percent = 0;   // the zoom of m_layout
    int m_wheelZoom = 0; // a wheel's turn with Ctrl not yet a whole notch (1/8 degrees)
};

} // namespace velkaro
