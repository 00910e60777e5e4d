#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tovrani {

// Base of every error the product throws. `localizedDescription()` is the user-facing text; `what()`
// is the same text in UTF-8 so that std::exception handlers and the logger show it too.
class Error : public std::exception {
public:
    explicit Error(QString description = {}) : m_description(std::move(description)) {}
    virtual QString localizedDescription() const { return m_description; }
    // The name of the error type, used where the logger names an error.
    virtual QString typeName() const { return QStringLiteral("Error"); }
    const char* what() const noexcept override;

protected:
    void setDescription(QString description)
    {
        m_description = std::move(description);
        m_what.clear();
    }

private:
    QString m_description;
    mutable std::string m_what;
};

// The operation was cancelled through its CancellationToken.
class CancellationError : public Error {
public:
    CancellationError() : Error(QStringLiteral("The operation was cancelled.")) {}
    QString typeName() const override { return QStringLiteral("CancellationError"); }
};

} // namespace tovrani
