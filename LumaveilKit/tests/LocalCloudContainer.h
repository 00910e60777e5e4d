/*
 * A cloud container for tests that hands out one embedded database and answers account questions
 * at once, with a fixed account that is always available.
 */
#pragma once

#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include <memory>

namespace lumaveil {

// The app's container over an embedded database under `root`, signed in as "_me".
class LocalCloudContainer : public platform::CloudContainer {
public:
    // The database's user callback must return the same name as userRecordID(), or the database
    // and the container would disagree about who is signed in.
    explicit LocalCloudContainer(const QString& root)
        : database(std::make_shared<platform::EmbeddedCloudDatabase>(root, [] { return std::optional<QString>(QStringLiteral("_me")); }))
    {
    }
    std::optional<QString> containerIdentifier() const override { return CloudKitManager::containerIdentifier; }
    std::shared_ptr<platform::CloudDatabase> publicCloudDatabase() override { return database; }
    tovrani::Task<AccountStatus> accountStatus(platform::OperationConfiguration) override { co_return AccountStatus::available; }
    tovrani::Task<platform::RecordID> userRecordID(platform::OperationConfiguration) override { co_return platform::RecordID(QStringLiteral("_me")); }
    std::shared_ptr<platform::EmbeddedCloudDatabase> database;
};

} // namespace lumaveil
