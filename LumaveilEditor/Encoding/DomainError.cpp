/*
 * Turns a caught exception into a shared error value by rethrowing it and copying or wrapping what
 * arrives.
 */
#include "LumaveilEditor/Encoding/DomainError.h"

#include "TovraniFoundation/SimpleError.h"

#include <typeinfo>

namespace lumaveil {

namespace {
// Keeps a caught error alive under the base type without slicing it.
class CaughtError : public tovrani::Error {
public:
    // Holding the exception_ptr keeps the original object alive, while the text and type name are
    // copied out for display.
    CaughtError(std::exception_ptr exception, QString description, QString type)
        : tovrani::Error(std::move(description))
        , m_exception(std::move(exception))
        , m_type(std::move(type))
    {
    }
    QString typeName() const override { return m_type; }

private:
    std::exception_ptr m_exception;
    QString m_type;
};
} // namespace

ErrorRef errorFrom(std::exception_ptr exception)
{
    // The handlers run from the most specific type to the most general; with tovrani::Error first,
    // a DomainError would lose its domain and code. The pointer must not be null, since rethrowing
    // a null exception_ptr is undefined.
    try {
        std::rethrow_exception(exception);
    } catch (const DomainError& error) {
        return std::make_shared<DomainError>(error);
    } catch (const tovrani::SimpleError& error) {
        return std::make_shared<tovrani::SimpleError>(error);
    } catch (const tovrani::Error& error) {
        return std::make_shared<CaughtError>(exception, error.localizedDescription(), error.typeName());
    } catch (const std::exception& error) {
        return std::make_shared<CaughtError>(exception, QString::fromUtf8(error.what()), QStringLiteral("Error"));
    } catch (...) {
        return std::make_shared<CaughtError>(exception, QStringLiteral("Unknown error"), QStringLiteral("Error"));
    }
}

} // namespace lumaveil
