// What the PDF module (ferrisk-pdf.so, the only part of Ferrisk that links poppler) and the
// program that opens it agree on. Poppler and the libraries below it (fonts, images, NSS) cost a
// third of a run's start-up when linked; opened on the first PDF, only runs that read one pay.
#pragma once

#include <string_view>

namespace ferrisk {

/// Where the text of a PDF goes, page by page; implemented by the program.
class PdfPages {
public:
    virtual ~PdfPages() = default;
    /// False when the reading is to end now (the document budget ran out or it was cancelled).
    virtual bool Going() = 0;
    /// One page's text in UTF-8; false when no more is wanted.
    virtual bool Page(std::string_view utf8) = 0;
};

/// What the module's reading came to.
enum class PdfOutcome : int { Read = 0, Corrupt = 1, Encrypted = 2 };

/// The module's one entry point, looked up by this name: reads the PDF file at `path` into
/// `pages`. Poppler's process-wide state (its global parameters, font and cache tables) is not
/// documented as safe for several threads, so a process calls it from one thread at a time: the
/// programs read PDFs in their document helpers (ferrisk-docs), one PDF per helper, and several
/// helpers read in parallel.
using ReadPdfFunction = PdfOutcome (*)(const char* path, PdfPages* pages);
inline constexpr char kReadPdfSymbol[] = "ferrisk_read_pdf";
/// The module's file name, found beside the program or in its private folder.
inline constexpr char kPdfModuleName[] = "ferrisk-pdf.so";

} // namespace ferrisk
