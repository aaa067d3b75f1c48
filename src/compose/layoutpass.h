#pragma once

#include "cfdi/factura.h"
#include "format/formato.h"
#include "format/loadformato.h"
#include "page/hoja.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace velkaro {

class PageResources;

// The layout file as the last load left it: a load that stops keeps the values of the lines
// it read, over those of the load before.
struct LayoutState {
    Formato formato;
    QString backImageTag; // the background picture's name, as the last layout gave it
};

// How a pass read the layout file.
struct LayoutRead {
    bool used = false;    // false for a CFDI 3.3/4.0, whose pages do not use the file
    QString path;         // the file read
    FormatoResult result; // how its load ended

    // True when the page used a layout file that could not be read to its end.
    bool failed() const { return used && result.status != FormatoStatus::Loaded; }
    // The message that names the file and why it could not be read; empty unless failed.
    QString failureText() const { return failed() ? FormatoFailureText(path, result) : QString(); }
};

// What the layout pass of a 3.2 invoice draws from, and what it finds out.
struct LayoutPass {
    const Factura& factura;
    LayoutState& layout;   // loaded into again by the pass
    QString programFolder; // where the layout file and the background picture are
    QLocale locale;        // number and currency forms
    // Where the layout file and the background picture are read once for many pages; null
    // reads them on every pass, as the window does.
    PageResources* resources = nullptr;

    // Found out by the pass:
    LayoutRead read;            // how the layout file was read
    bool ExcedeMaxProd = false; // the invoice has more lines than the layout's rows
    QStringList warnings;       // what the page goes on without (a background that cannot be drawn)
};

// The layout pass ("PreviewDocument"): draws the printed representation of a 3.2 invoice on
// hoja as the layout file says. Reloads the layout file, paints the background picture over
// the page, then every field block in order. Every step is guarded: one that fails is skipped
// and the pass goes on. A file that stopped its load leaves the values of the lines read
// before, or of the last load, and the page is drawn with them; pass.read says how it ended.
void PreviewDocument(Hoja& hoja, LayoutPass& pass);

} // namespace velkaro
