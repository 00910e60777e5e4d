#pragma once
// The application's recent crash reports for a bug report: the newest genuine reports of this very
// program in the crash-report folders, deduplicated, within age, size and count limits, each as
// "crash-<12 hex digits of its SHA-256>.<ext>". Only reads; every problem skips a folder or a file.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tovrani {

class FeedbackCrashReports {
public:
    struct Identity {
        QString bundleIdentifier;
        std::optional<QString> executablePath;

        // The main bundle's identifier and /proc/self/exe; none without an identifier.
        static std::optional<Identity> current();
    };

    struct Limits {
        double maxAge = 604800;
        int maxCount = 3;
        qint64 maxFileBytes = 2000000;
        qint64 maxTotalBytes = 6000000;
        int maxCandidates = 512;
    };

    struct ReportHeader {
        QDateTime date;
        std::optional<QString> incident;
    };

    FeedbackCrashReports(QStringList directories, Identity identity, Limits limits);

    // CrashReporter's folder ($XDG_DATA_HOME/Lumaveil/CrashReports) for this program, standard limits;
    // none without an identity.
    static std::optional<FeedbackCrashReports> forCurrentApp();

    const QStringList& directories() const { return m_directories; }
    const Identity& identity() const { return m_identity; }
    Limits limits;

    // The collection on a worker thread.
    Task<std::vector<FeedbackUploadAttachment>> attachments(QDateTime now) const;
    // The collection itself; `cancelled` (when given) is checked between steps and gives an empty list.
    std::vector<FeedbackUploadAttachment> collectAttachments(const QDateTime& now, const std::atomic<bool>* cancelled = nullptr) const;

    // The file's bytes when it is a regular file (links not followed) of 1 to maxFileBytes bytes read whole.
    std::optional<QByteArray> readReportData(const QString& path) const;
    // "ips" selects the JSON form, anything else the text form.
    std::optional<ReportHeader> parseHeader(const QByteArray& data, const QString& fileExtension) const;
    bool matchesIdentity(const QStringList& bundleIdentifiers, const std::optional<QString>& path) const;
    static std::optional<QDateTime> parseReportDate(const QString& text);

private:
    QStringList m_directories;
    Identity m_identity;
};

} // namespace tovrani
