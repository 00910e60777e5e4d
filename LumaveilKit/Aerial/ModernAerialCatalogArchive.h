#pragma once

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumaveil {

// Where catalog archives may come from and how they are fetched.
struct AerialCatalogSettings {
    // The system vendor's aerial content host; the only host an archive URL may name.
    QString allowedArchiveHost = QStringLiteral("sylvan.apple.com");
    // Tests only: send the request to this scheme, host and port instead (a loopback server); the
    // allowed URL is still the one checked and compared.
    std::optional<QUrl> connectionOverride;
    tovrani::Milliseconds timeout{30000};
};

// The last successful and the last failed catalog fetch, and the strict rules for archive URLs and
// archive contents.
struct ModernAerialCatalogRecovery {
    struct Cached {
        QUrl url;
        QByteArray data;
    };
    struct Failure {
        QUrl url;
        QDateTime date;
    };

    static constexpr qint64 archiveSizeLimit = 16 * 1024 * 1024;
    static constexpr qint64 manifestSizeLimit = 2 * 1024 * 1024;

    std::optional<Cached> cached;
    std::optional<Failure> failure;

    std::optional<QByteArray> cachedManifest(const QUrl& url) const;
    // Throws AerialError.invalidManifest unless the URL written as `urlText` is an allowed catalog archive.
    // Its scheme and host must be exactly "https" and `allowedArchiveHost`, letter case included.
    static void validateArchiveURL(const QString& urlText, const QString& allowedArchiveHost);
    // The validated "entries.json" of a ustar archive; throws AerialError.invalidManifest.
    static QByteArray extractManifest(const QByteArray& archive);
};

struct ModernAerialCatalogDownload {
    // Fetches the archive over HTTPS without following redirections and returns its validated
    // "entries.json". Throws AerialError, AerialNetworkError or CancellationError.
    static tovrani::Task<QByteArray> fetchManifest(
        QString urlText, AerialCatalogSettings settings, tovrani::CancellationToken token = {}, tovrani::Clock* clock = nullptr);
};

} // namespace lumaveil
