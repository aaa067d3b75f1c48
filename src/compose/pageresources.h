#pragma once

#include "format/formato.h"
#include "format/loadformato.h"
#include "page/pagepicture.h"

#include <QString>
#include <memory>
#include <optional>

namespace velkaro {

class HojaFonts;
class LookSource;
struct Estilo;

// What one thread keeps between the pages it draws for many invoices (a batch worker's): the
// layout file as read and the background picture as loaded, once each, and the fonts pages
// measure with and what they measured. Every page drawn with it is the same as one drawn
// without it.
//
// One per thread, not shared: it holds Qt objects (the background's SVG renderer, fonts) that
// belong to the thread that uses them. Make it, use it and let it go on that thread, and use
// the documents drawn with it there too (their pages measure with its fonts).
class PageResources {
public:
    PageResources();
    virtual ~PageResources();
    PageResources(const PageResources&) = delete;
    PageResources& operator=(const PageResources&) = delete;

    // A load of the layout file: what it gave.
    struct Layout {
        Formato formato;
        QString backImageTag;
        FormatoResult result;
    };
    // The layout file of programFolder as LoadFormato reads it into a fresh layout: read on the
    // first call for that folder and kept.
    const Layout& layout(const QString& programFolder);

    // The picture file at path as PagePicture::load gives it, loaded on the first call for
    // that path and kept; why it is not drawn goes to *why on that first call only.
    const std::optional<PagePicture>& picture(const QString& path, QString* why);

    // The look of estilo made ready on this thread: its pictures read on the first call for
    // that estilo and kept. What it goes without is not told here: CheckEstilo tells it once
    // for all threads.
    LookSource& looks(const Estilo& estilo);

    // The fonts pages measure with, and what they measured.
    const std::shared_ptr<HojaFonts>& pageFonts();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace velkaro
