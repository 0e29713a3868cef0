// TFTPListingReader: an FTP listing parsed line by line as it arrives.
#include "network/ftp_listing_reader.h"

#include <utility>

namespace ferrisk {

TFTPListingReader::TFTPListingReader(OnEntry onEntry, TFTPListItems::Clock clock,
                                     std::size_t maxLine)
    : onEntry_(std::move(onEntry)), parser_(std::move(clock)), maxLine_(maxLine) {}

void TFTPListingReader::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!tooLong_) {
            if (line_.size() + piece.size() > maxLine_) {
                // The rest of this line is skipped as it comes; its start is let go at once.
                tooLong_ = true;
                std::string().swap(line_);
            } else {
                line_.append(piece);
            }
        }
        if (end == std::string_view::npos)
            return;
        endLine();
        bytes.remove_prefix(end + 1);
    }
}

void TFTPListingReader::Finish() {
    if (!line_.empty() || tooLong_)
        endLine();
}

void TFTPListingReader::endLine() {
    const bool first = std::exchange(firstLine_, false);
    if (std::exchange(tooLong_, false)) {
        ++unparsed_;
        return;
    }
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    if (!TFTPListItems::IsListingNoise(line_, first)) {
        TFTPListItem entry;
        entry.RawLine = line_;
        if (parser_.ParseUnixLine(entry)) {
            ++entries_;
            onEntry_(entry);
        } else {
            ++unparsed_;
        }
    }
    line_.clear();
}

} // namespace ferrisk
