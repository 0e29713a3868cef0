// ShareLister: lists the shares of a computer with their types, for the network tree.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "network/share_info.h"

#include <string>

namespace ferrisk {

/// The shares of a computer with their types and remarks.
class ShareLister {
public:
    virtual ~ShareLister() = default;
    /// Appends the shares of `computer` ("\\NAME" or "NAME") to `shares` in the order the
    /// server gives them; fails when the computer cannot be reached or refuses the listing.
    virtual Status ListShares(const std::string& computer, TArrShareInfo& shares,
                              const CancelToken* cancel) = 0;
};

} // namespace ferrisk
