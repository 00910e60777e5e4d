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

    // The folder that holds every container's store: $XDG_DATA_HOME/lumaveil/cloud.
    static QString cloudFolder();
    // The name of a container's store folder: its identifier without the leading "iCloud." (which the
    // identifier keeps, since records carry it).
    static QString rootFolderName(const QString& identifier);
    // cloudFolder()/rootFolderName(identifier)
    static QString defaultRootPath(const QString& identifier);
    // Moves the store that earlier versions kept in `cloudFolder` under the whole identifier to its
    // folder name, by a rename (never a copy). When both exist the store under the folder name is kept
    // and the earlier one is left untouched, with a log line; so is an earlier entry that is no folder.
    static void moveEarlierRoot(const QString& cloudFolder, const QString& identifier);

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
