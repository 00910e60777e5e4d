#pragma once

#include "Platform/Cloud/CloudDatabase.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

enum class AccountStatus { couldNotDetermine = 0, available = 1, restricted = 2, noAccount = 3, temporarilyUnavailable = 4 };

// A container of the cloud record service: its public database, the signed-in account and its identity.
class CloudContainer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The identifier the service resolved, when it reports one.
    virtual std::optional<QString> containerIdentifier() const = 0;
    virtual std::shared_ptr<CloudDatabase> publicCloudDatabase() = 0;
    virtual tovrani::Task<AccountStatus> accountStatus(OperationConfiguration configuration = {}) = 0;
    // The signed-in user's record identifier; notAuthenticated without an account.
    virtual tovrani::Task<RecordID> userRecordID(OperationConfiguration configuration = {}) = 0;

    // The default container for an identifier: the embedded store under the user's data folder.
    static std::shared_ptr<CloudContainer> make(const QString& identifier);

Q_SIGNALS:
    // The signed-in account changed (signed in, out, or another account).
    void accountChanged();
};

} // namespace platform
