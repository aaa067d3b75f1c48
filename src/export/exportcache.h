#pragma once

#include "compose/pageresources.h"

#include <memory>

namespace velkaro {

class PdfWriterCache;

// What one thread keeps between exports of many invoices (a batch worker's): what its pages
// are drawn with (PageResources), and what the PDF writer makes that does not change from one
// file to the next (fonts prepared for subsetting, their glyphs' widths and shapes, the
// background drawing recorded and packed). Every PDF written with it is complete on its own,
// and the same as one written without it. One per thread, as PageResources.
class ExportCache : public PageResources {
public:
    ExportCache();
    ~ExportCache() override;

    // What the PDF writer keeps between files.
    PdfWriterCache& pdf();

private:
    std::unique_ptr<PdfWriterCache> m_pdf;
};

} // namespace velkaro
