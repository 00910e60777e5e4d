/*
 * Builds the product API's addresses and carries its requests, turning to a second host when the
 * first cannot be reached. data() passes a request for the primary host to attempt() and, if the
 * failure is one that switches hosts, tries the other host once; requests for other addresses go
 * straight to the loader. A good answer from the fallback host stores an expiry time in the user
 * defaults, and until then requests start there. networkLoader() does the real exchange and turns
 * Qt's errors into the codes on which that choice rests.
 */
#include "TovraniProduct/Notices/ProductAPI.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tovrani {

namespace {

constexpr qint64 maxReplyBytes = 2000000;
const QString fallbackUntilKey = QStringLiteral("TovraniKit.productAPIFallbackUntil");

QString textSetting(const platform::UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.value(key);
    return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

// These failures come before the HTTP request is delivered, so sending it to another host does not
// repeat it. A time-out is not among them, because the first host may already have received the
// request.
bool switchesHost(URLError::Code code)
{
    using C = URLError::Code;
    return code == C::cannotFindHost || code == C::dnsLookupFailed || code == C::cannotConnectToHost || code == C::secureConnectionFailed;
}

std::optional<URLError::Code> urlErrorCode(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const URLError& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

std::exception_ptr mapped(const std::exception_ptr& error)
{
    if (urlErrorCode(error) == URLError::Code::timedOut)
        return std::make_exception_ptr(APIError(QString::fromUtf8(productAPITimeoutMessage)));
    return error;
}

URLError::Code codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError: return URLError::Code::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError: return URLError::Code::cannotConnectToHost;
    case QNetworkReply::SslHandshakeFailedError: return URLError::Code::secureConnectionFailed;
    case QNetworkReply::TimeoutError: return URLError::Code::timedOut;
    case QNetworkReply::NetworkSessionFailedError: return URLError::Code::notConnectedToInternet;
    default: return URLError::Code::other;
    }
}

} // namespace

ProductAPIHosts ProductAPIHosts::fromSettings(const platform::UserDefaults& defaults)
{
    return {textSetting(defaults, QStringLiteral("TovraniKit.productAPIHost")),
        textSetting(defaults, QStringLiteral("TovraniKit.productAPIFallbackHost")),
        textSetting(defaults, QStringLiteral("TovraniKit.feedbackBaseURL"))};
}

QUrl API::baseURL(const ProductAPIHosts& hosts)
{
    if (hosts.primary.isEmpty())
        return {};
    const QUrl url(QStringLiteral("https://") + hosts.primary + QStringLiteral("/v1"), QUrl::StrictMode);
    // The parsed host must equal the setting, so only a bare lowercase host name is accepted. A
    // setting of "name:8443" parses to the host "name", and capitals are lowercased by QUrl; both
    // give an empty URL.
    return url.isValid() && url.host() == hosts.primary ? url : QUrl();
}

QUrl API::url(const ProductAPIHosts& hosts, Endpoint)
{
    QUrl url = baseURL(hosts);
    if (url.isEmpty())
        return {};
    // The result is /v1/announcements, which isProductAPIRequest recognises, so the request can
    // use the fallback host.
    url.setPath(url.path() + QStringLiteral("/announcements"));
    return url;
}

QUrl API::feedbackFunctionURL(const ProductAPIHosts& hosts, const QString& name)
{
    QString base = hosts.feedbackBase;
    if (base.isEmpty())
        return {};
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base + name, QUrl::StrictMode);
    // QHostAddress parses numeric addresses and does not look names up, so "localhost" has to be
    // compared as text.
    const bool loopback = QHostAddress(url.host()).isLoopback() || url.host() == QStringLiteral("localhost");
    if (!url.isValid() || url.host().isEmpty() || !(url.scheme() == QStringLiteral("https") || (url.scheme() == QStringLiteral("http") && loopback)))
        return {};
    return url;
}

ProductAPITransport::ProductAPITransport(platform::UserDefaults& defaults, const Clock& clock, Loader loader, ProductAPIHosts hosts)
    : m_defaults(defaults)
    , m_clock(clock)
    , m_loader(std::move(loader))
    , m_hosts(std::move(hosts))
{
}

// The hosts are read from the settings once, on the first call; a later change has no effect until
// the next run.
ProductAPITransport& ProductAPITransport::shared()
{
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        m->setCookieJar(nullptr);
        m->setCache(nullptr);
        m->setTransferTimeout(15000);
        return m;
    }();
    static ProductAPITransport* transport =
        new ProductAPITransport(*defaults, Clock::system(), networkLoader(manager), ProductAPIHosts::fromSettings(*defaults));
    return *transport;
}

ProductAPITransport::Loader ProductAPITransport::networkLoader(QNetworkAccessManager* manager)
{
    return [manager](HTTPRequest request) -> Task<HTTPResponse> {
        QNetworkRequest networkRequest(request.url);
        for (const auto& [name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        // Caps the request's own limit: the 60000 set by fetchNotices becomes 15000. It measures
        // time without any transfer, so a reply that keeps trickling in is ended only by the
        // 30-second timer below.
        networkRequest.setTransferTimeout(std::min(request.timeoutMs, 15000));
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        QPointer<QNetworkReply> reply = manager->sendCustomRequest(networkRequest, request.method, request.body);
        bool overall = false;
        // The reply is the timer's context object, so deleting the reply also cancels the timer.
        QTimer::singleShot(30000, reply.data(), [reply, &overall] {
            overall = true;
            reply->abort();
        });
        QNetworkReply* const sent = reply.data();
        // The product's hosts answer in kilobytes: a longer reply is cut off and fails.
        auto oversized = std::make_shared<bool>(false);
        // total is -1 while the length is unknown, and then only the received count matters. A
        // declared length of 2000001 aborts at the first report; exactly 2000000 is allowed.
        QObject::connect(sent, &QNetworkReply::downloadProgress, sent, [sent, oversized](qint64 received, qint64 total) {
            if (*oversized || (received <= maxReplyBytes && total <= maxReplyBytes))
                return;
            *oversized = true;
            sent->abort();
        });
        co_await qCoro(sent).waitForFinished();
        // Tested before the cancelled case below, because this abort also ends as cancelled and
        // would otherwise be reported as a time-out.
        if (*oversized) {
            reply->deleteLater();
            throw URLError(URLError::Code::other, QStringLiteral("The reply is larger than %1 bytes.").arg(maxReplyBytes));
        }
        const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        const QString description = reply->errorString();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        // Qt's transfer time-out aborts the reply as cancelled.
        if (overall || error == QNetworkReply::OperationCanceledError)
            throw URLError(URLError::Code::timedOut, description);
        // Qt reports an error for a 404 or 500 as well, but a status is present then, so the
        // answer is returned as a response.
        if (!status.isValid() && error != QNetworkReply::NoError)
            throw URLError(codeFor(error), description);
        HTTPResponse response;
        response.data = body;
        if (status.isValid())
            response.statusCode = status.toInt();
        co_return response;
    };
}

// The path must be /v1 or lie below it, so "/v10" does not match. Without a primary host nothing
// matches.
bool ProductAPITransport::isProductAPIRequest(const HTTPRequest& request) const
{
    const QUrl& url = request.url;
    if (!url.isValid() || m_hosts.primary.isEmpty() || url.scheme() != QStringLiteral("https") || url.host() != m_hosts.primary)
        return false;
    const QString path = url.path();
    return path == QStringLiteral("/v1") || path.startsWith(QStringLiteral("/v1/"));
}

// An expired time is removed on the way, and a time equal to now counts as expired. A stored value
// of another type is ignored and left in place.
bool ProductAPITransport::fallbackIsActive()
{
    const QVariant stored = m_defaults.value(fallbackUntilKey);
    if (stored.typeId() != QMetaType::QDateTime)
        return false;
    if (stored.toDateTime() > m_clock.currentDateTime())
        return true;
    m_defaults.removeValue(fallbackUntilKey);
    return false;
}

Task<HTTPResponse> ProductAPITransport::attempt(HTTPRequest request, QString host)
{
    QUrl url = request.url;
    url.setHost(host);
    if (url.isValid())
        request.url = url;
    HTTPResponse response = co_await m_loader(request);
    // An answer up to 499 other than 429 shows that the fallback host works: 200 and 404 both
    // start or renew the 86400 seconds (24 hours), while 429 and 503 leave the stored time alone.
    if (host == m_hosts.fallback && response.statusCode && *response.statusCode <= 499 && *response.statusCode != 429)
        m_defaults.setValue(fallbackUntilKey, m_clock.currentDateTime().addSecs(86400));
    co_return response;
}

Task<HTTPResponse> ProductAPITransport::data(HTTPRequest request)
{
    // These requests get a single attempt, and their errors pass through unchanged, time-outs
    // included.
    if (!isProductAPIRequest(request)) {
        HTTPResponse response = co_await m_loader(request);
        co_return response;
    }
    const bool active = !m_hosts.fallback.isEmpty() && fallbackIsActive();
    const QString first = active ? m_hosts.fallback : m_hosts.primary;
    std::exception_ptr firstError;
    try {
        HTTPResponse response = co_await attempt(request, first);
        co_return response;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is kept and the second
        // attempt is made after it.
        firstError = std::current_exception();
    }
    const auto code = urlErrorCode(firstError);
    if (!code || !switchesHost(*code) || m_hosts.fallback.isEmpty())
        std::rethrow_exception(mapped(firstError));
    // The fallback host could not be reached, so later requests start with the primary again, even
    // if the attempt below fails too.
    if (active)
        m_defaults.removeValue(fallbackUntilKey);
    const QString second = active ? m_hosts.primary : m_hosts.fallback;
    std::exception_ptr secondError;
    try {
        HTTPResponse response = co_await attempt(request, second);
        co_return response;
    } catch (...) {
        secondError = std::current_exception();
    }
    // When both hosts fail, the caller sees only the second error.
    std::rethrow_exception(mapped(secondError));
}

} // namespace tovrani
