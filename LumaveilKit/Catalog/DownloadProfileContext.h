#pragma once
// The account under which a download was started, returned with its result so the new library item is
// recorded against that account even when the account changed during the transfer.
#include <QString>
#include <cstdint>
#include <optional>

namespace lumaveil {

struct UserProfileAccountSession {
    QString containerIdentifier;
    QString environmentIdentifier;
    std::uint64_t generation = 0;
    std::optional<QString> previouslyConfirmedUserRecordName;
    bool operator==(const UserProfileAccountSession&) const = default;
};

struct UserProfileIdentity {
    QString containerIdentifier;
    QString environmentIdentifier;
    QString userRecordName;
    bool operator==(const UserProfileIdentity&) const = default;
};

struct DownloadProfileContext {
    UserProfileAccountSession accountSession;
    std::optional<UserProfileIdentity> identity;
    bool operator==(const DownloadProfileContext&) const = default;
};

} // namespace lumaveil
