#include "LumaveilKit/Aerial/ModernAerialCatalogArchive.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Aerial/ModernAerialManifestEditor.h"

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <qcoro/qcoronetworkreply.h>

#include <cstring>
#include <memory>

namespace lumaveil {

namespace {

AerialError archiveRefusal()
{
    return AerialError::invalidManifest(QStringLiteral("The system's aerial resource archive is invalid or unsupported"));
}
AerialError responseRefusal()
{
    return AerialError::invalidManifest(QStringLiteral("The system's aerial catalog response was not a bounded successful download"));
}

std::int64_t octalField(const unsigned char* field, size_t length)
{
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    const size_t start = i;
    while (i < length && field[i] != 0 && field[i] != ' ')
        ++i;
    if (i == start)
        throw archiveRefusal();
    std::uint64_t value = 0;
    for (size_t k = start; k < i; ++k) {
        if (field[k] < '0' || field[k] > '7')
            throw archiveRefusal();
        if (value > (std::uint64_t(INT64_MAX) >> 3))
            throw archiveRefusal();
        value = value * 8 + std::uint64_t(field[k] - '0');
    }
    for (size_t k = i; k < length; ++k) {
        if (field[k] != 0 && field[k] != ' ')
            throw archiveRefusal();
    }
    if (value > std::uint64_t(INT64_MAX))
        throw archiveRefusal();
    return std::int64_t(value);
}

QString textField(const unsigned char* field, size_t length)
{
    size_t end = 0;
    while (end < length && field[end] != 0)
        ++end;
    for (size_t k = end; k < length; ++k) {
        if (field[k] != 0)
            throw archiveRefusal();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(reinterpret_cast<const char*>(field), qsizetype(end)));
    if (decoder.hasError())
        throw archiveRefusal();
    return text;
}

void checkMemberPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        throw archiveRefusal();
    for (char32_t scalar : path.toUcs4()) {
        if (scalar < 0x20 || scalar == 0x7F)
            throw archiveRefusal();
    }
    const QStringList pieces = path.split(QLatin1Char('/'));
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const QString& piece = pieces.at(k);
        if (piece == QStringLiteral("..") || piece == QStringLiteral("."))
            throw archiveRefusal();
        if (piece.isEmpty() && k != pieces.size() - 1)
            throw archiveRefusal();
    }
}

std::int64_t roundedUp(std::int64_t size)
{
    return (size + 511) / 512 * 512;
}

} // namespace

std::optional<QByteArray> ModernAerialCatalogRecovery::cachedManifest(const QUrl& url) const
{
    if (cached && cached->url == url)
        return cached->data;
    return std::nullopt;
}

void ModernAerialCatalogRecovery::validateArchiveURL(const QString& urlText, const QString& allowedArchiveHost)
{
    static const QRegularExpression pathPattern(QStringLiteral("^/itunes-assets/Aerials[0-9]+/v4/[0-9a-fA-F]{2}/[0-9a-fA-F]{2}/[0-9a-fA-F]{2}/"
                                                               "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}/"
                                                               "resources-[0-9]+-[0-9]+-[0-9]+\\.tar$"));
    // Scheme and host are compared as written: QUrl lower-cases both.
    static const QRegularExpression schemeAndAuthority(QStringLiteral("^([^:/?#]*):(?://([^/?#]*))?"));
    const auto written = schemeAndAuthority.match(urlText);
    const QString authority = written.captured(2);
    const QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1).section(QLatin1Char(':'), 0, 0);
    const QUrl url(urlText, QUrl::StrictMode);
    const QString encodedText = QString::fromUtf8(url.toEncoded());
    const bool explicitPort = url.port() != -1 || authority.contains(QLatin1Char(':'))
                              || QRegularExpression(QStringLiteral("^[^/]*//[^/]*:[0-9]*(/|$)")).match(encodedText).hasMatch();
    const bool allowed = written.hasMatch() && url.isValid() && written.captured(1) == QStringLiteral("https") && !allowedArchiveHost.isEmpty()
                         && host == allowedArchiveHost && !explicitPort && url.userName().isEmpty() && url.password().isEmpty()
                         && !authority.contains(QLatin1Char('@')) && !url.hasQuery() && !url.hasFragment()
                         && pathPattern.match(url.path(QUrl::FullyEncoded)).hasMatch();
    if (!allowed)
        throw AerialError::invalidManifest(QStringLiteral("The system's aerial resource URL is not an allowed catalog archive"));
}

QByteArray ModernAerialCatalogRecovery::extractManifest(const QByteArray& archive)
{
    const std::int64_t n = archive.size();
    if (n > archiveSizeLimit || n < 1024 || n % 512 != 0)
        throw archiveRefusal();
    const auto* bytes = reinterpret_cast<const unsigned char*>(archive.constData());
    std::int64_t offset = 0;
    std::optional<QByteArray> manifest;
    bool endFound = false;
    while (offset + 512 <= n) {
        const unsigned char* header = bytes + offset;
        bool allZero = true;
        for (int k = 0; k < 512 && allZero; ++k)
            allZero = header[k] == 0;
        if (allZero) {
            if (offset + 1024 > n)
                throw archiveRefusal();
            for (std::int64_t k = offset; k < n; ++k) {
                if (bytes[k] != 0)
                    throw archiveRefusal();
            }
            endFound = true;
            break;
        }
        static const unsigned char magic[8] = {'u', 's', 't', 'a', 'r', 0, '0', '0'};
        if (std::memcmp(header + 257, magic, 8) != 0)
            throw archiveRefusal();
        const std::int64_t checksum = octalField(header + 148, 8);
        std::int64_t sum = 0;
        for (int k = 0; k < 512; ++k)
            sum += (k >= 148 && k < 156) ? 32 : header[k];
        if (sum != checksum)
            throw archiveRefusal();
        const std::int64_t size = octalField(header + 124, 12);
        const QString name = textField(header, 100);
        const QString prefix = textField(header + 345, 155);
        const QString path = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        checkMemberPath(path);
        const unsigned char type = header[156];
        const bool regular = type == 0 || type == '0';
        if (!(regular || type == 'x' || (type == '5' && size == 0)))
            throw archiveRefusal();
        const std::int64_t remaining = n - (offset + 512);
        if (size > remaining || roundedUp(size) > remaining)
            throw archiveRefusal();
        const char* data = archive.constData() + offset + 512;
        if (type == 'x') {
            static const QByteArray onlyRecord("28 SCHILY.fflags=compressed\n");
            if (QByteArray::fromRawData(data, qsizetype(size)) != onlyRecord)
                throw archiveRefusal();
        }
        if (path == QStringLiteral("entries.json")) {
            if (!regular || manifest || size < 1 || size > manifestSizeLimit)
                throw archiveRefusal();
            manifest = QByteArray(data, qsizetype(size));
        }
        offset += 512 + roundedUp(size);
    }
    if (!endFound || !manifest)
        throw archiveRefusal();

    const auto summary = ModernAerialManifestEditor::summary(*manifest, QLatin1String(AerialConstants::customCategoryID));
    const bool clean = summary.assetCount >= 1 && summary.categoryCount >= 1 && qsizetype(summary.systemAssetIDs.size()) == summary.assetCount
                       && qsizetype(summary.systemCategoryIDs.size()) == summary.categoryCount && !summary.systemAssetIDs.contains(QString())
                       && !summary.systemCategoryIDs.contains(QString()) && summary.lumaveilAssetCount == 0 && !summary.hasLumaveilCategory;
    if (!clean)
        throw AerialError::invalidManifest(QStringLiteral("Downloaded aerial catalog must contain unique system assets and categories only"));
    return *manifest;
}

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// One transfer. Everything with closures is set up here, in plain code, and the coroutine below only
// waits; the reply's own signals never abort it directly (that confuses its state machine), stops are
// queued instead. The coroutine resumes inside the reply's finished signal, so the manager and its reply
// are deleted later, from the event loop.
struct Fetch {
    enum class Outcome { running, badResponse, tooLarge, timedOut, cancelled };

    std::unique_ptr<QNetworkAccessManager, DeleteLater> network{new QNetworkAccessManager};
    QPointer<QNetworkReply> reply;
    QUrl requestURL;
    Outcome outcome = Outcome::running;
    QByteArray body;
    bool headChecked = false;
    tovrani::TimerHandle timeout;

    void stop()
    {
        if (reply)
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
    void checkHead()
    {
        if (headChecked || outcome != Outcome::running || !reply)
            return;
        headChecked = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool ok = status.isValid() && status.toInt() == 200 && reply->url() == requestURL
                        && (!length.isValid() || length.toLongLong() <= ModernAerialCatalogRecovery::archiveSizeLimit);
        if (!ok) {
            outcome = Outcome::badResponse;
            stop();
        }
    }
    void append(const QByteArray& chunk)
    {
        if (body.size() + chunk.size() > ModernAerialCatalogRecovery::archiveSizeLimit) {
            outcome = Outcome::tooLarge;
            stop();
            return;
        }
        body.append(chunk);
    }
};

std::shared_ptr<Fetch> startFetch(
    const QUrl& url, const AerialCatalogSettings& settings, const tovrani::CancellationToken& token, tovrani::Clock& clock)
{
    auto fetch = std::make_shared<Fetch>();
    fetch->requestURL = url;
    if (settings.connectionOverride) {
        fetch->requestURL.setScheme(settings.connectionOverride->scheme());
        fetch->requestURL.setHost(settings.connectionOverride->host());
        fetch->requestURL.setPort(settings.connectionOverride->port());
    }
    fetch->network->setCookieJar(nullptr);
    fetch->network->setCache(nullptr);
    QNetworkRequest request(fetch->requestURL);
    // No redirection is ever followed: the redirection response itself is the answer, and it is refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    fetch->reply = fetch->network->get(request);
    std::weak_ptr<Fetch> weak = fetch;
    QObject::connect(fetch->reply.data(), &QIODevice::readyRead, fetch->reply.data(), [weak] {
        auto fetch = weak.lock();
        if (!fetch || !fetch->reply)
            return;
        fetch->checkHead();
        if (fetch->outcome == Fetch::Outcome::running)
            fetch->append(fetch->reply->readAll());
    });
    fetch->timeout = clock.schedule(settings.timeout, [weak] {
        auto fetch = weak.lock();
        if (fetch && fetch->outcome == Fetch::Outcome::running && fetch->reply && fetch->reply->isRunning()) {
            fetch->outcome = Fetch::Outcome::timedOut;
            fetch->stop();
        }
    });
    token.onCancel([weak] {
        tovrani::runOnMain([weak] {
            auto fetch = weak.lock();
            if (fetch && fetch->outcome == Fetch::Outcome::running && fetch->reply && fetch->reply->isRunning()) {
                fetch->outcome = Fetch::Outcome::cancelled;
                fetch->stop();
            }
        });
    });
    return fetch;
}

QByteArray finishFetch(Fetch& fetch, const tovrani::CancellationToken& token)
{
    fetch.timeout.cancel();
    QNetworkReply* reply = fetch.reply.data();
    if (fetch.outcome == Fetch::Outcome::running && reply) {
        fetch.checkHead();
        if (fetch.outcome == Fetch::Outcome::running)
            fetch.append(reply->readAll());
    }
    const auto networkError = reply ? reply->error() : QNetworkReply::UnknownNetworkError;
    const QString errorText = reply ? reply->errorString() : QString();
    const bool hasHTTPStatus = reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply)
        reply->deleteLater();
    switch (fetch.outcome) {
    case Fetch::Outcome::badResponse: throw responseRefusal();
    case Fetch::Outcome::tooLarge: throw AerialError::invalidManifest(QStringLiteral("The system's aerial catalog archive exceeded its size limit"));
    case Fetch::Outcome::timedOut: throw AerialNetworkError(AerialNetworkError::timedOutCode, QStringLiteral("The request timed out."));
    case Fetch::Outcome::cancelled: throw tovrani::CancellationError();
    case Fetch::Outcome::running: break;
    }
    if (networkError != QNetworkReply::NoError) {
        // An HTTP error status is a bad response; anything else is a transport error.
        if (hasHTTPStatus)
            throw responseRefusal();
        const int code = networkError == QNetworkReply::ConnectionRefusedError || networkError == QNetworkReply::HostNotFoundError
                             ? AerialNetworkError::cannotConnectCode
                             : AerialNetworkError::unknownCode;
        throw AerialNetworkError(code, errorText);
    }
    token.throwIfCancelled();
    return ModernAerialCatalogRecovery::extractManifest(fetch.body);
}

tovrani::Task<QByteArray> awaitFetch(std::shared_ptr<Fetch> fetch, tovrani::CancellationToken token)
{
    if (fetch->reply && fetch->reply->isRunning()) {
        auto finished = qCoro(fetch->reply.data()).waitForFinished();
        co_await std::move(finished);
    }
    co_return finishFetch(*fetch, token);
}

} // namespace

tovrani::Task<QByteArray> ModernAerialCatalogDownload::fetchManifest(
    QString urlText, AerialCatalogSettings settings, tovrani::CancellationToken token, tovrani::Clock* clock)
{
    ModernAerialCatalogRecovery::validateArchiveURL(urlText, settings.allowedArchiveHost);
    auto fetch = startFetch(QUrl(urlText, QUrl::StrictMode), settings, token, clock ? *clock : tovrani::Clock::system());
    return awaitFetch(std::move(fetch), std::move(token));
}

} // namespace lumaveil
