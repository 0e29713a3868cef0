// How the index stores are opened: made, opened, and handed over only when opening succeeded.
#pragma once

#include "index/file_index.h"

#include <memory>
#include <utility>

namespace ferrisk {

/// Makes a `Store` of `args` and opens it; `store` holds it when that succeeds and is null
/// otherwise (also while it opens).
template <class Store, class... Args>
Status OpenStore(std::unique_ptr<IndexStore>& store, Args&&... args) {
    store.reset();
    auto index = std::make_unique<Store>(std::forward<Args>(args)...);
    if (Status s = index->Open(); !s)
        return s;
    store = std::move(index);
    return Status::Ok();
}

} // namespace ferrisk
