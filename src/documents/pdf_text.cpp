// PDF text through poppler-cpp, page by page.
#include "documents/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace ferrisk {

namespace {

void IgnorePopplerMessage(const std::string&, void*) {}

// Poppler keeps process-wide state (its global parameters, font and cache tables) that is not
// documented as safe for documents read on several threads at once, so one PDF is read at a time.
std::mutex& PopplerLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

Status ReadPdfText(const std::string& path, DocumentBudget& budget) {
    std::lock_guard<std::mutex> guard(PopplerLock());
    // Broken files make poppler print its complaints on stderr; the skip line says enough.
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(IgnorePopplerMessage, nullptr); });
    if (Status ok = budget.Check(); !ok.ok())
        return ok;
    std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(path));
    if (!pdf)
        return Status::Error("corrupt: not a readable PDF file");
    if (pdf->is_locked())
        return Status::Error("encrypted");
    const int pages = pdf->pages();
    for (int i = 0; i < pages; ++i) {
        if (Status ok = budget.Check(); !ok.ok())
            return ok;
        std::unique_ptr<poppler::page> page(pdf->create_page(i));
        if (!page)
            continue;
        const poppler::byte_array text =
            page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
        if (Status ok = budget.Expand(static_cast<std::int64_t>(text.size())); !ok.ok())
            return ok;
        if (!budget.Emit(std::string_view(text.data(), text.size())) || !budget.Emit("\n"))
            return Status::Ok();
    }
    return Status::Ok();
}

} // namespace ferrisk
