#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class UserDefaults;

// Where the embedded service keeps its local account: the user record name (made once) and whether the
// account is signed out. Any thread may read it.
class CloudAccountSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The stored user record name; made and stored on first use.
    virtual QString userRecordName() = 0;
    virtual bool isSignedOut() const = 0;
    virtual void setSignedOut(bool signedOut) = 0;

Q_SIGNALS:
    // The account changed here or in another process: signed in or out, or another user record name.
    void accountChanged();
};

// The account in a settings suite: "com.tovrani.lumaveil.cloud.userRecordName" (text "_" + 32 hex digits)
// and "com.tovrani.lumaveil.cloud.noAccount" (Boolean).
class DefaultsCloudAccountSettings : public CloudAccountSettings {
    Q_OBJECT
public:
    static inline const QString userRecordNameKey = QStringLiteral("com.tovrani.lumaveil.cloud.userRecordName");
    static inline const QString noAccountKey = QStringLiteral("com.tovrani.lumaveil.cloud.noAccount");

    explicit DefaultsCloudAccountSettings(std::shared_ptr<UserDefaults> suite);
    // The main application's standard suite.
    static std::shared_ptr<DefaultsCloudAccountSettings> standard();

    QString userRecordName() override;
    bool isSignedOut() const override;
    void setSignedOut(bool signedOut) override;

private:
    void noticeStoredAccount();

    std::shared_ptr<UserDefaults> m_suite;
    // The account as this object last saw it stored (main thread); an empty name is one not yet made.
    bool m_knownSignedOut = false;
    QString m_knownName;
};

} // namespace platform
