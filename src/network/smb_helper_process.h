// SmbHelperProcess: one ferrisk-smb helper, started on demand, spoken to over a socket, and
// ended when it is no longer needed, when it hangs, or when the caller stops.
#pragma once

#include "base/cancel_token.h"
#include "network/smb_options.h"
#include "network/smb_protocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferrisk {

/// The end of one request.
struct SmbAnswer {
    enum Kind {
        Done,      ///< the helper answered; `error` is its errno (0: success)
        Cancelled, ///< the caller's token was set; the helper was ended
        Failed,    ///< the helper could not be started, crashed, hung or broke the protocol
    };
    Kind kind = Failed;
    int error = 0;
    std::string message; ///< the helper's text, or what went wrong with the helper
    std::int64_t value = 0;

    bool Ok() const { return kind == Done && error == 0; }
};

/// A helper process used by one thread. Requests are answered one at a time. Once the helper
/// has crashed, hung or been stopped, every later request fails at once with the same text:
/// a target whose helper broke is not retried.
class SmbHelperProcess {
public:
    /// `browse`: a helper for workgroup and server lists (NT1 only).
    SmbHelperProcess(SmbOptions options, bool browse);
    /// Closes the socket; a helper that does not end by itself soon is killed.
    ~SmbHelperProcess();
    SmbHelperProcess(const SmbHelperProcess&) = delete;
    SmbHelperProcess& operator=(const SmbHelperProcess&) = delete;

    /// Sends one framed request and waits for its answer. Entries and Data messages on the
    /// way go to `onMessage` (which may be empty). `cancel` is checked ten times a second; when
    /// it is set, the helper is killed and the answer is Cancelled.
    SmbAnswer Call(const std::string& request, const CancelToken* cancel,
                   const std::function<void(SmbOp, std::string_view)>& onMessage);

    const SmbOptions& Options() const { return options_; }
    /// The helper's process ID, 0 before it was started or after it ended.
    pid_t Pid() const { return pid_; }
    /// Empty while the helper can take requests; otherwise why it cannot.
    const std::string& Broken() const { return broken_; }

private:
    bool start();
    void kill();
    void breakWith(std::string reason);

    SmbOptions options_;
    bool browse_;
    pid_t pid_ = 0;
    int fd_ = -1;
    std::string buffer_;
    std::string broken_;
};

} // namespace ferrisk
