// FolderWalk: several walkers on one target give the rows of one walker, in the same order.
#include "engine/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace ferrisk {
namespace {

/// A tree in memory: `depth` levels of `width` folders, each folder with `files` files. Listing
/// takes a little while, so that walkers overlap.
class TreeSource : public EntrySource {
public:
    TreeSource(int depth, int width, int files) : depth_(depth), width_(width), files_(files) {}

    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override {
        entries.clear();
        if (IsCancelled(cancel))
            return Status::Error("cancelled");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        const auto level = static_cast<int>(std::count(folder.begin(), folder.end(), '/')) - 2;
        if (level < depth_)
            for (int w = 0; w < width_; ++w)
                entries.push_back({"d" + std::to_string(w), true});
        for (int f = 0; f < files_; ++f)
            entries.push_back({"f" + std::to_string(f) + (f % 3 ? ".txt" : ".log"), false});
        ++listed;
        return Status::Ok();
    }
    std::unique_ptr<ByteSource> Open(const std::string&, Status& status) override {
        status = Status::Error("not used");
        return nullptr;
    }
    char Separator() const override { return '/'; }

    std::atomic<int> listed{0};

private:
    int depth_, width_, files_;
};

struct WalkOutcome {
    std::vector<std::string> names;
    int extraWalkers = 0;
    std::set<std::thread::id> testers;
};

WalkOutcome walkTree(int walkers, const CancelToken& cancel, int stopAfterRows = -1) {
    TreeSource own(3, 4, 7);
    WalkOutcome out;
    std::mutex testersMutex;
    std::atomic<int> pool{walkers - 1};
    FolderWalk::Hooks hooks;
    hooks.selectFiles = [](const std::string&, std::vector<DirEntry>& files) {
        // Two mask passes: "*.log" first, then "*.txt", as the walker's masks order rows.
        std::vector<DirEntry> selected;
        for (const char* ext : {".log", ".txt"})
            for (auto& file : files)
                if (file.name.ends_with(ext))
                    selected.push_back(file);
        return selected;
    };
    hooks.testFile = [&](EntrySource&, const std::string& folder, DirEntry& file,
                         const FolderWalk::Emit& emit, const CancelToken&) {
        {
            std::lock_guard lock(testersMutex);
            out.testers.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        emit(ResultRow{folder + file.name, 1, 0, "", ""});
    };
    hooks.filesPerTask = 2;
    hooks.makeSource = [] { return std::make_unique<TreeSource>(3, 4, 7); };
    hooks.borrowWalker = [&] {
        if (pool.fetch_sub(1) > 0)
            return true;
        ++pool;
        return false;
    };
    hooks.returnWalker = [&] { ++pool; };
    hooks.ownerTick = [&](std::vector<ResultRow>& ready, const std::string&) {
        for (auto& row : ready)
            out.names.push_back(row.filename);
    };
    hooks.maxExtraWalkers = 8;
    CancelToken stop(&cancel);
    if (stopAfterRows >= 0) {
        auto tick = hooks.ownerTick;
        hooks.ownerTick = [&, tick](std::vector<ResultRow>& ready, const std::string& folder) {
            tick(ready, folder);
            if (static_cast<int>(out.names.size()) >= stopAfterRows)
                stop.Cancel();
        };
    }
    FolderWalk walk(std::move(hooks), stop);
    walk.Run(own, {"/a/", "/b/"});
    out.extraWalkers = walk.ExtraWalkersStarted();
    return out;
}

/// What one walker going depth first gives: subfolders first, then the folder's own files
/// (".log" before ".txt"), for both roots.
std::vector<std::string> postOrder() {
    std::vector<std::string> names;
    std::function<void(const std::string&, int)> visit = [&](const std::string& folder, int level) {
        if (level < 3)
            for (int w = 0; w < 4; ++w)
                visit(folder + "d" + std::to_string(w) + "/", level + 1);
        for (const char* ext : {".log", ".txt"})
            for (int f = 0; f < 7; ++f) {
                const std::string name = "f" + std::to_string(f) + (f % 3 ? ".txt" : ".log");
                if (name.ends_with(ext))
                    names.push_back(folder + name);
            }
    };
    visit("/a/", 0);
    visit("/b/", 0);
    return names;
}

TEST(FolderWalk, SeveralWalkersGiveTheRowsOfOneInTheSameOrder) {
    const CancelToken never;
    const auto expected = postOrder();
    ASSERT_EQ(expected.size(), 2u * (1 + 4 + 16 + 64) * 7);
    const WalkOutcome alone = walkTree(1, never);
    EXPECT_EQ(alone.extraWalkers, 0);
    EXPECT_EQ(alone.names, expected);
    for (int walkers : {2, 4}) {
        const WalkOutcome together = walkTree(walkers, never);
        EXPECT_EQ(together.extraWalkers, walkers - 1);
        EXPECT_GE(together.testers.size(), 2u) << walkers; // the work was shared
        EXPECT_EQ(together.names, expected) << walkers;
    }
}

TEST(FolderWalk, AStoppedWalkKeepsTheRowsFoundSoFarInOrder) {
    const CancelToken never;
    const auto expected = postOrder();
    for (int walkers : {1, 3}) {
        const WalkOutcome stopped = walkTree(walkers, never, 100);
        ASSERT_GE(stopped.names.size(), 100u);
        ASSERT_LT(stopped.names.size(), expected.size());
        // Whatever was found comes in walk order: a subsequence of the whole walk's rows.
        auto at = expected.begin();
        for (const auto& name : stopped.names) {
            at = std::find(at, expected.end(), name);
            ASSERT_NE(at, expected.end()) << name << " out of order with " << walkers;
        }
    }
}

TEST(FolderWalk, ALostHostEndsTheWalkForEveryWalkerOnce) {
    class LosingSource : public TreeSource {
    public:
        LosingSource() : TreeSource(3, 4, 7) {}
        Status List(const std::string& folder, std::vector<DirEntry>& entries,
                    const CancelToken* cancel) override {
            if (folder.find("/d2/") != std::string::npos) {
                entries.clear();
                return Status::Error("host lost");
            }
            return TreeSource::List(folder, entries, cancel);
        }
    };
    std::atomic<int> asked{0};
    FolderWalk::Hooks hooks;
    hooks.selectFiles = [](const std::string&, std::vector<DirEntry>& files) { return files; };
    hooks.testFile = [](EntrySource&, const std::string& folder, DirEntry& file,
                        const FolderWalk::Emit& emit, const CancelToken&) {
        emit(ResultRow{folder + file.name, 1, 0, "", ""});
    };
    hooks.makeSource = [] { return std::make_unique<LosingSource>(); };
    hooks.borrowWalker = [] { return true; };
    hooks.returnWalker = [] {};
    hooks.lostReason = [&](EntrySource&, const std::string& folder, const Status& why) {
        EXPECT_NE(folder.find("/d2/"), std::string::npos);
        EXPECT_EQ(why.message(), "host lost");
        ++asked;
        return std::string("\\\\HOST: Connection timed out");
    };
    hooks.maxExtraWalkers = 3;
    const CancelToken never;
    FolderWalk walk(std::move(hooks), never);
    LosingSource own;
    EXPECT_EQ(walk.Run(own, {"/a/"}), "\\\\HOST: Connection timed out");
    EXPECT_TRUE(walk.Token().IsCancelled());
    EXPECT_GE(asked.load(), 1);
    // The walk did not go on listing the rest of the tree after the loss.
    EXPECT_LT(own.listed.load(), 1 + 4 + 16 + 64);
}

} // namespace
} // namespace ferrisk
