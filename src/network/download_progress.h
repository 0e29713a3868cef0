// DownloadProgress: what a single-file FTP download shows while it runs (the desktop
// application's progress dialog, ferrisk-cli's progress line) and how it is cancelled.
#pragma once

#include <cstdint>
#include <string>

namespace ferrisk {

/// Progress of one download. The calls come on the thread that runs the download, in the order
/// Start, SetPosition..., Finish; CancelRequested is polled at least every 100 ms meanwhile.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;

    /// The transfer of `url` begins; `maximum` is the file's size as the server reports it, or 0
    /// when it reports none.
    virtual void Start(const std::string& url, std::int64_t maximum) = 0;
    /// Bytes transferred so far.
    virtual void SetPosition(std::int64_t position) = 0;
    /// True once the user asked to cancel: the transfer is aborted and nothing is kept.
    virtual bool CancelRequested() const = 0;
    /// The transfer has ended (fetched, failed or cancelled).
    virtual void Finish() = 0;
};

} // namespace ferrisk
