// The walks of a share or computer target and of a local folder.
#include "engine/run/target_walks.h"

#include "catalogues/network_passwords.h"
#include "engine/walk/local_entry_source.h"
#include "engine/walk/share_client.h"

#include <algorithm>
#include <mutex>

namespace ferrisk {
namespace {

/// A computer, a share or a folder below one, or a local folder: one tree whose roots are the
/// target's shares (or the target itself), walked by up to kMaxWalkersPerShareTarget share
/// connections, or by as many walkers as the run lends for a local folder.
class FolderWalks : public TargetWalks {
public:
    FolderWalks(std::string target, std::function<std::unique_ptr<ShareClient>()> shareClient,
                const WalkContext& context)
        : target_(std::move(target)), makeClient_(std::move(shareClient)), context_(context) {}

    bool Next(WalkSite& site) override;
    void Walked(const std::string& lost) override;
    void Explain(std::string& text, TargetProblem& problem) override;

private:
    /// Appends the visible disk shares of a computer; when there are none, the target ends
    /// with "Shared resources not found" and, after it, why (the host's failure, or that it has
    /// hidden shares only).
    void enumShares(std::vector<std::string>& list);
    /// The source of another walker of this target: its own share connection with the same
    /// credentials, or its own local folder source.
    std::unique_ptr<EntrySource> makeWalkerSource() const;
    /// A walker's listing of `folder` failed (any walker's thread): keeps what the target's
    /// reason needs, the kind of a lost host or a root that refused the user.
    void noteFailure(const ShareClient* client, const std::string& folder,
                     const std::string& lost);

    std::string target_;
    std::function<std::unique_ptr<ShareClient>()> makeClient_;
    WalkContext context_;
    bool started_ = false;

    std::unique_ptr<ShareClient> shareClient_;
    std::unique_ptr<EntrySource> localSource_;
    // The credentials the worker's share connection was given, for the walkers that join it.
    std::string logonResource_;
    TNetworkPasswords::Entry logon_;
    std::vector<std::string> locations_;
    std::vector<std::string> roots_;

    // Why the target ended early: set by the share list, or after the walk.
    std::string errorText_;
    TargetProblem problem_ = TargetProblem::None;
    bool walked_ = false;
    std::string lost_;

    // What the walkers met, for the reason of the target's end (any walker's thread).
    std::mutex endMutex_;
    TargetProblem lostProblem_ = TargetProblem::None;
    std::vector<std::pair<std::string, ShareFailure>> refusedRoots_;
};

bool FolderWalks::Next(WalkSite& site) {
    if (started_)
        return false;
    started_ = true;
    EntrySource* source = nullptr;
    bool share = false;
    if (target_.rfind("\\\\", 0) == 0) {
        share = true;
        if (makeClient_)
            shareClient_ = makeClient_();
        if (shareClient_) {
            TNetworkPasswords passwords;
            if (const auto entry = passwords.FindByComputer(target_)) {
                logonResource_ = target_;
                logon_ = *entry;
            } else if (const auto slash = target_.find('\\', 2); slash != std::string::npos) {
                // A share or folder without credentials of its own is reached with those of
                // its computer; otherwise it would be walked as a guest and, on a protected
                // share, quietly yield nothing.
                const std::string computer = target_.substr(0, slash);
                if (const auto hostEntry = passwords.FindByComputer(computer)) {
                    logonResource_ = computer;
                    logon_ = *hostEntry;
                }
            }
            if (!logonResource_.empty())
                ConnectStored(*shareClient_, logonResource_, logon_);
            source = shareClient_.get();
        }
        if (target_.find('\\', 2) != std::string::npos)
            locations_.push_back(target_);
        enumShares(locations_);
        if (locations_.empty())
            locations_.push_back(target_);
    } else {
        localSource_ = std::make_unique<LocalEntrySource>(target_);
        source = localSource_.get();
        locations_.push_back(target_);
    }
    if (context_.Cancelled() || !source)
        return false;
    for (const auto& location : locations_) {
        if (location.empty())
            break;
        roots_.push_back(location.back() == source->Separator() ? location
                                                                : location + source->Separator());
    }
    site.source = source;
    site.roots = roots_;
    site.makeSource = [this] { return makeWalkerSource(); };
    site.lostReason = [this](EntrySource& walked, const std::string& folder, const Status&) {
        auto* client = dynamic_cast<ShareClient*>(&walked);
        std::string why = client ? client->FailureText() : std::string();
        noteFailure(client, folder, why);
        if (!why.empty() && context_.skipped)
            context_.skipped(folder, why + "; the rest of the target is not searched");
        return why;
    };
    site.maxExtraWalkers = share ? kMaxWalkersPerShareTarget - 1 : 255;
    return true;
}

void FolderWalks::Walked(const std::string& lost) {
    walked_ = true;
    lost_ = lost;
}

std::unique_ptr<EntrySource> FolderWalks::makeWalkerSource() const {
    if (!shareClient_)
        return std::make_unique<LocalEntrySource>(target_);
    std::unique_ptr<ShareClient> client = makeClient_ ? makeClient_() : nullptr;
    if (client && !logonResource_.empty())
        ConnectStored(*client, logonResource_, logon_);
    return client;
}

void FolderWalks::enumShares(std::vector<std::string>& list) {
    if (context_.progress)
        context_.progress(TargetStage::ListingShares, target_);
    Status listed = Status::Ok();
    std::vector<std::string> hidden;
    if (shareClient_) {
        // A failure keeps what was listed.
        listed = shareClient_->EnumShares(target_, list, context_.cancel);
        hidden = shareClient_->HiddenShares();
    }
    if (!list.empty() || context_.Cancelled())
        return; // a stopped worker's row says that it was stopped
    errorText_ = "Shared resources not found";
    // The words alone would say the same of a host that never answered and of one that
    // answered with no shares: the reason follows them.
    if (!listed && shareClient_) {
        const ShareFailure failure = shareClient_->LastFailure();
        if (failure.problem != TargetProblem::None) {
            errorText_ += ": " + failure.reason;
            problem_ = failure.problem;
        }
    } else if (!hidden.empty()) {
        std::string names;
        for (const auto& share : hidden)
            names += (names.empty() ? "" : ", ") + share.substr(share.rfind('\\') + 1);
        errorText_ += ": hidden shares only (" + names + "), searched when named";
    }
}

void FolderWalks::noteFailure(const ShareClient* client, const std::string& folder,
                              const std::string& lost) {
    if (!client)
        return;
    ShareFailure failure = client->LastFailure();
    std::lock_guard lock(endMutex_);
    if (!lost.empty()) {
        if (lostProblem_ == TargetProblem::None)
            lostProblem_ = failure.problem;
        return;
    }
    // A share (or the target's folder) that could not be opened at all (refused the user, does
    // not exist, or failed otherwise): told apart from one that is empty.
    const bool root = std::find(roots_.begin(), roots_.end(), folder) != roots_.end();
    if (root && failure.problem != TargetProblem::None)
        refusedRoots_.emplace_back(folder.substr(0, folder.size() - 1), std::move(failure));
}

void FolderWalks::Explain(std::string& text, TargetProblem& problem) {
    if (!errorText_.empty()) { // the share list said why
        text = errorText_;
        problem = problem_;
        return;
    }
    if (!walked_ || context_.Cancelled())
        return; // the run was stopped
    std::lock_guard lock(endMutex_);
    // A host that stopped answering, or a helper that failed, cut the walk short: say so
    // instead of reporting a complete walk.
    if (!lost_.empty()) {
        text = lost_;
        problem = lostProblem_ == TargetProblem::None ? TargetProblem::Failed : lostProblem_;
        return;
    }
    if (shareClient_) {
        if (std::string failure = shareClient_->FailureText(); !failure.empty()) {
            text = std::move(failure);
            problem = TargetProblem::Failed;
            return;
        }
    }
    if (refusedRoots_.empty())
        return;
    // Roots in walk order, so that the text does not depend on which walker met them.
    std::sort(refusedRoots_.begin(), refusedRoots_.end(), [&](const auto& a, const auto& b) {
        auto at = [&](const std::string& root) {
            return std::find_if(locations_.begin(), locations_.end(),
                                [&](const std::string& l) { return l.starts_with(root); }) -
                   locations_.begin();
        };
        return at(a.first) < at(b.first);
    });
    problem = refusedRoots_.front().second.problem;
    std::string refused;
    for (const auto& [root, failure] : refusedRoots_)
        refused += (refused.empty() ? "" : "; ") + root + ": " + failure.reason;
    // A target none of whose shares could be opened has nothing to show; a computer whose
    // other shares were searched is complete but for the ones named.
    text = refusedRoots_.size() >= locations_.size() ? refused : "Complete except " + refused;
}

} // namespace

std::unique_ptr<TargetWalks> MakeFolderWalks(
    std::string target, std::function<std::unique_ptr<ShareClient>()> shareClient,
    const WalkContext& context) {
    return std::make_unique<FolderWalks>(std::move(target), std::move(shareClient), context);
}

} // namespace ferrisk
