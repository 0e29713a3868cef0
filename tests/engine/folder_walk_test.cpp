// FolderWalk: several walkers on one target give the rows of one walker, in the same order.
#include "engine/walk/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace ferrisk {
namespace {

/// The name of file `f` of every folder of the tree.
std::string fileName(int f) {
    return "f" + std::to_string(f) + (f % 3 ? ".txt" : ".log");
}

/// A tree in memory: `depth` levels of `width` folders, each folder with `files` files, listed
/// folders first, or (`interleaved`) file 0, folder 0, file 1, folder 1... Listing takes a
/// little while, so that walkers overlap.
class TreeSource : public EntrySource {
public:
    TreeSource(int depth, int width, int files, bool interleaved = false)
        : depth_(depth), width_(width), files_(files), interleaved_(interleaved) {}

    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override {
        entries.clear();
        if (IsCancelled(cancel))
            return Status::Error("cancelled");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        const auto level = static_cast<int>(std::count(folder.begin(), folder.end(), '/')) - 2;
        const int folders = level < depth_ ? width_ : 0;
        for (int i = 0; i < std::max(folders, files_); ++i) {
            if (interleaved_ && i < files_)
                entries.push_back({fileName(i), false});
            if (i < folders)
                entries.push_back({"d" + std::to_string(i), true});
        }
        for (int f = 0; f < files_ && !interleaved_; ++f)
            entries.push_back({fileName(f), false});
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
    bool interleaved_;
};

struct WalkOutcome {
    std::vector<std::string> names;
    int extraWalkers = 0;
    std::set<std::thread::id> testers;
};

/// How walkTree walks: post-order with two mask passes (".log" files, then ".txt" ones), or
/// listing order over the interleaved tree, taking every file where it is listed.
struct WalkShape {
    bool listingOrder = false;
    int maxDepth = 0;
};

WalkOutcome walkTree(int walkers, const CancelToken& cancel, int stopAfterRows = -1,
                     WalkShape shape = {}) {
    TreeSource own(3, 4, 7, shape.listingOrder);
    WalkOutcome out;
    std::mutex testersMutex;
    std::atomic<int> pool{walkers - 1};
    FolderWalk::Hooks hooks;
    hooks.selectFiles = [shape](const std::string&, const std::vector<DirEntry>& files) {
        std::vector<std::size_t> selected;
        if (shape.listingOrder) {
            for (std::size_t i = 0; i < files.size(); ++i)
                selected.push_back(i);
            return selected;
        }
        for (const char* ext : {".log", ".txt"})
            for (std::size_t i = 0; i < files.size(); ++i)
                if (files[i].name.ends_with(ext))
                    selected.push_back(i);
        return selected;
    };
    hooks.listingOrder = shape.listingOrder;
    hooks.maxDepth = shape.maxDepth;
    hooks.testFile = [&](EntrySource&, const std::string& folder, DirEntry& file,
                         const FolderWalk::Emit& emit, const CancelToken&) {
        {
            std::lock_guard lock(testersMutex);
            out.testers.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        emit(ResultRow{folder + file.name, 1, 0, "", "", {}, {}});
    };
    hooks.filesPerTask = 2;
    hooks.makeSource = [shape] {
        return std::make_unique<TreeSource>(3, 4, 7, shape.listingOrder);
    };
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

/// What one walker gives in listing order: file 0, the rows of folder 0, file 1, the rows of
/// folder 1... (every file where it is listed), down to `levels` levels below each root.
std::vector<std::string> listingOrder(int levels) {
    std::vector<std::string> names;
    std::function<void(const std::string&, int)> visit = [&](const std::string& folder, int level) {
        const int folders = level < 3 && level + 1 < levels ? 4 : 0;
        for (int i = 0; i < std::max(folders, 7); ++i) {
            if (i < 7)
                names.push_back(folder + fileName(i));
            if (i < folders)
                visit(folder + "d" + std::to_string(i) + "/", level + 1);
        }
    };
    visit("/a/", 0);
    visit("/b/", 0);
    return names;
}

// FTP servers keep the order of their listings: a subfolder's rows come where it is listed,
// with one walker or several, and a depth limit stops the walk below it.
TEST(FolderWalk, ListingOrderPutsEachSubfolderWhereItIsListed) {
    const CancelToken never;
    struct Case {
        int maxDepth;
        std::size_t rows;
    } cases[] = {{0, 2u * (1 + 4 + 16 + 64) * 7}, {2, 2u * (1 + 4) * 7}, {1, 2u * 7}};
    for (const auto& c : cases) {
        const auto expected = listingOrder(c.maxDepth > 0 ? c.maxDepth : 4);
        ASSERT_EQ(expected.size(), c.rows);
        for (int walkers : {1, 3}) {
            const WalkOutcome walked = walkTree(walkers, never, -1, {true, c.maxDepth});
            EXPECT_EQ(walked.names, expected) << walkers << " walkers, depth " << c.maxDepth;
        }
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
    hooks.selectFiles = [](const std::string&, const std::vector<DirEntry>& files) {
        std::vector<std::size_t> all(files.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    };
    hooks.testFile = [](EntrySource&, const std::string& folder, DirEntry& file,
                        const FolderWalk::Emit& emit, const CancelToken&) {
        emit(ResultRow{folder + file.name, 1, 0, "", "", {}, {}});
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

/// A tree whose files come without details: FillDetails gives each file its size, and a
/// file named "gone.txt" has vanished by then.
class PendingTreeSource : public TreeSource {
public:
    PendingTreeSource() : TreeSource(2, 3, 4) {}
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override {
        const Status listed = TreeSource::List(folder, entries, cancel);
        entries.push_back({"gone.txt", false});
        for (auto& entry : entries)
            entry.detailsPending = !entry.isFolder;
        return listed;
    }
    bool FillDetails(const std::string&, DirEntry& entry) override {
        ++filled;
        if (entry.name == "gone.txt")
            return false;
        entry.size = static_cast<std::int64_t>(entry.name.size());
        entry.detailsPending = false;
        return true;
    }
    std::atomic<int> filled{0};
};

TEST(FolderWalkListings, EveryFolderIsHandedOverWithItsDetailsFilledOnce) {
    PendingTreeSource source;
    std::mutex mutex;
    std::map<std::string, std::vector<DirEntry>> listed;
    int tested = 0;
    FolderWalk::Hooks hooks;
    hooks.selectFiles = [](const std::string&, const std::vector<DirEntry>& files) {
        std::vector<std::size_t> all(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            all[i] = i;
        return all;
    };
    hooks.testFile = [&](EntrySource&, const std::string&, DirEntry& file,
                         const FolderWalk::Emit&, const CancelToken&) {
        std::lock_guard lock(mutex);
        // What the listing read is not read again for the tests.
        EXPECT_TRUE(!file.detailsPending || file.name == "gone.txt") << file.name;
        ++tested;
    };
    hooks.folderListed = [&](const std::string& folder, const std::vector<DirEntry>& entries) {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(listed.contains(folder)) << folder;
        listed[folder] = entries;
    };
    CancelToken stop;
    FolderWalk walk(std::move(hooks), stop);
    walk.Run(source, {"/a/"});
    // Three levels: 1 + 3 + 9 folders, each with its four files and without the vanished one.
    ASSERT_EQ(listed.size(), 13u);
    for (const auto& [folder, entries] : listed) {
        int files = 0;
        for (const auto& entry : entries) {
            EXPECT_NE(entry.name, "gone.txt");
            EXPECT_FALSE(entry.detailsPending);
            if (!entry.isFolder) {
                ++files;
                EXPECT_EQ(entry.size, static_cast<std::int64_t>(entry.name.size()));
            }
        }
        EXPECT_EQ(files, 4) << folder;
    }
    // One look-up per file of the listing (the tests here read no details themselves).
    EXPECT_EQ(source.filled.load(), 13 * 5);
    EXPECT_EQ(tested, 13 * 5);
}

TEST(FolderWalkListings, AStoppedWalkHandsOverNoFolderAfterTheStop) {
    PendingTreeSource source;
    CancelToken stop;
    std::atomic<int> handed{0};
    FolderWalk::Hooks hooks;
    hooks.folderListed = [&](const std::string&, const std::vector<DirEntry>&) {
        ++handed;
        stop.Cancel();
    };
    FolderWalk walk(std::move(hooks), stop);
    walk.Run(source, {"/a/"});
    EXPECT_EQ(handed.load(), 1);
}

} // namespace
} // namespace ferrisk
