#pragma once

#include "Platform/System/SystemRoot.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <optional>

namespace lumaveil {

// The last failure of the modern aerial path, kept in one small JSON file for support diagnostics.
// Holds step names, error kinds and codes and sanitised archive paths only, never message texts.
class AerialRecoveryFailureDiagnostics {
public:
    enum class Step {
        validation,
        catalogResolution,
        catalogDownload,
        downloadCooldown,
        mediaPreparation,
        mediaPublication,
        catalogPublication,
        serviceRefresh,
        selectionWrite,
        selectionVerification,
    };
    static QString stepName(Step step);
    static std::optional<Step> stepFromName(const QString& name);

    struct Record {
        std::int64_t schemaVersion = 1;
        QDateTime recordedAt;
        Step step = Step::validation;
        QString errorDomain;
        std::int64_t errorCode = 0;
        QString errorKind;
        std::optional<QString> expectedResourcePath;
        std::optional<QString> bundledResourcePath;
        std::optional<QString> installedResourcePath;
        std::int64_t repairAttempts = 0;

        bool operator==(const Record&) const = default;
    };

    static constexpr qint64 maxRecordBytes = 8192;
    static constexpr const char* aerialErrorDomain = "Lumaveil.AerialError";

    // Writes the record unless the error is a cancellation, the step is the download cool-down, or the
    // stored record already holds the same failure. Never throws.
    static void recordFailure(const std::exception& error, Step step, const std::optional<QString>& expectedResourcePath,
        const std::optional<QString>& bundledResourcePath, const std::optional<QString>& installedResourcePath, std::int64_t repairAttempts,
        const QDateTime& recordedAt, const QString& filePath);
    static std::optional<Record> readValidatedRecord(const QString& filePath);
    // The validated record of `filePath` re-encoded, or nothing.
    static std::optional<QByteArray> loadLastFailure(const QString& filePath);
    // The same for the failure file of the process's system root (what the diagnostics export reads).
    static std::optional<QByteArray> loadLastFailure();
    // "native-wallpaper-last-failure.json" in the product's Diagnostics folder of the user's Library.
    static QString defaultFilePath(const platform::SystemRoot& root);
    // Pretty-printed JSON with sorted keys and ISO 8601 dates.
    static QByteArray encode(const Record& record);
    static std::optional<QString> sanitizedResourcePath(const std::optional<QString>& path);
    // The error's (domain, code) as the record stores them; nothing for a cancellation.
    static std::optional<std::pair<QString, std::int64_t>> generalForm(const std::exception& error);
};

// At most two automatic repairs for one desired state and recovery request.
struct AerialRepairBudget {
    static constexpr std::int64_t limit = 2;

    std::optional<QString> signature;
    std::optional<QUuid> recoveryRequestID;
    std::int64_t attemptCount = 0;

    bool operator==(const AerialRepairBudget&) const = default;
    // Counts one attempt and answers whether it is allowed.
    bool registerAttempt(const QString& newSignature, const std::optional<QUuid>& newRecoveryRequestID);
};

} // namespace lumaveil
