#pragma once

#include <QString>
#include <QStringList>

namespace velkaro {

// What showing the preview found out that the main window tells the user.
struct PreviewShown {
    // The 3.2 invoice has more lines than the layout's rows: what to tell (OverflowMessage),
    // or empty.
    QString overflow;
    // What the look of the composed pages went without in this document (its issuer's logo
    // that cannot be read), each once, or nothing.
    QStringList lookWarnings;
};

// What the main window asks of the preview window "Representación Impresa".
class PreviewPort {
public:
    virtual ~PreviewPort() = default;
    // True while the preview window exists.
    virtual bool isLoaded() const = 0;
    // Creates and shows the preview window, which renders the pages of the open invoice.
    virtual PreviewShown show() = 0;
    // Closes the preview window when it exists.
    virtual void unload() = 0;
    // Applies a zoom percentage to the page shown; 0 takes it from the zoom choice's text.
    virtual void applyZoom(int percentage) = 0;
    // The zoom percentage the page is shown at, or 0 while no page is shown.
    virtual int zoomInForce() const = 0;
    // The zoom at which the whole page shows, or 0 while no page is shown.
    virtual int fitPagePercent() const { return 0; }
    // The document's pages: how many (0 while none is shown), the one shown (from 0), and
    // showing another from its top (an index outside the document changes nothing).
    virtual int pageCount() const { return 0; }
    virtual int pageIndex() const { return 0; }
    virtual void showPage(int index) { (void)index; }
};

// No preview window: nothing is ever shown, so there is nothing to close or zoom.
class NoPreview : public PreviewPort {
public:
    bool isLoaded() const override { return false; }
    PreviewShown show() override { return {}; }
    void unload() override {}
    void applyZoom(int) override {}
    int zoomInForce() const override { return 0; }
};

} // namespace velkaro
