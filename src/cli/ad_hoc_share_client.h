// AdHocShareClient: a worker's share client that logs on to every computer of the run with the
// user and password given on ferrisk-cli's command line instead of stored credentials.
#pragma once

#include "engine/walk/share_client.h"

#include <memory>
#include <set>
#include <string>

namespace ferrisk::cli {

/// Wraps a share client: the first request for a computer hands the ad hoc credentials over
/// for that computer; credentials the walker finds in the catalogue are not used.
class AdHocShareClient : public ShareClient {
public:
    AdHocShareClient(std::unique_ptr<ShareClient> inner, std::string user, std::string password);

    /// Stored credentials give way to the ad hoc log-on: ignored.
    void Connect(const std::string& resource, const std::string& user,
                 const std::string& password) override;
    Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                      const CancelToken* cancel) override;
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override;
    std::unique_ptr<ByteSource> Open(const std::string& path, Status& status) override;
    std::string FailureText() const override { return inner_->FailureText(); }
    ShareFailure LastFailure() const override { return inner_->LastFailure(); }
    std::vector<std::string> HiddenShares() const override { return inner_->HiddenShares(); }

private:
    void logOn(const std::string& path);

    std::unique_ptr<ShareClient> inner_;
    std::string user_;
    std::string password_;
    std::set<std::string> loggedOn_;
};

} // namespace ferrisk::cli
