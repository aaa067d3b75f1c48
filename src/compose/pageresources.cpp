/*
 * Keeps what one thread reuses between pages: the layout load for one program folder, background
 * pictures by path, one look source for one estilo, and the shared page fonts. All of it lives in
 * the private Data behind d, made in the constructor, so every accessor can dereference d without
 * a check.
 */
#include "compose/pageresources.h"

#include "compose/estilo.h"
#include "page/hoja.h"

#include <QHash>

namespace velkaro {

struct PageResources::Data {
    std::optional<QString> layoutFolder;
    Layout layout;
    QHash<QString, std::optional<PagePicture>> pictures;
    std::shared_ptr<HojaFonts> pageFonts = std::make_shared<HojaFonts>();
    std::unique_ptr<LookSource> looks;
};

PageResources::PageResources() : d(std::make_unique<Data>()) {}

PageResources::~PageResources() = default;

const PageResources::Layout& PageResources::layout(const QString& programFolder) {
    // layoutFolder starts empty, so the first call always loads; later calls with the same folder
    // return the kept load, and a different folder replaces it.
    if (d->layoutFolder == programFolder)
        return d->layout;
    // Reset before the load so that what the previous folder gave never mixes with the new
    // folder's values.
    d->layout = Layout{};
    d->layoutFolder = programFolder;
    try {
        d->layout.result = LoadFormato(programFolder, d->layout.formato, d->layout.backImageTag);
    } catch (...) {
        // As a render pass takes a load that did not end: what was read stays.
        d->layout.result = {FormatoStatus::CannotOpen, 0};
    }
    return d->layout;
}

const std::optional<PagePicture>& PageResources::picture(const QString& path, QString* why) {
    auto it = d->pictures.find(path);
    if (it == d->pictures.end()) {
        // A batch draws one background; a cache handed many keeps the last few.
        if (d->pictures.size() >= 8)
            d->pictures.clear();
        it = d->pictures.insert(path, PagePicture::load(path, why));
    }
    return *it;
}

LookSource& PageResources::looks(const Estilo& estilo) {
    // Only one estilo is kept: a call with a different estilo rebuilds the source and drops the
    // previous one.
    if (!d->looks || !(d->looks->estilo() == estilo))
        d->looks = std::make_unique<LookSource>(estilo);
    return *d->looks;
}

const std::shared_ptr<HojaFonts>& PageResources::pageFonts() {
    return d->pageFonts;
}

} // namespace velkaro
