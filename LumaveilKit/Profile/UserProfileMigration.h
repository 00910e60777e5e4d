#pragma once
// Makes sure once that the signed-in account has its profile record, and remembers that in the standard
// user defaults. Main thread.
#include "LumaveilKit/Profile/UserProfileIdentity.h"

#include <memory>

namespace platform {
class UserDefaults;
}

namespace lumaveil {

class UserProfileMigration {
public:
    static inline const QString completionKey = QStringLiteral("com.tovrani.lumaveil.userProfileMigrationCompleted");

    UserProfileMigration(std::shared_ptr<UserProfileCloudStore> store, std::shared_ptr<platform::UserDefaults> defaults);
    ~UserProfileMigration();
    static UserProfileMigration& shared();

    bool isCompleted() const;
    void resetCompletion();
    // One run at a time: concurrent callers share the run in progress and its outcome.
    tovrani::Task<> migrate();
    tovrani::Task<bool> profileExists();

    static tovrani::Task<platform::RecordPtr> fetchOrCreateProfile(
        QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, platform::RecordPtr templateRecord);
    static tovrani::Task<platform::RecordPtr> createMissingProfile(
        QString userRecordName, std::shared_ptr<UserProfileCloudStore> store, platform::RecordPtr templateRecord);

private:
    struct Run;
    tovrani::Task<> runBody();
    tovrani::Task<> drive(std::shared_ptr<Run> run);

    std::shared_ptr<UserProfileCloudStore> m_store;
    std::shared_ptr<platform::UserDefaults> m_defaults;
    std::shared_ptr<Run> m_migrationTask;
};

} // namespace lumaveil
