// The process-wide list of damaged table files waiting to be shown, guarded by one mutex.
#include "catalogues/table_problems.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace ferrisk {
namespace {

// waiting holds the noted texts not yet shown, in the order noted; shown holds every text already
// handed to a window. Each function changes them only under lock, and none puts a text into both,
// so a text moves from waiting to shown at most once.
struct Problems {
    std::mutex lock;
    std::vector<std::string> waiting;
    std::set<std::string> shown;
};

Problems& problems() {
    // A function-local static is built on first use, and C++ makes that start-up thread-safe, so
    // any loading thread may be the first caller.
    static Problems p;
    return p;
}

} // namespace

void NoteTableProblem(const std::string& text) {
    if (text.empty())
        return;
    Problems& p = problems();
    const std::lock_guard<std::mutex> hold(p.lock);
    // A text already shown or already waiting is dropped, so a table that fails to load on every
    // reload still gives one entry.
    if (p.shown.count(text) ||
        std::find(p.waiting.begin(), p.waiting.end(), text) != p.waiting.end())
        return;
    p.waiting.push_back(text);
}

bool ClaimTableProblem(const std::string& text) {
    Problems& p = problems();
    const std::lock_guard<std::mutex> hold(p.lock);
    p.waiting.erase(std::remove(p.waiting.begin(), p.waiting.end(), text), p.waiting.end());
    // insert reports false when the text was already in shown; the erase before it runs either
    // way, so the text leaves waiting in both cases.
    return p.shown.insert(text).second;
}

std::vector<std::string> TakeTableProblems() {
    Problems& p = problems();
    const std::lock_guard<std::mutex> hold(p.lock);
    std::vector<std::string> taken;
    // The swap empties waiting under the lock, so a text noted by another thread meanwhile goes
    // into the next call's list rather than being lost.
    taken.swap(p.waiting);
    p.shown.insert(taken.begin(), taken.end());
    return taken;
}

} // namespace ferrisk
