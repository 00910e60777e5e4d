#pragma once
// Whose profile a piece of work is for, the sign-in it was started under, the profile store's own errors
// and the interface through which the profile code reaches the cloud.
#include "Platform/Cloud/CloudRecord.h"
#include "TovraniFoundation/Codable.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {
class CloudContainer;
}

namespace lumaveil {

struct UserProfileIdentity {
    QString containerIdentifier;
    QString environmentIdentifier;
    QString userRecordName;
    bool operator==(const UserProfileIdentity&) const = default;

    // The identity scope: the three fields joined by "|".
    QString scope() const;
};

size_t qHash(const UserProfileIdentity& identity, size_t seed = 0);
// Keys "containerIdentifier", "environmentIdentifier", "userRecordName"; decoding is strict.
void to_json(tovrani::JSON& json, const UserProfileIdentity& identity);
void from_json(const tovrani::JSON& json, UserProfileIdentity& identity);

struct UserProfileAccountSession {
    QString containerIdentifier;
    QString environmentIdentifier;
    std::uint64_t generation = 0;
    std::optional<QString> previouslyConfirmedUserRecordName;
    bool operator==(const UserProfileAccountSession&) const = default;
};

class UserProfileStoreError : public tovrani::Error {
public:
    enum class Case { invalidRecord, wrongUserReference, untrustedCreator, identityChanged, retryLimitExceeded };

    static UserProfileStoreError invalidRecord(const QString& expected, const QString& actual);
    static UserProfileStoreError wrongUserReference(const QString& expected, const std::optional<QString>& actual);
    static UserProfileStoreError untrustedCreator(const QString& expected, const std::optional<QString>& actual);
    static UserProfileStoreError identityChanged();
    static UserProfileStoreError retryLimitExceeded();

    Case errorCase() const { return m_case; }
    const QString& expected() const { return m_expected; }
    const std::optional<QString>& actual() const { return m_actual; }
    QString typeName() const override { return QStringLiteral("UserProfileStoreError"); }

private:
    UserProfileStoreError(Case errorCase, QString description, QString expected = {}, std::optional<QString> actual = {});

    Case m_case;
    QString m_expected;
    std::optional<QString> m_actual;
};

// The cloud as the profile code sees it. Errors of the three cloud calls are the service's own
// (platform::CloudError), passed on unchanged.
class UserProfileCloudStore {
public:
    virtual ~UserProfileCloudStore() = default;

    // Whether the signed-in account may write its profile now. Main thread.
    virtual bool canWriteUserProfile() const = 0;
    // One record of the public database (15 s / 30 s); unknownItem when there is none.
    virtual tovrani::Task<platform::RecordPtr> fetchRecord(platform::RecordID id) = 0;
    // A single-record save that keeps a changed server record (serverRecordChanged); fails with
    // CloudKitError::accountNotAvailable, without a call, when the account may not write.
    virtual tovrani::Task<platform::RecordPtr> saveRecord(platform::RecordPtr record) = 0;
    // The signed-in account's user record identifier.
    virtual tovrani::Task<platform::RecordID> currentUserRecordID() = 0;
    // The container whose accountChanged the profile manager follows, when the store has one.
    virtual platform::CloudContainer* accountChangeNotifier() { return nullptr; }
};

} // namespace lumaveil
