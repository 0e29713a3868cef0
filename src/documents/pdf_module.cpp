// The PDF module: the text layer of a PDF file through poppler-cpp, page by page. Built as
// ferrisk-pdf.so and opened by pdf_text.cpp on the first PDF a run reads.
#include "documents/pdf_module.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace {

void IgnorePopplerMessage(const std::string&, void*) {}

} // namespace

extern "C" __attribute__((visibility("default"))) ferrisk::PdfOutcome
ferrisk_read_pdf(const char* path, ferrisk::PdfPages* pages) {
    using ferrisk::PdfOutcome;
    // Broken files make poppler print its complaints on stderr; the skip line says enough.
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(IgnorePopplerMessage, nullptr); });
    if (!pages->Going())
        return PdfOutcome::Read;
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(path));
    if (!pdf)
        return PdfOutcome::Corrupt;
    if (pdf->is_locked())
        return PdfOutcome::Encrypted;
    const int count = pdf->pages();
    for (int i = 0; i < count; ++i) {
        if (!pages->Going())
            return PdfOutcome::Read;
        std::unique_ptr<poppler::page> page(pdf->create_page(i));
        if (!page)
            continue;
        const poppler::byte_array text =
            page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
        if (!pages->Page(std::string_view(text.data(), text.size())))
            return PdfOutcome::Read;
    }
    return PdfOutcome::Read;
}
