// DetectDocument and ReadDocumentText: which reader a file needs, and the dispatch to it.
#include "documents/document_text.h"

#include "documents/document_budget.h"
#include "documents/office_text.h"
#include "documents/pdf_text.h"
#include "documents/random_access_file.h"
#include "documents/rtf_text_filter.h"
#include "documents/utf16_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

namespace {

std::string LowerExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(base.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool StartsWith(std::span<const char> head, std::string_view magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

/// UTF-16 text without a byte-order mark: among its first characters, the high (or low) byte of
/// every other byte is NUL and the other bytes are not, which ASCII-range text in UTF-16 shows and
/// binary files rarely do. Returns 1 for little-endian, 2 for big-endian, 0 for neither.
int Utf16ByNuls(std::span<const char> head) {
    const std::size_t pairs = std::min<std::size_t>(head.size() / 2, 64);
    if (pairs < 2)
        return 0;
    std::size_t evenNul = 0, oddNul = 0, evenText = 0, oddText = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const char even = head[2 * i], odd = head[2 * i + 1];
        evenNul += even == '\0';
        oddNul += odd == '\0';
        evenText += even != '\0';
        oddText += odd != '\0';
    }
    // Nearly all high bytes NUL, nearly no low byte NUL.
    if (oddNul * 10 >= pairs * 9 && evenText * 10 >= pairs * 9)
        return 1;
    if (evenNul * 10 >= pairs * 9 && oddText * 10 >= pairs * 9)
        return 2;
    return 0;
}

/// Reads `source` to its end, block by block, and hands the text `convert` makes of each block
/// to the budget's sink. These formats are read front to back and shrink or keep their size, so
/// only cancellation bounds them, as it bounds the search of any other file.
template <typename Convert, typename Finish>
Status StreamText(ByteSource& source, const CancelToken* cancel, DocumentBudget& budget,
                  Convert convert, Finish finish) {
    std::vector<char> buffer(128 * 1024);
    std::string text;
    for (;;) {
        if (IsCancelled(cancel))
            return Status::Error(std::string(kDocumentCancelled));
        const ReadResult read = source.Read(buffer);
        if (!read.status.ok())
            return read.status;
        text.clear();
        if (read.count == 0) {
            finish(text);
            budget.Emit(text);
            return Status::Ok();
        }
        convert(std::string_view(buffer.data(), read.count), text);
        if (!budget.Emit(text))
            return Status::Ok();
    }
}

} // namespace

DocumentKind DetectDocument(std::string_view fileName, std::span<const char> head) {
    static constexpr std::array<std::string_view, 3> ooxml{"docx", "xlsx", "pptx"};
    static constexpr std::array<std::string_view, 3> odf{"odt", "ods", "odp"};
    const std::string ext = LowerExtension(fileName);
    const bool zip = StartsWith(head, std::string_view("PK\x03\x04", 4));
    if (std::find(ooxml.begin(), ooxml.end(), ext) != ooxml.end())
        return zip || StartsWith(head, kCompoundFileMagic) ? DocumentKind::OfficeOpenXml
                                                           : DocumentKind::None;
    if (std::find(odf.begin(), odf.end(), ext) != odf.end())
        return zip ? DocumentKind::OpenDocument : DocumentKind::None;
    if (StartsWith(head, "%PDF-"))
        return DocumentKind::Pdf;
    if (StartsWith(head, "{\\rtf"))
        return DocumentKind::Rtf;
    if (StartsWith(head, "\xEF\xBB\xBF"))
        return DocumentKind::Utf8BomText;
    if (StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF") || Utf16ByNuls(head) != 0)
        return DocumentKind::Utf16Text;
    return DocumentKind::None;
}

Status ReadDocumentText(ByteSource& source, DocumentKind kind, const DocumentLimits& limits,
                        const CancelToken* cancel,
                        const std::function<bool(std::string_view utf8)>& sink) {
    DocumentBudget budget(limits, cancel, sink, source.Size().value_or(0));
    switch (kind) {
    case DocumentKind::OfficeOpenXml:
    case DocumentKind::OpenDocument:
    case DocumentKind::Pdf: {
        RandomAccessFile file;
        if (Status opened = file.Open(source, budget); !opened.ok())
            return opened;
        return kind == DocumentKind::Pdf ? ReadPdfText(file.Path(), budget)
                                         : ReadOfficeText(file.Descriptor(), kind, budget);
    }
    case DocumentKind::Rtf: {
        RtfTextFilter filter;
        return StreamText(
            source, cancel, budget,
            [&](std::string_view block, std::string& out) { filter.Feed(block, out); },
            [&](std::string& out) { filter.Finish(out); });
    }
    case DocumentKind::Utf16Text: {
        std::optional<Utf16Decoder> decoder;
        return StreamText(
            source, cancel, budget,
            [&](std::string_view block, std::string& out) {
                if (!decoder)
                    decoder.emplace(Utf16Decoder::BigEndian(block));
                decoder->Feed(block, out);
            },
            [&](std::string& out) {
                if (decoder)
                    decoder->Finish(out);
            });
    }
    case DocumentKind::Utf8BomText: {
        std::size_t bomLeft = 3;
        return StreamText(
            source, cancel, budget,
            [&](std::string_view block, std::string& out) {
                const std::size_t drop = std::min(bomLeft, block.size());
                bomLeft -= drop;
                out.append(block.substr(drop));
            },
            [](std::string&) {});
    }
    case DocumentKind::None:
        break;
    }
    return Status::Error("not a document");
}

} // namespace ferrisk
