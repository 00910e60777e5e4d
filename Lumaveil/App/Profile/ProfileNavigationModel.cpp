/*
 * Opening either delivers the held profile directly or starts a load tagged with a fresh id. When
 * the load ends, its result counts only if that id is still the stored one. Resetting drops the id
 * without stopping the load, which then finishes unnoticed.
 */
#include "Lumaveil/App/Profile/ProfileNavigationModel.h"

#include "LumaveilKit/Cloud/CloudKitError.h"

#include <QPointer>

namespace lumaveil {

ProfileNavigationModel::ProfileNavigationModel(QObject* parent) : ProfileNavigationModel(ProfileServices::current(), parent) {}

ProfileNavigationModel::ProfileNavigationModel(std::shared_ptr<ProfileServices> services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void ProfileNavigationModel::setNavigationID(const QString& id)
{
    // The flag tells "never set" from an empty id, so a first value of "" is still announced.
    if (m_hasNavigationID && id == m_navigationID)
        return;
    const bool first = !m_hasNavigationID;
    m_navigationID = id;
    m_hasNavigationID = true;
    Q_EMIT navigationIDChanged();
    if (!first)
        resetNavigation();
}

QString ProfileNavigationModel::alertMessage() const
{
    return m_navigationError.value_or(QStringLiteral("Please try again."));
}

void ProfileNavigationModel::deliver(const UserProfileRecord& profile)
{
    if (onOpen)
        onOpen(profile);
    Q_EMIT opened(profile.userId());
}

void ProfileNavigationModel::open()
{
    if (m_isOpening)
        return;
    m_navigationError.reset();
    const auto held = m_services->heldProfile ? m_services->heldProfile() : std::nullopt;
    const auto identity = m_services->activeIdentity ? m_services->activeIdentity() : std::nullopt;
    // The held profile can belong to another account than the active one, so the user ids are
    // compared before it is shown.
    if (held && identity && held->userId() == identity->userRecordName) {
        Q_EMIT stateChanged();
        deliver(*held);
        return;
    }
    const QUuid id = QUuid::createUuid();
    m_requestID = id;
    m_isOpening = true;
    Q_EMIT stateChanged();
    tovrani::spawn(request(id), QStringLiteral("Profile open"));
}

tovrani::Task<> ProfileNavigationModel::request(QUuid id)
{
    QPointer<ProfileNavigationModel> self(this);
    const auto services = m_services;
    std::optional<UserProfileRecord> profile;
    std::exception_ptr failure;
    try {
        if (!services->loadCurrentUserProfile)
            throw CloudKitError(CloudKitError::Case::accountNotAvailable);
        auto load = services->loadCurrentUserProfile();
        profile = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = m_requestID == id;
    if (current && profile) {
        // State is cleared before delivery because the receivers may call open() again, which
        // returns at once while m_isOpening is set.
        finishRequest(id);
        deliver(*profile);
        co_return;
    }
    if (current && failure) {
        const CloudKitError mapped = CloudKitError::from(failure);
        // Set before finishRequest(), whose single signal then announces both the error and the
        // end of progress.
        if (!mapped.isCancelled())
            m_navigationError = mapped.localizedDescription();
    }
    finishRequest(id);
}

void ProfileNavigationModel::finishRequest(const std::optional<QUuid>& id)
{
    // If a first load was reset and a second one started, the end of the first must not clear the
    // second's id and progress.
    if (m_requestID != id) {
        return;
    }
    m_requestID.reset();
    m_isOpening = false;
    Q_EMIT stateChanged();
}

void ProfileNavigationModel::resetNavigation()
{
    m_requestID.reset();
    m_isOpening = false;
    m_navigationError.reset();
    Q_EMIT stateChanged();
}

void ProfileNavigationModel::dismissError()
{
    if (!m_navigationError)
        return;
    m_navigationError.reset();
    Q_EMIT stateChanged();
}

void ProfileNavigationModel::retry()
{
    open();
}

} // namespace lumaveil
