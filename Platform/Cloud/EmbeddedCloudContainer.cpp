#include "Platform/Cloud/EmbeddedCloudContainer.h"

#include "Platform/Cloud/CloudError.h"

#include <QStandardPaths>

namespace platform {

EmbeddedCloudContainer::EmbeddedCloudContainer(QString identifier, QString rootPath, std::shared_ptr<CloudAccountSettings> settings)
    : m_identifier(std::move(identifier))
    , m_settings(std::move(settings))
{
    connect(m_settings.get(), &CloudAccountSettings::accountChanged, this, &CloudContainer::accountChanged);
    std::weak_ptr<CloudAccountSettings> weakSettings = m_settings;
    m_database = std::make_shared<EmbeddedCloudDatabase>(std::move(rootPath), [weakSettings]() -> std::optional<QString> {
        auto settings = weakSettings.lock();
        if (!settings || settings->isSignedOut())
            return std::nullopt;
        return settings->userRecordName();
    });
}

QString EmbeddedCloudContainer::defaultRootPath(const QString& identifier)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lumaveil/cloud/") + identifier;
}

tovrani::Task<AccountStatus> EmbeddedCloudContainer::accountStatus(OperationConfiguration)
{
    co_return m_settings->isSignedOut() ? AccountStatus::noAccount : AccountStatus::available;
}

tovrani::Task<RecordID> EmbeddedCloudContainer::userRecordID(OperationConfiguration)
{
    if (m_settings->isSignedOut())
        throw CloudError(CloudError::Code::notAuthenticated);
    co_return RecordID(m_settings->userRecordName());
}

void EmbeddedCloudContainer::setSignedOut(bool signedOut)
{
    if (m_settings->isSignedOut() == signedOut)
        return;
    m_settings->setSignedOut(signedOut);
}

std::shared_ptr<CloudContainer> CloudContainer::make(const QString& identifier)
{
    return std::make_shared<EmbeddedCloudContainer>(
        identifier, EmbeddedCloudContainer::defaultRootPath(identifier), DefaultsCloudAccountSettings::standard());
}

} // namespace platform
