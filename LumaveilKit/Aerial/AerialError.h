#pragma once

#include "TovraniFoundation/Error.h"

#include <QString>

namespace lumaveil {

// The error of every aerial operation. `invalidManifest` carries a sentence and is the general failure.
class AerialError : public tovrani::Error {
public:
    // Declaration order gives the numeric code.
    enum class Kind {
        invalidManifest,
        maxWallpapersReached,
        wallpaperNotFound,
        invalidIndex,
        legacySystemUnavailable,
        daemonUnavailable,
    };

    static AerialError invalidManifest(const QString& message) { return AerialError(Kind::invalidManifest, message); }
    static AerialError maxWallpapersReached() { return AerialError(Kind::maxWallpapersReached); }
    static AerialError wallpaperNotFound() { return AerialError(Kind::wallpaperNotFound); }
    static AerialError invalidIndex() { return AerialError(Kind::invalidIndex); }
    static AerialError legacySystemUnavailable() { return AerialError(Kind::legacySystemUnavailable); }
    // `reason`, when given, is said instead of the general text (a helper that answered but refused).
    static AerialError daemonUnavailable(const QString& reason = {}) { return AerialError(Kind::daemonUnavailable, reason); }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    int code() const { return int(m_kind); }
    // "invalidManifest", "daemonUnavailable", ...
    QString kindName() const;
    QString errorDescription() const { return localizedDescription(); }
    QString typeName() const override { return QStringLiteral("AerialError"); }

private:
    explicit AerialError(Kind kind, QString message = {});
    Kind m_kind;
    QString m_message;
};

// A file could not be read, written, moved or removed. Carries the POSIX error number.
class AerialFileError : public tovrani::Error {
public:
    AerialFileError(const QString& operation, const QString& path, int posixCode);
    int posixCode() const { return m_posixCode; }
    QString typeName() const override { return QStringLiteral("AerialFileError"); }

private:
    int m_posixCode;
};

// A JSON text could not be parsed or did not have the shape of the model.
class AerialJSONError : public tovrani::Error {
public:
    using tovrani::Error::Error;
    QString typeName() const override { return QStringLiteral("AerialJSONError"); }
};

// A transfer failed below HTTP (connection, time-out, cancellation). Codes follow the URL-loading codes.
class AerialNetworkError : public tovrani::Error {
public:
    static constexpr int cancelledCode = -999;
    static constexpr int timedOutCode = -1001;
    static constexpr int cannotConnectCode = -1004;
    static constexpr int unknownCode = -1;

    AerialNetworkError(int code, const QString& description) : tovrani::Error(description), m_code(code) {}
    int code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("AerialNetworkError"); }

private:
    int m_code;
};

} // namespace lumaveil
