// The walks of FTP servers, one server after the other with one session.
#include "network/ftp_walks.h"

#include "catalogues/search_filters.h"
#include "engine/run/search_thread.h"
#include "network/ftp_entry_source.h"

namespace ferrisk {
namespace {

class FtpWalks : public TargetWalks {
public:
    FtpWalks(FtpWalkOptions options, const WalkContext& context);

    bool Next(WalkSite& site) override;
    void Walked(const std::string& lost) override;
    void Explain(std::string& text, TargetProblem& problem) override;

private:
    /// The server just tried could not be searched to the end (no log-on, its root could not
    /// be listed, or it was lost on the way).
    void failed();

    WalkContext context_;
    std::vector<std::optional<TSearchFTP::Server>> servers_;
    std::size_t next_ = 0;
    FtpClient client_;
    std::unique_ptr<FtpEntrySource> source_; // of the server being walked
    std::unique_ptr<TSearchFilters> filters_;
    const SearchFilterValues* filter_ = nullptr;
    std::string refusal_; // why the last server refused the worker (log-on, key, certificate)
    std::string errorText_;
    TargetProblem problem_ = TargetProblem::None;
};

FtpWalks::FtpWalks(FtpWalkOptions options, const WalkContext& context)
    : context_(context), client_(options.client) {
    // The active filter is loaded from the filter catalogue when the walks start; a filter
    // that is no longer stored means no filter.
    filters_ = std::make_unique<TSearchFilters>();
    if (options.activeFilterId != -1 && filters_->LoadById(options.activeFilterId))
        filter_ = filters_.get();
    if (options.servers) {
        for (auto& server : *options.servers)
            servers_.emplace_back(std::move(server));
    } else {
        TSearchFTP catalogue;
        for (const auto& line : options.listFtp) {
            const auto id = ListedServerId(line);
            servers_.push_back(id ? catalogue.GetById(*id) : std::nullopt);
        }
    }
}

bool FtpWalks::Next(WalkSite& site) {
    while (next_ < servers_.size()) {
        const std::optional<TSearchFTP::Server>& server = servers_[next_++];
        if (context_.progress)
            context_.progress(TargetStage::Connecting, "");
        if (context_.Cancelled())
            return false;
        if (!server)
            continue; // not in the catalogue
        client_.SetHost(server->host);
        client_.SetUser(server->user);
        client_.SetPassword(server->password);
        client_.SetProtocol(server->protocol);
        client_.SetTrustedCertificate(server->certificate);
        client_.SetAcceptedHostKey(server->acceptedHostKey);
        const std::string address = client_.Address();
        const std::string root = StartFolder(*server);
        if (context_.progress)
            context_.progress(TargetStage::Named, address);
        refusal_.clear();
        if (const FtpResult connected = client_.Connect(context_.cancel); !connected.ok()) {
            if (connected.refusal != FtpResult::Refusal::None)
                refusal_ = connected.status.message();
            failed();
            client_.Disconnect();
            continue;
        }
        source_ = std::make_unique<FtpEntrySource>(client_);
        site = WalkSite();
        site.source = source_.get();
        site.roots = {root};
        site.rules = FtpMatchRules(address);
        site.filter = filter_;
        site.maxDepth = kFtpMaxDepth;
        // One session per server, one request at a time: the walk has no other walkers.
        site.maxExtraWalkers = 0;
        site.lostReason = [this, root, address](EntrySource&, const std::string& folder,
                                                const Status& why) {
            // A server that is gone ends the walk: every folder left would fail too, each
            // after its own time-out, and the server would be reported as searched to the end.
            // So does a root that cannot be listed. Any other folder is abandoned alone.
            if (source_->ServerLost() || folder == root)
                return std::string(kFtpConnectFailed);
            if (context_.skipped)
                context_.skipped(address + folder.substr(0, folder.size() - 1), why.message());
            return std::string();
        };
        return true;
    }
    return false;
}

void FtpWalks::Walked(const std::string& lost) {
    const bool complete = lost.empty() && !source_->ServerLost();
    source_.reset();
    if (!complete)
        failed();
    client_.Disconnect();
}

void FtpWalks::failed() {
    if (context_.Cancelled())
        return;
    errorText_ = refusal_.empty() ? kFtpConnectFailed : kFtpConnectFailed + (": " + refusal_);
    if (!refusal_.empty())
        problem_ = TargetProblem::LogonRefused;
}

void FtpWalks::Explain(std::string& text, TargetProblem& problem) {
    if (errorText_.empty())
        return;
    text = errorText_;
    problem = problem_;
}

} // namespace

MatchRules FtpMatchRules(const std::string& address) {
    MatchRules rules;
    rules.inclusiveFlavour = MaskFlavour::Plain;
    rules.listingOrder = true;
    rules.rowPrefix = address;
    rules.listedDates = true;
    rules.attributes = false;
    rules.folderLines = false;
    rules.logUnreadable = true;
    return rules;
}

std::unique_ptr<TargetWalks> MakeFtpWalks(FtpWalkOptions options, const WalkContext& context) {
    return std::make_unique<FtpWalks>(std::move(options), context);
}

std::unique_ptr<TRunThread> MakeFtpWorker(RunLink& link, const RunPlan& plan,
                                          std::optional<std::vector<TSearchFTP::Server>> servers,
                                          FtpClient::Settings settings) {
    FtpWalkOptions options;
    options.servers = std::move(servers);
    options.client = settings;
    options.activeFilterId = plan.activeFilterId;
    options.listFtp = plan.listFtp;
    return std::make_unique<TSearchThread>(
        link, plan, TRunThread::Kind::Ftp, std::string(),
        [options = std::move(options)](const WalkContext& context) {
            return MakeFtpWalks(options, context);
        });
}

} // namespace ferrisk
