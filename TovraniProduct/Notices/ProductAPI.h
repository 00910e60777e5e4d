#pragma once
// The maker's product API: its hosts (standard-suite settings, empty by default), the error type of its
// calls, and the transport that moves a request to the fallback host when the primary cannot be reached.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace platform {
class UserDefaults;
}

namespace tovrani {

class Clock;

// A product API failure with a message for the user.
class APIError : public Error {
public:
    explicit APIError(QString message) : Error(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("APIError"); }
    QString message() const { return localizedDescription(); }
    friend bool operator==(const APIError& a, const APIError& b) { return a.message() == b.message(); }
    friend bool operator<(const APIError& a, const APIError& b) { return a.message() < b.message(); }
};

// A failed exchange, by the kind of failure.
class URLError : public Error {
public:
    enum class Code {
        cannotFindHost,
        dnsLookupFailed,
        cannotConnectToHost,
        secureConnectionFailed,
        timedOut,
        notConnectedToInternet,
        cancelled,
        other
    };
    URLError(Code code, QString description) : Error(std::move(description)), m_code(code) {}
    Code code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("URLError"); }

private:
    Code m_code;
};

struct HTTPRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000;
};

struct HTTPResponse {
    QByteArray data;
    // Absent when the answer was not HTTP.
    std::optional<int> statusCode;
};

struct ProductAPIHosts {
    QString primary;
    QString fallback;
    QString feedbackBase;
    // From the standard suite: "TovraniKit.productAPIHost", ".productAPIFallbackHost", ".feedbackBaseURL".
    static ProductAPIHosts fromSettings(const platform::UserDefaults& defaults);
};

namespace API {
enum class Endpoint { getAnnouncements };
// "https://<primary host>/v1"; empty without a primary host.
QUrl baseURL(const ProductAPIHosts& hosts);
QUrl url(const ProductAPIHosts& hosts, Endpoint endpoint);
// The feedback base followed by the function name; empty without a usable base (https, or http on the
// loopback address).
QUrl feedbackFunctionURL(const ProductAPIHosts& hosts, const QString& name);
} // namespace API

inline constexpr const char* productAPITimeoutMessage = "The request timed out. Check any network, antivirus, or content filter and try again.";

class ProductAPITransport {
public:
    using Loader = std::function<Task<HTTPResponse>(HTTPRequest)>;

    ProductAPITransport(platform::UserDefaults& defaults, const Clock& clock, Loader loader, ProductAPIHosts hosts);

    // Over a QNetworkAccessManager without cookies or cache (15 s transfer time-out, 30 s in all), the
    // standard suite and the system clock.
    static ProductAPITransport& shared();
    static Loader networkLoader(QNetworkAccessManager* manager);

    const ProductAPIHosts& hosts() const { return m_hosts; }
    // The body and status of whichever host answered; HTTP error statuses are results, not errors.
    Task<HTTPResponse> data(HTTPRequest request);

private:
    bool isProductAPIRequest(const HTTPRequest& request) const;
    bool fallbackIsActive();
    Task<HTTPResponse> attempt(HTTPRequest request, QString host);

    platform::UserDefaults& m_defaults;
    const Clock& m_clock;
    Loader m_loader;
    ProductAPIHosts m_hosts;
};

} // namespace tovrani
