#pragma once
// "Open my profile" for any control: opens the held profile at once when it belongs to the signed-in
// identity, else loads it first, showing progress meanwhile. A request whose id was replaced (a new
// request, a new navigation id of the host, the view going away) never opens anything and never shows
// an error. Failures read through CloudKitError; a cancellation shows nothing. Main thread only.
#include "Lumaveil/App/Profile/ProfileServices.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

class ProfileNavigationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString navigationID READ navigationID WRITE setNavigationID NOTIFY navigationIDChanged)
    Q_PROPERTY(bool isOpening READ isOpening NOTIFY stateChanged)
    Q_PROPERTY(QString navigationError READ navigationErrorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasNavigationError READ hasNavigationError NOTIFY stateChanged)

public:
    static inline const QString alertTitle = QStringLiteral("Couldn't Open Profile");

    // Over ProfileServices::current() (QML).
    explicit ProfileNavigationModel(QObject* parent = nullptr);
    ProfileNavigationModel(std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);

    QString navigationID() const { return m_navigationID; }
    // A change after the first value abandons an opening and clears the error.
    void setNavigationID(const QString& id);
    bool isOpening() const { return m_isOpening; }
    const std::optional<QUuid>& requestID() const { return m_requestID; }
    const std::optional<QString>& navigationError() const { return m_navigationError; }
    QString navigationErrorText() const { return m_navigationError.value_or(QString()); }
    bool hasNavigationError() const { return m_navigationError.has_value(); }
    // The alert's message: the error, else "Please try again.".
    Q_INVOKABLE QString alertMessage() const;

    Q_INVOKABLE void open();
    void finishRequest(const std::optional<QUuid>& id);
    Q_INVOKABLE void resetNavigation();
    // "Cancel" and dismissal of the alert.
    Q_INVOKABLE void dismissError();
    // "Try Again".
    Q_INVOKABLE void retry();
    // The wrapped control left the screen.
    Q_INVOKABLE void disappear() { resetNavigation(); }

    // Receives the signed-in user's profile when it is ready.
    std::function<void(const UserProfileRecord&)> onOpen;

Q_SIGNALS:
    void navigationIDChanged();
    void stateChanged();
    // For QML hosts: the user id of the opened profile.
    void opened(const QString& userId);

private:
    tovrani::Task<> request(QUuid id);
    void deliver(const UserProfileRecord& profile);

    std::shared_ptr<ProfileServices> m_services;
    QString m_navigationID;
    bool m_hasNavigationID = false;
    std::optional<QUuid> m_requestID;
    bool m_isOpening = false;
    std::optional<QString> m_navigationError;
};

} // namespace lumaveil
