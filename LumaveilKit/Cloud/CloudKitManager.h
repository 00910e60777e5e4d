#pragma once

#include "Platform/Cloud/CloudContainer.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

using platform::AccountStatus;

// The one access point to the product's cloud container and its public database. Decides whether the
// signed-in account can be used and publishes the answer. Main thread only.
class CloudKitManager : public QObject {
    Q_OBJECT
public:
    static inline const QString containerIdentifier = QStringLiteral("iCloud.com.tovrani.Lumaveil");

    using ContainerFactory = std::function<std::shared_ptr<platform::CloudContainer>()>;
    // Tests build their own manager over a container of their choosing and a fake clock.
    explicit CloudKitManager(ContainerFactory makeContainer, tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);

    static CloudKitManager& shared();

    platform::CloudContainer& container();
    std::shared_ptr<platform::CloudContainer> containerPointer();
    platform::CloudDatabase& database();
    std::shared_ptr<platform::CloudDatabase> databasePointer();

    tovrani::Published<bool> canWriteUserProfile{false};
    tovrani::Published<AccountStatus> accountStatus{AccountStatus::couldNotDetermine};
    bool isAvailable() const { return canWriteUserProfile.value(); }

    tovrani::Task<> waitForInitialCheck();
    void startInitialCheckIfNeeded();
    bool hasInitialCheckTask() const { return m_initialCheckStarted; }
    // Never throws; maxRetries must not exceed 4.
    tovrani::Task<> checkAvailability(int maxRetries);
    tovrani::Task<> verifySchemaAccess();
    // The signed-in user's record identifier; the service's error passes on unchanged.
    tovrani::Task<platform::RecordID> userRecordID();

    // A detailed report of a cloud error, one line each (written to standard output by logErrorDetails).
    static QStringList errorDetailLines(std::exception_ptr error, const QString& context, const std::optional<QString>& recordType = {});
    static void logErrorDetails(std::exception_ptr error, const QString& context, const std::optional<QString>& recordType = {});

    // The text after "CloudKit Account Status: ".
    static QString statusText(AccountStatus status);

Q_SIGNALS:
    void initialCheckFinished();

private:
    tovrani::Task<> runInitialCheck();

    ContainerFactory m_makeContainer;
    tovrani::Clock& m_clock;
    std::shared_ptr<platform::CloudContainer> m_container;
    std::shared_ptr<platform::CloudDatabase> m_database;
    bool m_initialCheckStarted = false;
    bool m_initialCheckFinished = false;
};

} // namespace lumaveil
