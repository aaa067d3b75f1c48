/*
 * Makes the thread's PdfWriterCache along with the cache, and pdf() always returns that same
 * object.
 */
#include "export/exportcache.h"

#include "export/pdfcache.h"

namespace velkaro {

ExportCache::ExportCache() : m_pdf(std::make_unique<PdfWriterCache>(true)) {}

ExportCache::~ExportCache() = default;

PdfWriterCache& ExportCache::pdf() {
    return *m_pdf;
}

} // namespace velkaro
