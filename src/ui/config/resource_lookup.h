// ResourceLookup: turns a resource text into the row of a configuration's resource list ("\\"
// with the host's name and the rest of the path, and the host's address), with the name service
// asked on worker threads so that a dialog never waits for a slow one. Link files are read there
// too.
#pragma once

#include "engine/plan/host_names.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ferrisk {

class ResourceLookup : public QObject {
    Q_OBJECT
public:
    /// A resource as the list shows it.
    struct Result {
        std::string resource; ///< "\\NAME" or "\\NAME\share\dir"; a local path as it is
        std::string address;  ///< the host's dotted address; empty when unknown
    };

    explicit ResourceLookup(HostResolver resolver, QObject* parent = nullptr);
    /// Look-ups still running deliver nothing once this object is gone.
    ~ResourceLookup() override;

    /// The row of `text` (blocks while the name service answers): a leading "\\" is taken off
    /// and the host is the part up to the next "\"; a dotted address shows the host's name (the
    /// address when none is known) and keeps the address; a name keeps the name and gets its
    /// address. smb://HOST/SHARE and //HOST/SHARE are read as \\HOST\SHARE; an absolute local
    /// path stays as it is, without look-ups.
    static Result Normalise(const std::string& text, const HostResolver& resolver);
    /// The row of `text` before the name service has answered: as Normalise with a resolver
    /// that knows nothing.
    static Result Provisional(const std::string& text);

    /// Normalises `text` on a worker thread; `done` runs on this object's thread with the row.
    void Start(const std::string& text, std::function<void(Result)> done);
    /// Reads the link file `file` (ReadShellLink) on a worker thread; `done` runs on this
    /// object's thread with its target, or nothing when it cannot be read.
    void StartLink(const std::string& file, std::function<void(std::optional<std::string>)> done);
    /// Look-ups whose `done` has not run yet.
    int Pending() const { return static_cast<int>(waiting_.size()); }

signals:
    /// A look-up's `done` has run.
    void delivered();

private:
    struct Shared;
    void deliver(int id, std::function<void()> work);
    template <typename Work> void launch(int id, Work work);

    HostResolver resolver_;
    std::shared_ptr<Shared> shared_;
    std::map<int, bool> waiting_;
    int nextId_ = 0;
};

} // namespace ferrisk
