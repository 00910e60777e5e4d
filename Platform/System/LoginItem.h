#pragma once

#include <QString>

namespace platform {

// Run-at-login through an XDG autostart entry, "$XDG_CONFIG_HOME/autostart/<identifier>.desktop".
class LoginItem {
public:
    LoginItem(QString identifier, QString name, QString executable);

    QString entryPath() const;
    // An entry exists and is not hidden.
    bool isEnabled() const;
    // Writes the entry (replaced atomically). Throws tovrani::SimpleError on failure.
    void registerItem() const;
    // Removes the entry. Throws tovrani::SimpleError when it stays.
    void unregisterItem() const;

private:
    QString m_identifier;
    QString m_name;
    QString m_executable;
};

} // namespace platform
