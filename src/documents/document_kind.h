// The kinds of document whose text is read instead of their bytes, and the bounds on reading one.
#pragma once

#include <cstdint>
#include <string_view>

namespace ferrisk {

/// The signature of an OLE compound file.
inline constexpr std::string_view kCompoundFileMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

/// The kinds of document whose text is read instead of their raw bytes.
enum class DocumentKind { None, OfficeOpenXml, OpenDocument, Pdf, Rtf, Utf16Text, Utf8BomText };

/// Bounds on the work one document may cause; a document over one of them is skipped.
struct DocumentLimits {
    /// Bytes of text and XML expanded from one document, at most.
    std::int64_t maxExpandedBytes = 256LL * 1024 * 1024;
    /// Expanded bytes per packed byte of a compressed part, at most (a ZIP bomb exceeds it).
    std::int64_t maxRatio = 200;
    /// Seconds spent on one document, at most.
    int maxSeconds = 30;
    /// The address space of a document helper, at most: what a hostile document can make its
    /// reader allocate before the reader fails.
    std::int64_t maxMemoryBytes = 512LL * 1024 * 1024;
    /// Seconds of processor time a document helper spends on one document, at most.
    int maxCpuSeconds = 30;
};

} // namespace ferrisk
