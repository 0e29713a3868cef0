// The text layer of a PDF file, page by page, read with poppler-cpp.
#pragma once

#include "documents/document_budget.h"

#include <string>

namespace ferrisk {

/// Streams the text of the PDF file at `path` (a local file or a private copy), one page after
/// the other with a line break between them, to the budget's sink. A file that poppler cannot
/// load is corrupt; one that needs a password to open is encrypted.
Status ReadPdfText(const std::string& path, DocumentBudget& budget);

} // namespace ferrisk
