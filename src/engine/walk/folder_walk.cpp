// FolderWalk: one target's folders over several walker threads, rows released in walk order.
#include "engine/walk/folder_walk.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace ferrisk {
namespace {

using namespace std::chrono_literals;
// How often the owner looks up from waiting: rows of other walkers and the folder being
// searched reach the window at least this often.
constexpr auto kOwnerTick = 50ms;

} // namespace

/// One folder of the walk. A node is freed once its rows and those of everything below it have
/// been released.
struct FolderWalk::Node {
    /// A run of the folder's files, tested by one walker; its rows follow those of the slots
    /// before it.
    struct Run {
        std::vector<DirEntry> files;
        std::vector<ResultRow> rows;
        std::size_t released = 0; // rows already handed over
        bool done = false;        // `rows` is final
    };
    /// A subfolder or a run of files, in the order their rows are released.
    struct Slot {
        bool folder;
        std::uint32_t index; // into `children` or `runs`
    };
    std::string path;
    Node* parent = nullptr;
    int depth = 0;        // levels below its root
    std::uint64_t id = 0; // the folder's identity on its source, 0 when unknown
    bool listed = false;  // `children`, `runs` and `slots` are final
    std::vector<std::unique_ptr<Node>> children;
    std::vector<Run> runs;
    std::vector<Slot> slots;
};

FolderWalk::FolderWalk(Hooks hooks, const CancelToken& runToken)
    : hooks_(std::move(hooks)), stop_(&runToken) {}

FolderWalk::~FolderWalk() {
    stop_.Cancel();
    wake_.notify_all();
    for (auto& helper : helpers_)
        if (helper.joinable())
            helper.join();
}

std::string FolderWalk::Run(EntrySource& ownSource, const std::vector<std::string>& roots) {
    {
        std::lock_guard lock(mutex_);
        root_ = std::make_unique<Node>();
        root_->listed = true;
        for (const auto& path : roots) {
            auto node = std::make_unique<Node>();
            node->path = path;
            node->parent = root_.get();
            root_->slots.push_back({true, static_cast<std::uint32_t>(root_->children.size())});
            root_->children.push_back(std::move(node));
        }
        tasks_.clear();
        for (auto it = root_->children.rbegin(); it != root_->children.rend(); ++it)
            tasks_.push_back({it->get(), -1});
        busy_ = 0;
        done_ = tasks_.empty();
        failure_.clear();
        cursor_.assign(1, Cursor{root_.get(), 0});
    }
    walk(ownSource, true);
    // Done or stopped: the helpers see it at their next look and end.
    wake_.notify_all();
    for (auto& helper : helpers_)
        helper.join();
    helpers_.clear();

    std::vector<ResultRow> ready;
    std::string folder;
    {
        std::lock_guard lock(mutex_);
        // After a stop, the rows found so far still count: release them all, in walk order,
        // as if the folders not walked were empty.
        releaseReady(ready);
        if (stop_.IsCancelled()) {
            // Each step marks the folder at the cursor finished, so the release moves on by
            // at least one folder: into its next subfolder or past the folder itself.
            while (!cursor_.empty()) {
                Node* node = cursor_.back().node;
                node->listed = true;
                for (auto& run : node->runs)
                    run.done = true;
                releaseReady(ready);
            }
        }
        folder = lastFolder_;
        root_.reset();
        cursor_.clear();
        tasks_.clear();
    }
    if (hooks_.ownerTick)
        hooks_.ownerTick(ready, folder);
    return failure_;
}

void FolderWalk::walk(EntrySource& source, bool owner) {
    std::unique_lock lock(mutex_);
    while (!stop_.IsCancelled()) {
        if (!tasks_.empty()) {
            const Task task = tasks_.back();
            tasks_.pop_back();
            ++busy_;
            lastFolder_ = task.node->path;
            lock.unlock();
            if (task.run < 0)
                list(source, task.node);
            else
                test(source, task.node, static_cast<std::size_t>(task.run));
            if (owner) {
                tick();
                maybeAddWalker();
            }
            lock.lock();
            --busy_;
            if (tasks_.empty() && busy_ == 0) {
                done_ = true;
                wake_.notify_all();
            }
            continue;
        }
        if (done_)
            break;
        if (owner) {
            lock.unlock();
            tick();
            lock.lock();
            if (!tasks_.empty() || done_)
                continue;
        }
        wake_.wait_for(lock, kOwnerTick);
    }
}

void FolderWalk::list(EntrySource& source, Node* node) {
    std::vector<DirEntry> entries;
    // An unreadable folder has no entries; a lost host ends the walk for every walker, once. A
    // listing that failed because the walk was stopped tells nothing about the host.
    const Status listed = source.List(node->path, entries, &stop_);
    if (!listed && !stop_.IsCancelled() && hooks_.lostReason) {
        if (std::string why = hooks_.lostReason(source, node->path, listed); !why.empty()) {
            {
                std::lock_guard lock(mutex_);
                if (failure_.empty())
                    failure_ = std::move(why);
            }
            stop_.Cancel();
            wake_.notify_all();
        }
    }
    // A folder that is one of its own ancestors (a link on the server back up the tree) would
    // be walked again and again, deeper each time: it is skipped. The ancestors' identities
    // were set before this folder's task existed, and they live until it is released.
    node->id = source.ListedFolderId();
    bool looped = false;
    if (node->id != 0)
        for (const Node* above = node->parent; above; above = above->parent)
            if (above->id == node->id) {
                looped = true;
                entries.clear();
                if (hooks_.loopSkipped)
                    hooks_.loopSkipped(node->path);
                break;
            }
    if (hooks_.folderListed && listed && !looped && !stop_.IsCancelled())
        handOver(source, node->path, entries);
    const bool deeper = hooks_.maxDepth <= 0 || node->depth + 1 < hooks_.maxDepth;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<DirEntry> files;
    std::vector<std::uint32_t> foldersBefore; // of each file, in listing order
    const char separator = source.Separator();
    for (auto& entry : entries) {
        if (!entry.isFolder) {
            foldersBefore.push_back(static_cast<std::uint32_t>(children.size()));
            files.push_back(std::move(entry));
        } else if (deeper) {
            auto child = std::make_unique<Node>();
            child->path = node->path + entry.name + separator;
            child->parent = node;
            child->depth = node->depth + 1;
            children.push_back(std::move(child));
        }
    }
    std::vector<DirEntry>().swap(entries); // what is not kept goes before the walk goes deeper

    // The files to test, each with the place of its rows: before the subfolder it is listed
    // before (listing order), or after every subfolder (post-order).
    std::vector<std::pair<std::uint32_t, std::size_t>> selected; // (subfolders before, file)
    if (!stop_.IsCancelled() && hooks_.selectFiles)
        for (const std::size_t at : hooks_.selectFiles(node->path, files))
            if (at < files.size())
                selected.emplace_back(hooks_.listingOrder
                                          ? foldersBefore[at]
                                          : static_cast<std::uint32_t>(children.size()),
                                      at);
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Node::Run> runs;
    std::vector<Node::Slot> slots;
    const std::size_t perRun = std::max<std::size_t>(1, hooks_.filesPerTask);
    std::size_t next = 0;
    for (std::uint32_t place = 0; place <= children.size(); ++place) {
        while (next < selected.size() && selected[next].first == place) {
            Node::Run run;
            for (; next < selected.size() && selected[next].first == place &&
                   run.files.size() < perRun;
                 ++next)
                run.files.push_back(std::move(files[selected[next].second]));
            run.files.shrink_to_fit();
            slots.push_back({false, static_cast<std::uint32_t>(runs.size())});
            runs.push_back(std::move(run));
        }
        if (place < children.size())
            slots.push_back({true, place});
    }
    const bool work = !slots.empty();
    {
        std::lock_guard lock(mutex_);
        // The folder's work as one walker does it, the first on top of the stack.
        for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot)
            tasks_.push_back(slot->folder ? Task{children[slot->index].get(), -1}
                                          : Task{node, static_cast<int>(slot->index)});
        node->children = std::move(children);
        node->runs = std::move(runs);
        node->slots = std::move(slots);
        node->listed = true;
    }
    if (work)
        wake_.notify_all();
}

void FolderWalk::handOver(EntrySource& source, const std::string& folder,
                          std::vector<DirEntry>& entries) {
    // The details are read here once; the files the walk tests then need no second look-up.
    std::vector<DirEntry> listing;
    listing.reserve(entries.size());
    for (auto& entry : entries) {
        if (!entry.isFolder && entry.detailsPending) {
            if (stop_.IsCancelled())
                return; // a listing cut short would make the index forget files
            if (!source.FillDetails(folder, entry))
                continue; // vanished since the folder was listed
            entry.detailsPending = false;
        }
        listing.push_back(entry);
    }
    hooks_.folderListed(folder, listing);
}

void FolderWalk::test(EntrySource& source, Node* node, std::size_t index) {
    std::vector<DirEntry> files;
    {
        std::lock_guard lock(mutex_);
        files.swap(node->runs[index].files);
    }
    const Emit emit = [this, node, index](ResultRow row) {
        std::lock_guard lock(mutex_);
        node->runs[index].rows.push_back(std::move(row));
    };
    for (auto& file : files) {
        if (stop_.IsCancelled())
            break;
        hooks_.testFile(source, node->path, file, emit, stop_);
    }
    std::lock_guard lock(mutex_);
    node->runs[index].done = true;
}

void FolderWalk::releaseReady(std::vector<ResultRow>& out) {
    while (!cursor_.empty()) {
        Cursor& top = cursor_.back();
        Node* node = top.node;
        if (!node->listed)
            return;
        // The folder's subfolders and runs of files in their order, as far as they are done.
        Node* below = nullptr;
        while (!below && top.next < node->slots.size()) {
            const Node::Slot slot = node->slots[top.next];
            if (slot.folder) {
                below = node->children[slot.index].get();
            } else {
                Node::Run& run = node->runs[slot.index];
                for (; run.released < run.rows.size(); ++run.released)
                    out.push_back(std::move(run.rows[run.released]));
                if (!run.done)
                    return;
                run.rows = {};
            }
            ++top.next;
        }
        if (below) {
            cursor_.push_back({below, 0});
            continue;
        }
        cursor_.pop_back();
        if (!cursor_.empty()) {
            Cursor& parent = cursor_.back();
            parent.node->children[parent.node->slots[parent.next - 1].index].reset();
        }
    }
}

void FolderWalk::TakeReady(std::vector<ResultRow>& out, std::string& lastFolder) {
    std::lock_guard lock(mutex_);
    releaseReady(out);
    lastFolder = lastFolder_;
}

void FolderWalk::tick() {
    std::vector<ResultRow> ready;
    std::string folder;
    TakeReady(ready, folder);
    if (hooks_.ownerTick)
        hooks_.ownerTick(ready, folder);
}

void FolderWalk::maybeAddWalker() {
    if (static_cast<int>(helpers_.size()) >= hooks_.maxExtraWalkers || !hooks_.makeSource ||
        !hooks_.borrowWalker || stop_.IsCancelled())
        return;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty())
            return; // nothing another walker could take now
    }
    if (!hooks_.borrowWalker())
        return;
    ++extraStarted_;
    helpers_.emplace_back([this] { helperMain(); });
}

void FolderWalk::helperMain() {
    std::unique_ptr<EntrySource> source = hooks_.makeSource();
    if (source)
        walk(*source, false);
    if (hooks_.returnWalker)
        hooks_.returnWalker();
}

} // namespace ferrisk
