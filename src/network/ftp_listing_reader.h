// TFTPListingReader: reads an FTP folder listing while its bytes arrive. It cuts them into lines
// and parses each line at once, by the rules of TFTPListItems, so that neither the text of a
// listing nor its lines are ever kept whole: a listing of many megabytes costs one line of
// buffer, and what stays is what the caller keeps of each entry.
#pragma once

#include "network/ftp_list_items.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ferrisk {

class TFTPListingReader {
public:
    /// The longest line read. File names are at most a few hundred bytes, so a longer line is
    /// no entry of any real listing: it is dropped as unparsed, without being buffered.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    /// Gets each entry parsed, in listing order; the entry may be moved from.
    using OnEntry = std::function<void(TFTPListItem& entry)>;

    /// `clock`: as for TFTPListItems (the system clock when empty).
    explicit TFTPListingReader(OnEntry onEntry, TFTPListItems::Clock clock = {},
                               std::size_t maxLine = kMaxLine);

    /// Takes the next bytes of the listing; every line they complete is parsed and handed on.
    void Feed(std::string_view bytes);
    /// Ends the listing: a last line without a line end is parsed too.
    void Finish();

    /// Entries handed on so far.
    std::size_t Entries() const { return entries_; }
    /// Lines that gave no entry, neither as a "total" line nor as a blank one (too long, or not
    /// a line of the UNIX long listing form).
    std::size_t Unparsed() const { return unparsed_; }
    /// Bytes of the unfinished line held; never more than the longest line read.
    std::size_t Buffered() const { return line_.size(); }

private:
    void endLine();

    OnEntry onEntry_;
    TFTPListItems parser_;
    std::size_t maxLine_;
    std::string line_;
    bool tooLong_ = false; // the line being read has outgrown maxLine_
    bool firstLine_ = true;
    std::size_t entries_ = 0;
    std::size_t unparsed_ = 0;
};

} // namespace ferrisk
