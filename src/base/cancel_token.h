// A cancellation token: the run sets it on Stop, and long work (reading a file, walking a folder)
// checks it in its inner loop and ends early.
#pragma once

#include <atomic>

namespace ferrisk {

/// A flag that one thread sets and others poll; setting it cannot be undone. A token made with a
/// parent is also set when its parent is (a walk stops when its run stops).
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(const CancelToken* parent) : parent_(parent) {}
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    /// Asks every holder of the token to stop.
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
    /// True once Cancel has been called, on this token or its parent.
    bool IsCancelled() const noexcept {
        return cancelled_.load(std::memory_order_acquire) ||
               (parent_ != nullptr && parent_->IsCancelled());
    }

private:
    std::atomic<bool> cancelled_{false};
    const CancelToken* parent_ = nullptr;
};

/// True when `token` is given and set.
inline bool IsCancelled(const CancelToken* token) noexcept {
    return token != nullptr && token->IsCancelled();
}

} // namespace ferrisk
