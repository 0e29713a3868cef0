// TargetWalks: where a worker's files come from. A target is walked as one or more trees (a
// share target's shares together, an FTP worker's servers one after the other), each an entry
// source with its roots and the rules by which its files are matched. The worker
// (TSearchThread) walks every tree the same way; the walks of shares and local folders are here
// (MakeFolderWalks), those of FTP servers in src/network (MakeFtpWalks).
#pragma once

#include "catalogues/search_filter_values.h"
#include "engine/match/file_matcher.h"
#include "engine/run/run_sink.h"
#include "engine/walk/entry_source.h"
#include "engine/walk/target_problem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

class ShareClient;

/// What a worker lends the walks of its target.
struct WalkContext {
    /// The worker's terminate flag.
    const CancelToken* cancel = nullptr;
    /// Tells the run's sink where the worker is (the worker's own thread).
    std::function<void(TargetStage stage, const std::string& where)> progress;
    /// Writes the "Skipped" log line of a file or folder left out on its own (any thread).
    std::function<void(const std::string& path, const std::string& why)> skipped;

    bool Cancelled() const { return cancel && cancel->IsCancelled(); }
};

/// One tree of a target, as the walk sees it.
struct WalkSite {
    /// The source the worker's own thread walks with; owned by the walks.
    EntrySource* source = nullptr;
    /// The folders to walk, each with its trailing separator.
    std::vector<std::string> roots;
    /// How its files are matched.
    MatchRules rules;
    /// The filter the tree's files are tested with instead of the run's, when set (null: none).
    std::optional<const SearchFilterValues*> filter;
    /// Folders this many levels below a root are not walked; 0: no limit.
    int maxDepth = 0;
    /// Walker threads that may join the worker's own, each with a source of `makeSource`.
    int maxExtraWalkers = 0;
    std::function<std::unique_ptr<EntrySource>()> makeSource;
    /// After `folder` could not be listed (`why`): why the rest of the tree cannot be walked,
    /// or empty for a folder that is left out alone (any walker's thread).
    std::function<std::string(EntrySource& source, const std::string& folder, const Status& why)>
        lostReason;
};

/// The trees of one target. Called on the worker's own thread, but for the hooks of a site.
class TargetWalks {
public:
    virtual ~TargetWalks() = default;
    /// Sets up the next tree in `site`; false when none is left (or the worker was stopped).
    virtual bool Next(WalkSite& site) = 0;
    /// The walk of the tree Next gave ended; `lost` is why it was given up, or empty.
    virtual void Walked(const std::string& lost) = 0;
    /// After the last tree: why the target was not searched to its end, in `text` and
    /// `problem`; both are left alone for a target searched to its end.
    virtual void Explain(std::string& text, TargetProblem& problem) = 0;
};

/// Makes the walks of a worker's target when the worker starts.
using TargetWalksFactory = std::function<std::unique_ptr<TargetWalks>(const WalkContext&)>;

/// Share connections (walkers) at most per share target, so that no server is flooded.
inline constexpr int kMaxWalkersPerShareTarget = 4;

/// The walks of `target`: a computer (all its visible disk shares), a share or a folder below
/// one ("\\host\share\folder", through connections of `shareClient`, with the stored
/// credentials of the target or its computer), or a local folder.
std::unique_ptr<TargetWalks> MakeFolderWalks(
    std::string target, std::function<std::unique_ptr<ShareClient>()> shareClient,
    const WalkContext& context);

} // namespace ferrisk
