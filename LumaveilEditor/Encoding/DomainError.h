#pragma once

#include "TovraniFoundation/Error.h"

#include <QString>

#include <memory>

namespace lumaveil {

// An error of a named domain with an integer code; its localized description is the message.
class DomainError : public tovrani::Error {
public:
    DomainError(QString domain, int code, QString message) : tovrani::Error(std::move(message)), m_domain(std::move(domain)), m_code(code) {}
    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("DomainError"); }

private:
    QString m_domain;
    int m_code = 0;
};

// Errors are passed around as shared values, as the events and published state carry them.
using ErrorRef = std::shared_ptr<const tovrani::Error>;

inline ErrorRef encoderError(int code, QString message)
{
    return std::make_shared<DomainError>(QStringLiteral("LumaveilEncoder"), code, std::move(message));
}

// The error's default textual form: its type and its description.
inline QString describe(const ErrorRef& error)
{
    if (!error)
        return QStringLiteral("nil");
    if (auto* domain = dynamic_cast<const DomainError*>(error.get()))
        return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain->domain()).arg(domain->code()).arg(domain->localizedDescription());
    return error->typeName() + QStringLiteral(": ") + error->localizedDescription();
}

// Wraps any exception as an ErrorRef, keeping tovrani errors as they are.
ErrorRef errorFrom(std::exception_ptr exception);

} // namespace lumaveil
