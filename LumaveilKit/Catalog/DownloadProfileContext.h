#pragma once
// The account under which a download was started, returned with its result so the new library item is
// recorded against that account even when the account changed during the transfer.
#include "LumaveilKit/Profile/UserProfileIdentity.h"

#include <optional>

namespace lumaveil {

struct DownloadProfileContext {
    UserProfileAccountSession accountSession;
    std::optional<UserProfileIdentity> identity;
    bool operator==(const DownloadProfileContext&) const = default;
};

} // namespace lumaveil
