// The text of Office Open XML (.docx .xlsx .pptx) and OpenDocument (.odt .ods .odp) files: the
// XML parts of their ZIP container that hold the text, read with a streaming XML reader.
#pragma once

#include "documents/document_budget.h"
#include "documents/document_kind.h"

namespace ferrisk {

/// Streams the text of the ZIP document open at the descriptor `fd` (a seekable local file: the
/// central directory is read first) to the budget's sink. `kind` is OfficeOpenXml or
/// OpenDocument. Encrypted entries, a container that is not a ZIP, broken XML and a document
/// without a text part fail with a message saying so.
Status ReadOfficeText(int fd, DocumentKind kind, DocumentBudget& budget);

} // namespace ferrisk
