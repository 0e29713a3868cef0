// A name search in the file index: the store narrows by the masks' plain parts, the engine's
// mask matcher and filter test decide with the rules of each folder's source.
#include "index/file_index.h"

#include "catalogues/search_ftp.h"
#include "engine/match/file_filter.h"
#include "engine/match/mask_match.h"
#include "index/index_rows.h"

#include <algorithm>
#include <chrono>

namespace ferrisk {
namespace {

struct MaskSet {
    std::vector<CompiledMask> masks;
    bool usable = true; // a malformed mask takes no file
};

MaskSet Compile(const std::vector<std::string>& masks, MaskFlavour flavour) {
    MaskSet set;
    for (const auto& mask : masks) {
        set.masks.emplace_back(mask, flavour);
        if (!set.masks.back().status())
            set.usable = false;
    }
    return set;
}

bool Taken(const MaskSet& set, const std::string& name, bool inclusive) {
    if (!set.usable)
        return false;
    bool any = false;
    for (const auto& mask : set.masks)
        if (mask.Matches(name)) {
            any = true;
            break;
        }
    return any == inclusive;
}

} // namespace

bool IsFtpFolder(const std::string& folder) { return ProtocolOfAddress(folder).has_value(); }

std::string WithoutCredentials(const std::string& text) {
    const auto scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const auto hostStart = scheme + 3;
    const auto pathStart = text.find('/', hostStart);
    const auto at = text.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < hostStart)
        return text;
    return text.substr(0, hostStart) + text.substr(at + 1);
}

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string MaskLiteral(const std::string& mask) {
    // Runs of characters that match only themselves under both rules: wildcards, character
    // sets of the plain rule, and the dots that the enumeration rule lets match nothing (before
    // a wildcard, at the end) end a run. Characters other than ASCII end it too: the store's
    // narrowing folds ASCII letters only.
    std::string best, run;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (std::size_t k = 0; k < mask.size(); ++k) {
        const char c = mask[k];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '[') {
            endRun();
            // A set of the plain rule; without its "]" the mask takes nothing by that rule
            // and the "[" is a plain character by the other.
            if (const auto close = mask.find(']', k + 1); close != std::string::npos)
                k = close;
            continue;
        }
        const bool dotNothing =
            c == '.' && (k + 1 == mask.size() || mask[k + 1] == '*' || mask[k + 1] == '?');
        if (c == '*' || c == '?' || c == '%' || c == '_' || c == ']' || byte >= 0x80 ||
            byte < 0x20 || dotNothing) {
            endRun();
            continue;
        }
        run += c;
    }
    endRun();
    return best.size() >= 3 ? best : std::string();
}

Status SearchIndex(IndexStore& store, const IndexQuery& query,
                   const std::function<bool(const IndexAnswer&)>& each) {
    const bool inclusive = query.masksInclusive;
    // Inclusive masks follow the enumeration rule on shares and local folders and the plain
    // rule on FTP servers; exclusive masks always follow the plain rule.
    const MaskSet folderMasks =
        Compile(query.masks, inclusive ? MaskFlavour::Enumeration : MaskFlavour::Plain);
    const MaskSet ftpMasks = Compile(query.masks, MaskFlavour::Plain);

    // Inclusive masks that each have a plain part narrow the candidates to names holding one
    // of them; a mask without one (or exclusive masks) needs every name.
    std::vector<std::string> literals;
    if (inclusive) {
        for (const auto& mask : query.masks) {
            std::string plain = MaskLiteral(mask);
            if (plain.empty()) {
                literals.clear();
                break;
            }
            literals.push_back(std::move(plain));
        }
    }

    IndexAnswer answer;
    // Rows are checked again as they are read: one that a writer other than this program put
    // in the index ("/home/al/../../etc/", a name holding "/") is never answered. The folder is
    // checked once for all its files, which come together.
    std::string checkedFolder;
    bool folderTaken = false;
    return store.Candidates(literals, [&](const IndexedFile& file) {
        if (file.folder != checkedFolder || checkedFolder.empty()) {
            checkedFolder = file.folder;
            folderTaken = IndexedFolderProblem(file.folder).empty() &&
                          (query.within.empty() ||
                           std::any_of(query.within.begin(), query.within.end(),
                                       [&](const std::string& root) {
                                           return FolderWithin(file.folder, root);
                                       }));
        }
        if (!folderTaken || !IndexedNameProblem(file.name, file.folder.back()).empty())
            return true;
        const bool ftp = IsFtpFolder(file.folder);
        if (!Taken(ftp ? ftpMasks : folderMasks, file.name, inclusive))
            return true;
        ResultRow& row = answer.row;
        row.size = file.size;
        if (ftp) {
            row.lastWrite = file.lastWrite;
            row.attr.clear();
            if (!FtpFilterPasses(query.filter, {file.size, row.lastWrite, TimeOf(row.lastWrite), {}}))
                return true;
        } else {
            row.lastWrite = TwoSecondResolution(file.lastWrite);
            row.attr = AttrText(file.attributes);
            if (!FilterPasses(query.filter,
                              {file.size, row.lastWrite, TimeOfDay(row.lastWrite), row.attr}))
                return true;
        }
        row.filename = file.folder + file.name;
        row.relevancy.clear();
        answer.file = &file;
        return each(answer);
    });
}

} // namespace ferrisk
