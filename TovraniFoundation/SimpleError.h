#pragma once

#include "TovraniFoundation/Error.h"

#include <optional>

namespace tovrani {

// An error that carries only its message; its localized description is the message alone.
class SimpleError : public Error {
public:
    explicit SimpleError(QString message) : Error(message), m_message(std::move(message)) {}
    static SimpleError error(QString message) { return SimpleError(std::move(message)); }

    const QString& message() const { return m_message; }
    std::optional<QString> errorDescription() const { return m_message; }
    std::optional<QString> failureReason() const { return std::nullopt; }
    std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    std::optional<QString> helpAnchor() const { return std::nullopt; }
    QString typeName() const override { return QStringLiteral("SimpleError"); }

    // The value's own text where a message embeds the error itself: error("…"), the message quoted
    // with backslash escapes.
    QString debugDescription() const;

private:
    QString m_message;
};

} // namespace tovrani
