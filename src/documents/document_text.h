// The text of documents for the content searches: Office Open XML and OpenDocument files, PDF
// text layers, RTF and plain text in UTF-16 or UTF-8 with a byte-order mark, streamed as UTF-8.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"
#include "documents/document_kind.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace ferrisk {

/// The kind of the document named `fileName` whose first bytes are `head` (a few KB; fewer for a
/// short file). Office Open XML and OpenDocument files are known by their extension and the ZIP
/// signature, PDF and RTF by their signature, UTF-16 text by its byte-order mark or by the NUL
/// bytes of its first characters, UTF-8 text by its byte-order mark. A ".docx" that is not a ZIP
/// is None, and so is every file that needs no conversion; except that a password-protected
/// Office Open XML file, which Office stores as an OLE compound file (kCompoundFileMagic), is
/// OfficeOpenXml, so that it is skipped as encrypted rather than searched as bytes.
DocumentKind DetectDocument(std::string_view fileName, std::span<const char> head);

/// Streams the text of the document read from `source` (from its first byte) to `sink` in UTF-8
/// pieces; `sink` returns false to stop early, which is a success. The token (may be null) is
/// checked between pieces; a cancelled read returns a failure whose message is "cancelled".
/// A document over a limit, encrypted or corrupt returns a failure whose message says why
/// (without the file's name; the caller writes "skipped: " and the name before it).
Status ReadDocumentText(ByteSource& source, DocumentKind kind, const DocumentLimits& limits,
                        const CancelToken* cancel,
                        const std::function<bool(std::string_view utf8)>& sink);

} // namespace ferrisk
