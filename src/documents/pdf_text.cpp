// PDF text through the PDF module (pdf_module.h), opened on the first PDF a run reads.
#include "documents/pdf_text.h"

#include "documents/pdf_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace ferrisk {

namespace {

// The module beside the program (the build folder), else in the private folder of an
// installation, named relative to the programs' folder as the SMB helper is.
std::string modulePath() {
    std::error_code ec;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const auto beside = folder / kPdfModuleName;
    if (!ec && std::filesystem::exists(beside, ec))
        return beside.string();
    return (folder / FERRISK_HELPERDIR_FROM_BINDIR / kPdfModuleName).lexically_normal().string();
}

struct Module {
    ReadPdfFunction read = nullptr;
    std::string problem;
};

// Opened once and kept for the life of the process.
const Module& pdfModule() {
    static const Module module = [] {
        Module m;
        const std::string path = modulePath();
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            m.problem = "PDF text cannot be read: " + std::string(why ? why : path);
            return m;
        }
        m.read = reinterpret_cast<ReadPdfFunction>(::dlsym(handle, kReadPdfSymbol));
        if (!m.read)
            m.problem = "PDF text cannot be read: " + path + " has no " + kReadPdfSymbol;
        return m;
    }();
    return module;
}

// The module's pages into the document budget, keeping the first status that ended the reading.
class BudgetPages : public PdfPages {
public:
    explicit BudgetPages(DocumentBudget& budget) : budget_(budget) {}
    bool Going() override {
        status_ = budget_.Check();
        return status_.ok();
    }
    bool Page(std::string_view utf8) override {
        status_ = budget_.Expand(static_cast<std::int64_t>(utf8.size()));
        if (!status_.ok())
            return false;
        return budget_.Emit(utf8) && budget_.Emit("\n");
    }
    const Status& Ended() const { return status_; }

private:
    DocumentBudget& budget_;
    Status status_ = Status::Ok();
};

} // namespace

Status ReadPdfText(const std::string& path, DocumentBudget& budget) {
    const Module& module = pdfModule();
    if (!module.read)
        return Status::Error(module.problem);
    BudgetPages pages(budget);
    switch (module.read(path.c_str(), &pages)) {
    case PdfOutcome::Corrupt:
        return Status::Error("corrupt: not a readable PDF file");
    case PdfOutcome::Encrypted:
        return Status::Error("encrypted");
    case PdfOutcome::Read:
        break;
    }
    return pages.Ended();
}

} // namespace ferrisk
