#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Where the embedded service keeps its local account: the user record name (made once) and whether the
// account is signed out.
class CloudAccountSettings {
public:
    virtual ~CloudAccountSettings() = default;
    // The stored user record name; made and stored on first use.
    virtual QString userRecordName() = 0;
    virtual bool isSignedOut() const = 0;
    virtual void setSignedOut(bool signedOut) = 0;
};

// A JSON settings file, {"userRecordName": "_…", "noAccount": false}, replaced atomically; a lock file
// keeps two processes from making two names.
class FileCloudAccountSettings : public CloudAccountSettings {
public:
    explicit FileCloudAccountSettings(QString path);
    // $XDG_CONFIG_HOME/lumaveil/cloud-account.json
    static QString defaultPath();

    QString userRecordName() override;
    bool isSignedOut() const override;
    void setSignedOut(bool signedOut) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace platform
