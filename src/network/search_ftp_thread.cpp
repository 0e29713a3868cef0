// TSearchFTPThread: the FTP worker, one server after the other through the common walk.
#include "network/search_ftp_thread.h"

#include "catalogues/search_filters.h"
#include "network/ftp_entry_source.h"

namespace ferrisk {

TSearchThread::WalkRules TSearchFTPThread::ftpRules() {
    WalkRules rules;
    rules.inclusiveFlavour = MaskFlavour::Plain;
    rules.listingOrder = true;
    rules.maxDepth = kMaxDepth;
    rules.listedDates = true;
    rules.attributes = false;
    rules.folderLines = false;
    rules.logUnreadable = true;
    return rules;
}

TSearchFTPThread::TSearchFTPThread(RunLink& link, const RunPlan& plan)
    : TSearchThread(link, plan, {}, {}, Kind::Ftp, ftpRules()),
      activeFilterId_(plan.activeFilterId), listFtp_(plan.listFtp) {}

TSearchFTPThread::TSearchFTPThread(RunLink& link, const RunPlan& plan,
                                   std::vector<TSearchFTP::Server> servers)
    : TSearchFTPThread(link, plan) {
    servers_ = std::move(servers);
}

TSearchFTPThread::~TSearchFTPThread() = default;

void TSearchFTPThread::Execute() {
    if (Terminated())
        return;
    // The worker loads the active filter from the filter catalogue itself; a filter that is no
    // longer stored means no filter.
    filters_ = std::make_unique<TSearchFilters>();
    filter_ =
        activeFilterId_ != -1 && filters_->LoadById(activeFilterId_) ? filters_.get() : nullptr;
    std::vector<std::optional<TSearchFTP::Server>> servers;
    if (servers_) {
        for (const auto& server : *servers_)
            servers.emplace_back(server);
    } else {
        TSearchFTP catalogue;
        for (const auto& line : listFtp_) {
            const auto id = ListedServerId(line);
            servers.push_back(id ? catalogue.GetById(*id) : std::nullopt);
        }
    }
    FtpClient client(clientSettings_);
    for (const auto& server : servers) {
        progress(TargetStage::Connecting, "");
        if (Terminated())
            break;
        if (!server)
            continue; // not in the catalogue
        if (!searchServer(client, *server) && !Terminated()) {
            ErrorText = refusal_.empty() ? kConnectFailed : kConnectFailed + (": " + refusal_);
            Problem = refusal_.empty() ? Problem : TargetProblem::LogonRefused;
        }
        client.Disconnect();
    }
    flushResults();
    filter_ = nullptr;
    filters_.reset();
}

bool TSearchFTPThread::searchServer(FtpClient& client, const TSearchFTP::Server& server) {
    client.SetHost(server.host);
    client.SetUser(server.user);
    client.SetPassword(server.password);
    client.SetProtocol(server.protocol);
    client.SetTrustedCertificate(server.certificate);
    client.SetAcceptedHostKey(server.acceptedHostKey);
    const std::string address = client.Address();
    const std::string root = StartFolder(server);
    progress(TargetStage::Named, address);
    refusal_.clear();
    if (const FtpResult connected = client.Connect(&Token()); !connected.ok()) {
        if (connected.refusal != FtpResult::Refusal::None)
            refusal_ = connected.status.message();
        return false;
    }
    FtpEntrySource source(client);
    rules_.rowPrefix = address;
    FolderWalk::Hooks hooks = walkHooks();
    // One session per server, one request at a time: the walk has no other walkers.
    hooks.maxExtraWalkers = 0;
    hooks.lostReason = [&](EntrySource&, const std::string& folder, const Status& why) {
        // A server that is gone ends the walk: every folder left would fail too, each after
        // its own time-out, and the server would be reported as searched to the end. So does
        // a root that cannot be listed. Any other folder is abandoned alone.
        if (source.ServerLost() || folder == root)
            return std::string(kConnectFailed);
        logSkipped(address + folder.substr(0, folder.size() - 1), why.message());
        return std::string();
    };
    const std::string lost = runWalk(std::move(hooks), source, {root});
    flushResults();
    return lost.empty() && !source.ServerLost();
}

} // namespace ferrisk
