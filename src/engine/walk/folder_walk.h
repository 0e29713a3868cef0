// FolderWalk: walks the folders of one target with one walker thread or several, and hands the
// result rows over in exactly the order that one walker gives: post-order (the folders below a
// folder first, then the folder's own files; shares and local folders), or listing order (each
// subfolder's rows where the subfolder is listed; FTP servers). So a big share or folder keeps
// every worker of the run busy, and `-j 4` prints what `-j 1` prints.
//
// Work waits in one stack shared by the walkers: folders to list and runs of files to test. A
// walker that lists a folder picks the files to test (the masks) and puts the folder's work on
// the stack in the order one walker would do it, the first on top, so that another walker can
// take a subfolder or the next files of a big folder at once. Rows are kept with their run of
// files until everything before it in walk order is done, then they are released on the
// owner's thread, the one that called Run. Of a listing only the subfolders and the files to
// test are kept, so a folder with a huge listing costs little while the walk is below it.
#pragma once

#include "base/cancel_token.h"
#include "engine/results/results_table.h"
#include "engine/walk/entry_source.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrisk {

class FolderWalk {
public:
    /// Hands one matching file of the folder under test to the walk.
    using Emit = std::function<void(ResultRow)>;

    /// What the walk asks of the worker that owns it. Every hook but `ownerTick` is called on
    /// any walker's thread.
    struct Hooks {
        /// The files of a listed folder to test, as positions in `files`, in the order their
        /// rows must have (cheap tests only, such as the masks). In listing order, rows of a
        /// file listed after a subfolder still follow that subfolder's rows.
        std::function<std::vector<std::size_t>(const std::string& folder,
                                               const std::vector<DirEntry>& files)>
            selectFiles;
        /// Tests one file and emits it when it matches.
        std::function<void(EntrySource& source, const std::string& folder, DirEntry& file,
                           const Emit& emit, const CancelToken& cancel)>
            testFile;
        /// Files per run of files: few when each test reads the file, many when it does not.
        std::size_t filesPerTask = 256;
        /// Opens the source of another walker (its own connection); null when none can be made.
        std::function<std::unique_ptr<EntrySource>()> makeSource;
        /// Asks the run for one more walker thread; true when one may start. Each granted
        /// walker is given back with `returnWalker` when it ends.
        std::function<bool()> borrowWalker;
        std::function<void()> returnWalker;
        /// After `folder` could not be listed (`why`): why the target as a whole cannot be
        /// walked on (a host that stopped answering), or empty for a folder that is merely
        /// unreadable.
        std::function<std::string(EntrySource& source, const std::string& folder,
                                  const Status& why)>
            lostReason;
        /// On the owner's thread after every folder and at least every 50 ms while it waits:
        /// the rows that became ready (in order, possibly none) and the folder that a walker
        /// started last.
        std::function<void(std::vector<ResultRow>& ready, const std::string& folder)> ownerTick;
        /// A folder that is one of the folders above it, reached again through a link (any
        /// walker's thread); it is not walked a second time.
        std::function<void(const std::string& folder)> loopSkipped;
        /// Every folder read to its end, each entry's size, time and attributes filled in (any
        /// walker's thread, several at once): for runs that keep what they listed (the file
        /// index). Not called for a folder whose listing failed or was stopped, nor for one
        /// skipped as a link back up; a file that vanished before its details were read is
        /// left out.
        std::function<void(const std::string& folder, const std::vector<DirEntry>& entries)>
            folderListed;
        /// Walker threads that may join the owner (0: the owner walks alone).
        int maxExtraWalkers = 0;
        /// Rows in listing order: a subfolder's rows come where the subfolder is listed among
        /// the files. Otherwise in post-order: every subfolder's rows before the folder's own.
        bool listingOrder = false;
        /// Folders this many levels below a root are not walked (0: no limit), for sources
        /// that cannot tell a folder reached again through a link.
        int maxDepth = 0;
    };

    /// `runToken` stops the walk (the worker's terminate flag).
    FolderWalk(Hooks hooks, const CancelToken& runToken);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    /// Walks every folder below each of `roots` (given with their trailing separator) and the
    /// roots themselves, the owner with `ownSource`, until the walk is done or stopped. Returns
    /// why the walk was given up (the first lost host), or an empty text.
    std::string Run(EntrySource& ownSource, const std::vector<std::string>& roots);

    /// Moves the rows that are ready into `out` (owner's thread only: rows go out in order) and
    /// gives the folder that a walker started last.
    void TakeReady(std::vector<ResultRow>& out, std::string& lastFolder);

    /// The token walkers hand to their sources: set when the run stops or the host is lost.
    const CancelToken& Token() const { return stop_; }

    /// Walker threads that joined the owner during the last Run.
    int ExtraWalkersStarted() const { return extraStarted_; }

private:
    struct Node;
    struct Task {
        Node* node;
        int run; // -1: list the folder; else the run of files to test
    };
    struct Cursor {
        Node* node;
        std::size_t next; // the next slot (subfolder or run of files) to release
    };

    void walk(EntrySource& source, bool owner);
    void list(EntrySource& source, Node* node);
    void test(EntrySource& source, Node* node, std::size_t run);
    void handOver(EntrySource& source, const std::string& folder, std::vector<DirEntry>& entries);
    void releaseReady(std::vector<ResultRow>& out); // under mutex_
    void tick();
    void maybeAddWalker();
    void helperMain();

    Hooks hooks_;
    CancelToken stop_;

    std::mutex mutex_; // guards everything below
    std::condition_variable wake_;
    std::unique_ptr<Node> root_;
    std::vector<Task> tasks_; // work waiting, the next one last
    int busy_ = 0;            // folders being processed
    bool done_ = false;
    std::string failure_;
    std::string lastFolder_;
    std::vector<Cursor> cursor_; // where the release in walk order stands

    std::vector<std::thread> helpers_; // owner's thread only
    int extraStarted_ = 0;
};

} // namespace ferrisk
