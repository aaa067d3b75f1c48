#pragma once

#include "page/hoja.h"

#include <memory>
#include <vector>

namespace velkaro {

// A rendered document: its pages in order, each a page surface of its own. A 3.2 invoice
// is a one-page document; a 3.3/4.0 runs to as many pages as its sections need. Preview,
// printing, PDF and PNG all read the pages from here.
class Documento {
public:
    Documento() = default;
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;
    Documento(Documento&&) = default;
    Documento& operator=(Documento&&) = default;

    // Appends an empty page of the given size (twips) and returns it.
    Hoja& addPage(double width, double height) {
        // The page before is finished but for what goes on every page once all are known (the
        // page number and the legend): its list keeps room for that and no more.
        if (!m_pages.empty())
            m_pages.back()->compact(4);
        m_pages.push_back(std::make_unique<Hoja>());
        m_pages.back()->setSize(width, height);
        m_pages.back()->setFonts(fonts());
        return *m_pages.back();
    }
    // The fonts its pages measure with, one set for them all (see Hoja::setFonts).
    const std::shared_ptr<HojaFonts>& fonts() {
        if (!m_fonts)
            m_fonts = std::make_shared<HojaFonts>();
        return m_fonts;
    }
    // Measures the pages to come with fonts shared with other documents (one thread's).
    void setFonts(std::shared_ptr<HojaFonts> fonts) { m_fonts = std::move(fonts); }
    // Removes every page.
    void clear() { m_pages.clear(); }
    // Moves every page of other to the end of this one, in order (each keeps its fonts).
    void append(Documento&& other) {
        for (auto& page : other.m_pages)
            m_pages.push_back(std::move(page));
        other.m_pages.clear();
    }

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    bool isEmpty() const { return m_pages.empty(); }
    // Page index (0-based); the index must be below pageCount().
    const Hoja& page(int index) const { return *m_pages[static_cast<std::size_t>(index)]; }
    Hoja& page(int index) { return *m_pages[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::unique_ptr<Hoja>> m_pages;
    std::shared_ptr<HojaFonts> m_fonts;
};

} // namespace velkaro
