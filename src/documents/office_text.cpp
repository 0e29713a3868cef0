// Office Open XML and OpenDocument text: libarchive's seekable ZIP reader finds the parts, and
// libxml2's xmlTextReader streams each part, so a big sheet is never held as a whole tree.
#include "documents/office_text.h"

#include <archive.h>
#include <archive_entry.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

namespace ferrisk {

namespace {

/// "corrupt: " and libarchive's words for what went wrong; it may have none.
Status Corrupt(archive* zip) {
    const char* error = archive_error_string(zip);
    return Status::Error(std::string("corrupt: ") + (error ? error : "unreadable archive data"));
}

/// How the text of one kind of part is found in its XML: the text of `textElements` is taken;
/// `lineEnds` end a line when they close, `tabEnds` add a tab when they close; `lineBreaks`
/// and `tabs` are empty elements that stand for a line break or a tab.
struct PartRules {
    std::array<std::string_view, 2> textElements;
    std::array<std::string_view, 3> lineEnds;
    std::array<std::string_view, 2> tabEnds;
    std::array<std::string_view, 3> lineBreaks;
    std::array<std::string_view, 2> tabs;
    /// A spreadsheet's cells: the value of a cell whose type is "s" is an index into the shared
    /// strings (read from their own part), not text.
    bool sheetCells = false;
};

// Word: runs of text in <w:t>, paragraphs <w:p>, <w:tab/>, <w:br/> and <w:cr/>.
constexpr PartRules kWordRules{{"t", ""}, {"p", "", ""}, {"", ""}, {"br", "cr", ""}, {"tab", ""}};
// Excel: shared strings <si><t>, inline strings <is><t> and values <c><v> of the sheets.
constexpr PartRules kSheetRules{{"t", "v"},   {"si", "row", ""}, {"c", ""},
                                {"", "", ""}, {"", ""},          true};
// PowerPoint: <a:t> in paragraphs <a:p>, <a:br/>.
constexpr PartRules kSlideRules{{"t", ""}, {"p", "", ""}, {"", ""}, {"br", "", ""}, {"", ""}};
// OpenDocument: the text of paragraphs <text:p> and headings <text:h>, with <text:tab/>,
// <text:line-break/> and <text:s/> (a space); table cells end with a tab.
constexpr PartRules kOpenDocumentRules{
    {"p", "h"}, {"p", "h", ""}, {"table-cell", ""}, {"line-break", "", ""}, {"tab", "s"}};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

/// The rules of the part named `name`, or null when the part holds no text to search.
const PartRules* RulesOfPart(std::string_view name, DocumentKind kind) {
    if (kind == DocumentKind::OpenDocument)
        return name == "content.xml" ? &kOpenDocumentRules : nullptr;
    if (!EndsWith(name, ".xml"))
        return nullptr;
    if (name == "word/document.xml" || name == "word/footnotes.xml" ||
        name == "word/endnotes.xml" || name == "word/comments.xml" ||
        StartsWith(name, "word/header") || StartsWith(name, "word/footer"))
        return &kWordRules;
    if (name == "xl/sharedStrings.xml" || StartsWith(name, "xl/worksheets/sheet"))
        return &kSheetRules;
    if (StartsWith(name, "ppt/slides/slide") || StartsWith(name, "ppt/notesSlides/notesSlide"))
        return &kSlideRules;
    return nullptr;
}

/// What the XML reader's input callback reads from: the current ZIP entry, counted against the
/// budget.
struct EntryInput {
    archive* zip;
    DocumentBudget& budget;
    Status failure;
};

int ReadEntry(void* context, char* buffer, int length) {
    auto& input = *static_cast<EntryInput*>(context);
    const la_ssize_t n = archive_read_data(input.zip, buffer, static_cast<std::size_t>(length));
    if (n < 0) {
        input.failure = Corrupt(input.zip);
        return -1;
    }
    if (Status ok = input.budget.Expand(n); !ok.ok()) {
        input.failure = ok;
        return -1;
    }
    return static_cast<int>(n);
}

int CloseEntry(void*) {
    return 0;
}

void IgnoreXmlError(void*, xmlErrorPtr) {}

std::string_view NodeName(xmlTextReaderPtr reader) {
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

/// Streams the text of the current entry (an XML part) by `rules`.
Status ReadPart(EntryInput& input, const PartRules& rules, std::string_view partName) {
    using Reader = std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)>;
    // No network, no external DTD, no entity substitution: a hostile part cannot reach out or
    // expand entities without bound.
    Reader reader(xmlReaderForIO(ReadEntry, CloseEntry, &input, nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                     XML_PARSE_COMPACT),
                  &xmlFreeTextReader);
    if (!reader)
        return Status::Error("out of memory");
    xmlTextReaderSetStructuredErrorHandler(reader.get(), IgnoreXmlError, nullptr);
    int textDepth = 0;        // open elements whose text is taken
    bool sharedIndex = false; // inside a cell whose value is a shared-string index
    DocumentBudget& budget = input.budget;
    int step;
    while ((step = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT) {
            const std::string_view name = NodeName(reader.get());
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            if (rules.sheetCells && name == "c") {
                xmlChar* cellType = xmlTextReaderGetAttribute(reader.get(), BAD_CAST "t");
                sharedIndex =
                    cellType != nullptr && std::strcmp(reinterpret_cast<char*>(cellType), "s") == 0;
                xmlFree(cellType);
            }
            if (Among(rules.lineBreaks, name))
                budget.Emit("\n");
            else if (Among(rules.tabs, name))
                budget.Emit(name == "s" ? " " : "\t");
            else if (Among(rules.textElements, name) && !empty && !(name == "v" && sharedIndex))
                ++textDepth;
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            const std::string_view name = NodeName(reader.get());
            if (Among(rules.textElements, name) && textDepth > 0 && !(name == "v" && sharedIndex))
                --textDepth;
            if (Among(rules.lineEnds, name))
                budget.Emit("\n");
            else if (Among(rules.tabEnds, name))
                budget.Emit("\t");
        } else if (textDepth > 0 &&
                   (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                    type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
            const xmlChar* value = xmlTextReaderConstValue(reader.get());
            if (value)
                budget.Emit(reinterpret_cast<const char*>(value));
        }
        if (budget.Stopped())
            return Status::Ok();
    }
    if (!input.failure.ok())
        return input.failure;
    if (step < 0)
        return Status::Error("corrupt: " + std::string(partName) + " is not well-formed XML");
    return Status::Ok();
}

} // namespace

Status ReadOfficeText(int fd, DocumentKind kind, DocumentBudget& budget) {
    char magic[8] = {};
    if (::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
        std::string_view(magic, sizeof magic) == kCompoundFileMagic)
        return Status::Error("encrypted (a password-protected Office file)");
    static std::once_flag ready;
    std::call_once(ready, [] {
        xmlInitParser();
        // libarchive turns ZIP entry times into time_t with mktime, which sets up the time zone
        // on its first call; done once here, before any two threads read ZIPs at the same time.
        tzset();
    });
    using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;
    Archive zip(archive_read_new(), &archive_read_free);
    if (!zip)
        return Status::Error("out of memory");
    // The seekable reader trusts the central directory, as Office programs do; the streaming one
    // would also take entries that the directory no longer lists.
    archive_read_support_format_zip_seekable(zip.get());
    if (archive_read_open_fd(zip.get(), fd, 64 * 1024) != ARCHIVE_OK)
        return Corrupt(zip.get());
    bool anyPart = false;
    EntryInput input{zip.get(), budget, Status::Ok()};
    for (;;) {
        if (Status ok = budget.Check(); !ok.ok())
            return ok;
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(zip.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN)
            return Corrupt(zip.get());
        const char* rawName = archive_entry_pathname(entry);
        const std::string_view name = rawName ? rawName : "";
        const PartRules* rules = RulesOfPart(name, kind);
        if (rules == nullptr)
            continue;
        if (archive_entry_is_encrypted(entry))
            return Status::Error("encrypted");
        if (archive_entry_size_is_set(entry) &&
            archive_entry_size(entry) > budget.Limits().maxExpandedBytes)
            return Status::Error("expands to more than " +
                                 LimitText(budget.Limits().maxExpandedBytes));
        anyPart = true;
        if (Status read = ReadPart(input, *rules, name); !read.ok())
            return read;
        if (budget.Stopped())
            return Status::Ok();
        // Parts of a document are separate texts: a word never runs from one into the next.
        budget.Emit("\n");
    }
    if (!anyPart)
        return Status::Error("corrupt: no text part in the document");
    return Status::Ok();
}

} // namespace ferrisk
