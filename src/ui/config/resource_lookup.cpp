// ResourceLookup: normalising resources and reading link files on detached worker threads.
#include "ui/config/resource_lookup.h"

#include "network/read_shell_link.h"
#include "network/smb_names.h"

#include <mutex>
#include <thread>

namespace ferrisk {

// What the workers share with the object: a look-up may outlive it (the name service cannot be
// interrupted), so the object only marks itself gone and the workers then deliver nothing.
struct ResourceLookup::Shared {
    std::mutex mutex;
    bool alive = true;
};

ResourceLookup::ResourceLookup(HostResolver resolver, QObject* parent)
    : QObject(parent), resolver_(std::move(resolver)), shared_(std::make_shared<Shared>()) {}

ResourceLookup::~ResourceLookup() {
    const std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
}

ResourceLookup::Result ResourceLookup::Normalise(const std::string& text,
                                                 const HostResolver& resolver) {
    std::string target = text;
    if (target.rfind("smb://", 0) == 0 || target.rfind("//", 0) == 0) {
        std::string error;
        if (auto unc = ShareTargetToUnc(target, error))
            target = *unc;
    }
    // Local folders are listed as their paths; they have no host to look up.
    if (target.rfind("/", 0) == 0)
        return {target, {}};
    const ResourceSplit split = SplitResource(target, resolver);
    return {split.DisplayForm, split.Address};
}

ResourceLookup::Result ResourceLookup::Provisional(const std::string& text) {
    HostResolver none;
    none.ResolveAddress = [](const std::string&) { return std::optional<std::string>(); };
    none.ResolveName = [](const std::string&) { return std::string(); };
    return Normalise(text, none);
}

template <typename Work> void ResourceLookup::launch(int id, Work work) {
    waiting_[id] = true;
    std::thread([this, id, shared = shared_, work = std::move(work)]() mutable {
        std::function<void()> result = work();
        const std::lock_guard lock(shared->mutex);
        if (!shared->alive)
            return;
        // Posted while the object lives; a posted call that has not run when it is destroyed
        // is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, id, result = std::move(result)] { deliver(id, result); },
            Qt::QueuedConnection);
    }).detach();
}

void ResourceLookup::Start(const std::string& text, std::function<void(Result)> done) {
    const int id = nextId_++;
    launch(id, [text, resolver = resolver_, done = std::move(done)]() -> std::function<void()> {
        Result result = Normalise(text, resolver);
        return [done, result] { done(result); };
    });
}

void ResourceLookup::StartLink(const std::string& file,
                               std::function<void(std::optional<std::string>)> done) {
    const int id = nextId_++;
    launch(id, [file, done = std::move(done)]() -> std::function<void()> {
        std::string error;
        std::optional<std::string> target;
        if (auto link = ReadShellLink(file, error))
            target = link->target;
        return [done, target] { done(target); };
    });
}

void ResourceLookup::deliver(int id, std::function<void()> work) {
    waiting_.erase(id);
    work();
    emit delivered();
}

} // namespace ferrisk
