#pragma once

// The embedded backend of the cloud record service: one SQLite file (WAL, foreign keys on, every value
// bound as a parameter) and a folder of asset files. Several processes can use one store at once.
// Operations run one after another on the database's own worker thread, which calls their blocks.

#include "Platform/Cloud/CloudDatabase.h"
#include "Platform/Cloud/CloudFaultInjector.h"

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace embedded {
class RecordStore;
}

class EmbeddedCloudDatabase : public CloudDatabase {
public:
    // The largest page of a query.
    static constexpr int maximumPageSize = 400;

    // `currentUserRecordName` gives the signed-in user's record name, or nothing when signed out.
    EmbeddedCloudDatabase(QString rootPath, std::function<std::optional<QString>()> currentUserRecordName);
    ~EmbeddedCloudDatabase() override;

    void add(std::shared_ptr<Operation> operation) override;
    // Runs the operation on the calling thread; its blocks are called before this returns.
    void run(Operation& operation);

    CloudFaultInjector& faultInjector() { return m_faults; }
    const QString& rootPath() const { return m_rootPath; }

private:
    // One handler per kind of operation, on the worker with the store open.
    void runFetch(FetchRecordsOperation& fetch, const std::optional<QString>& user);
    void runQuery(QueryOperation& query, const std::optional<QString>& user);
    void runModify(ModifyRecordsOperation& modify, const std::optional<QString>& user);

    QString m_rootPath;
    std::function<std::optional<QString>()> m_currentUser;
    CloudFaultInjector m_faults;
    std::mutex m_storeMutex;
    std::unique_ptr<embedded::RecordStore> m_store;
    QThreadPool m_worker;
};

} // namespace platform
