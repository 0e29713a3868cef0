// TFTPListingReader: a listing read as its bytes arrive gives the entries that ParseListing gives
// for its lines, however the bytes are cut, while holding no more than one line of it.
#include "network/ftp_listing_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

TFTPListItems::Clock june2004() {
    const TDateTime now = EncodeDateTime({2004, 6, 15}, {12, 0, 0, 0});
    return [now] { return now; };
}

/// What a reader gave: the entries' names, types, sizes and dates, and its counts.
struct Read {
    std::vector<std::string> entries;
    std::size_t unparsed = 0;
    std::size_t mostBuffered = 0;
};

std::string describe(const TFTPListItem& e) {
    return e.FileName + "|" + std::to_string(static_cast<int>(e.ItemType)) + "|" +
           std::to_string(e.Size) + "|" + std::to_string(e.ModifiedDate) + "|" + e.LinkTarget;
}

/// Feeds `listing` in pieces of `piece` bytes.
Read readInPieces(const std::string& listing, std::size_t piece,
                  std::size_t maxLine = TFTPListingReader::kMaxLine) {
    Read out;
    TFTPListingReader reader(
        [&](TFTPListItem& entry) { out.entries.push_back(describe(entry)); }, june2004(),
        maxLine);
    for (std::size_t at = 0; at < listing.size(); at += piece) {
        reader.Feed(std::string_view(listing).substr(at, piece));
        out.mostBuffered = std::max(out.mostBuffered, reader.Buffered());
    }
    reader.Finish();
    EXPECT_EQ(reader.Entries(), out.entries.size());
    out.unparsed = reader.Unparsed();
    return out;
}

TEST(FtpListingReader, GivesWhatParseListingGivesHoweverTheBytesAreCut) {
    const std::vector<std::string> lines = {
        "total 48",
        "drwxr-xr-x 2 ftp ftp 4096 Mar 05 2003 pub",
        "",
        "-rw-r--r-- 1 ftp ftp 1024 Jan 15 10:30 report  final.txt",
        "this line is not a listing line",
        " \t ",
        "lrwxrwxrwx 1 root root 11 Jan 01 2000 latest -> release",
        "-rw-r--r-- 1 ftp ftp 7 Dec 24 2003 a\rcarriage.txt",
        "-rw-r--r-- 1 ftp ftp 3 Apr 31 2003 bad-date",
        "-rw-r--r-- 1 ftp ftp 5 Mar 05 2003 last without a line end",
    };
    TFTPListItems whole(june2004());
    const std::size_t unparsed = whole.ParseListing(lines);
    std::vector<std::string> expected;
    for (const TFTPListItem& entry : whole)
        expected.push_back(describe(entry));
    ASSERT_EQ(expected.size(), 5u);

    // The same lines as a server sends them: CR LF after each but the last (one with LF only).
    std::string listing;
    for (std::size_t i = 0; i < lines.size(); ++i)
        listing += lines[i] + (i + 1 == lines.size() ? "" : i == 3 ? "\n" : "\r\n");
    std::size_t longest = 0;
    for (const auto& line : lines)
        longest = std::max(longest, line.size() + 1);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                              std::size_t{64}, listing.size()}) {
        const Read read = readInPieces(listing, piece);
        EXPECT_EQ(read.entries, expected) << "pieces of " << piece;
        EXPECT_EQ(read.unparsed, unparsed) << "pieces of " << piece;
        EXPECT_LE(read.mostBuffered, longest) << "pieces of " << piece;
    }
}

// A line without end (a hostile server, or a file that is no listing) is never held whole: past
// the longest line read it is dropped as it comes, and the lines after it still count.
TEST(FtpListingReader, ALineLongerThanTheBoundIsDroppedWithoutBeingHeld) {
    const std::string good = "-rw-r--r-- 1 ftp ftp 1 Mar 05 2003 after.txt";
    struct Case {
        const char* what;
        std::string listing;
        std::size_t unparsed;
        std::vector<std::string> names;
    } cases[] = {
        {"a first line of 1 MB", std::string(1 << 20, 'x') + "\r\n" + good, 1, {"after.txt"}},
        {"a long line between", good + "\n" + std::string(300000, 'y') + "\n" + good, 1,
         {"after.txt", "after.txt"}},
        {"an endless last line", good + "\n" + std::string(1 << 20, 'z'), 1, {"after.txt"}},
        {"a line of exactly the bound", std::string(100, 'w') + "\n" + good, 1, {"after.txt"}},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{1000}, std::size_t{4096}, c.listing.size()}) {
            const Read read = readInPieces(c.listing, piece, 100);
            EXPECT_LE(read.mostBuffered, 100u) << c.what;
            EXPECT_EQ(read.unparsed, c.unparsed) << c.what;
            ASSERT_EQ(read.entries.size(), c.names.size()) << c.what;
            for (std::size_t i = 0; i < c.names.size(); ++i)
                EXPECT_EQ(read.entries[i].substr(0, read.entries[i].find('|')), c.names[i])
                    << c.what;
        }
    }
}

} // namespace
} // namespace ferrisk
