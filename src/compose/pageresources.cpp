#include "compose/pageresources.h"

#include "page/hoja.h"

#include <QHash>

namespace velkaro {

namespace {

// Passes messages on and keeps a copy of each.
class RecordingMessages : public Messages {
public:
    RecordingMessages(Messages& to, std::vector<PageResources::Layout::Shown>& shown)
        : m_to(to), m_shown(shown) {}
    void show(const QString& text, MsgIcon icon, const QString& caption) override {
        m_shown.push_back({text, icon, caption});
        m_to.show(text, icon, caption);
    }

private:
    Messages& m_to;
    std::vector<PageResources::Layout::Shown>& m_shown;
};

} // namespace

struct PageResources::Data {
    std::optional<QString> layoutFolder;
    Layout layout;
    QHash<QString, std::optional<PagePicture>> pictures;
    std::shared_ptr<HojaFonts> pageFonts = std::make_shared<HojaFonts>();
};

PageResources::PageResources() : d(std::make_unique<Data>()) {}

PageResources::~PageResources() = default;

const PageResources::Layout& PageResources::layout(const QString& programFolder,
                                                   Messages& messages) {
    if (d->layoutFolder == programFolder) {
        for (const Layout::Shown& m : d->layout.messages)
            messages.show(m.text, m.icon, m.caption);
        return d->layout;
    }
    d->layout = Layout{};
    d->layoutFolder = programFolder;
    RecordingMessages recording(messages, d->layout.messages);
    try {
        d->layout.result =
            LoadFormato(programFolder, d->layout.formato, d->layout.backImageTag, recording);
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

const std::shared_ptr<HojaFonts>& PageResources::pageFonts() {
    return d->pageFonts;
}

} // namespace velkaro
