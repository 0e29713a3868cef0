// DetectDocument and ReadDocumentText: which reader a file needs, and the dispatch to it.
#include "documents/document_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace ferrisk {

namespace {

std::string LowerExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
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

} // namespace

DocumentKind DetectDocument(std::string_view fileName, std::span<const char> head) {
    static constexpr std::array<std::string_view, 3> ooxml{"docx", "xlsx", "pptx"};
    static constexpr std::array<std::string_view, 3> odf{"odt", "ods", "odp"};
    const std::string ext = LowerExtension(fileName);
    const bool zip = StartsWith(head, std::string_view("PK\x03\x04", 4));
    if (std::find(ooxml.begin(), ooxml.end(), ext) != ooxml.end())
        return zip ? DocumentKind::OfficeOpenXml : DocumentKind::None;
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
    (void)source;
    (void)limits;
    (void)cancel;
    (void)sink;
    if (kind == DocumentKind::None)
        return Status::Error("not a document");
    return Status::Error("this kind of document cannot be read yet");
}

} // namespace ferrisk
