#pragma once

#include "Platform/Cloud/CloudAccountSettings.h"
#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include <memory>

namespace platform {

// The embedded container: its public database is an EmbeddedCloudDatabase under the root folder; the
// signed-in user is the local account kept in the account settings.
class EmbeddedCloudContainer : public CloudContainer {
    Q_OBJECT
public:
    EmbeddedCloudContainer(QString identifier, QString rootPath, std::shared_ptr<CloudAccountSettings> settings);

    // $XDG_DATA_HOME/lumaveil/cloud/<identifier>
    static QString defaultRootPath(const QString& identifier);

    std::optional<QString> containerIdentifier() const override { return m_identifier; }
    std::shared_ptr<CloudDatabase> publicCloudDatabase() override { return m_database; }
    std::shared_ptr<EmbeddedCloudDatabase> embeddedDatabase() const { return m_database; }
    tovrani::Task<AccountStatus> accountStatus(OperationConfiguration configuration = {}) override;
    tovrani::Task<RecordID> userRecordID(OperationConfiguration configuration = {}) override;

    // Signs the local account out ("no account") or back in; the settings announce the change.
    void setSignedOut(bool signedOut);
    CloudAccountSettings& accountSettings() { return *m_settings; }

private:
    QString m_identifier;
    std::shared_ptr<CloudAccountSettings> m_settings;
    std::shared_ptr<EmbeddedCloudDatabase> m_database;
};

} // namespace platform
