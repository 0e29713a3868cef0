// The words a run shows to its user.
#include "engine/run/run_texts.h"

namespace ferrisk {

// The count appears only after discovery; listed or selected targets give a text without it.
std::string TargetsQueuedText(int count, bool discovered) {
    if (!discovered)
        return "Searching files...";
    return "Found " + std::to_string(count) + " computers, searching files...";
}

std::string ActiveThreadsText(int count) { return "Active threads: " + std::to_string(count); }

// The last return covers a value outside the enum's named stages.
std::string StageText(TargetStage stage, const std::string& where) {
    switch (stage) {
    case TargetStage::Named:
        return {};
    case TargetStage::Connecting:
        return "Connecting...";
    case TargetStage::ListingShares:
        return "Get Resources";
    case TargetStage::Folder:
        return where;
    }
    return {};
}

// A message "the host did not answer" with notSearched 2 gives "Stopped (the host did not answer,
// 2 files not searched)".
std::string TargetEndText(const TargetEnd& end) {
    const std::string notSearched =
        end.notSearched > 0 ? ", " + NotSearchedText(end.notSearched) : std::string();
    return end.message.empty() ? "Stopped (Complete" + notSearched + ")"
                               : "Stopped (" + end.message + notSearched + ")";
}

} // namespace ferrisk
