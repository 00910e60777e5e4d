/*
 * Checks which host ProductAPITransport asks and when it remembers the fallback, with a scripted
 * loader in place of the network, a fake clock and a defaults store in a temporary folder. The
 * fixture tests fill the script, pass a request through send(), then look at the hosts asked and
 * the deadline kept in the defaults. Two tests stand apart: one checks how URLs are built from the
 * host settings, the other runs the real network loader against a loopback server.
 */
#include "LoopbackHTTPServer.h"
#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/ProductAPI.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <variant>

using namespace tovrani;
using Code = URLError::Code;

namespace {

// Answers each exchange with the next scripted status or failure and records the hosts asked.
struct ScriptedLoader {
    // An int becomes a response with that status, a Code is thrown as a URLError. One entry is
    // used per exchange, so a script needs an entry for each host the transport will try: front()
    // on an empty deque is undefined.
    std::deque<std::variant<int, Code>> script;
    QStringList hosts;
    QList<QUrl> urls;

    // The returned function keeps a pointer to this object, which therefore must stay in place and
    // outlive the transport. The fixture declares it before the transport for that reason.
    ProductAPITransport::Loader loader()
    {
        return [this](HTTPRequest request) -> Task<HTTPResponse> {
            // Recorded before the outcome is known, so failed exchanges count in both lists.
            hosts << request.url.host();
            urls << request.url;
            // A copy, because pop_front() destroys the element that front() refers to.
            const auto next = script.front();
            script.pop_front();
            if (const Code* code = std::get_if<Code>(&next))
                throw URLError(*code, QStringLiteral("failed"));
            HTTPResponse response;
            response.statusCode = std::get<int>(next);
            response.data = QByteArray::number(std::get<int>(next));
            co_return response;
        };
    }
};

class ProductAPITransportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), dir.path()};
    FakeClock clock;
    ScriptedLoader loader;
    // In order: the primary host, the fallback host and the feedback base, left empty here. The
    // transport comes after the members it is built from, so it is destroyed before them.
    ProductAPITransport transport{defaults, clock, loader.loader(), {QStringLiteral("api.example.org"), QStringLiteral("backup.example.net"), {}}};
    const QString key = QStringLiteral("TovraniKit.productAPIFallbackUntil");

    HTTPRequest request(const QString& url = QStringLiteral("https://api.example.org/v1/announcements"))
    {
        HTTPRequest r;
        r.url = QUrl(url);
        r.method = "POST";
        return r;
    }
    // The response's status, or the message of the error the call threw.
    QString send(HTTPRequest r)
    {
        // The transport and the request are parameters, not captures, so they live in the
        // coroutine's own frame.
        auto run = [](ProductAPITransport* t, HTTPRequest r) -> Task<QString> {
            try {
                HTTPResponse response = co_await t->data(std::move(r));
                co_return QString::number(response.statusCode.value_or(-1));
            } catch (const Error& e) {
                co_return e.typeName() + QStringLiteral(": ") + e.localizedDescription();
            }
        };
        return tovrani::waitFor(run(&transport, std::move(r)));
    }
    // Invalid when the key is missing, so a comparison with a real time then fails.
    QDateTime deadline() const { return defaults.value(key).toDateTime(); }
};

} // namespace

TEST_F(ProductAPITransportTest, PrimaryUnreachableMovesToTheFallbackForADay)
{
    // The first request uses two entries, the refused connection and the 200 from the fallback.
    // The second uses the last one and goes straight to the fallback, because the deadline is
    // still ahead.
    loader.script = {Code::cannotConnectToHost, 200, 200};
    EXPECT_EQ(send(request()), QStringLiteral("200"));
    EXPECT_EQ(loader.hosts, QStringList({"api.example.org", "backup.example.net"}));
    EXPECT_EQ(loader.urls.last(), QUrl(QStringLiteral("https://backup.example.net/v1/announcements")));
    // Exact equality works because the test never advances the fake clock.
    EXPECT_EQ(deadline(), clock.currentDateTime().addSecs(86400));
    EXPECT_EQ(send(request()), QStringLiteral("200"));
    EXPECT_EQ(loader.hosts.last(), QStringLiteral("backup.example.net"));
}

TEST_F(ProductAPITransportTest, ActiveFallbackFailingGoesBackToThePrimary)
{
    // A deadline 100 seconds ahead makes the fallback the active host, so it is asked first. Its
    // failure must also remove the key, or later requests would start there again.
    defaults.setValue(key, clock.currentDateTime().addSecs(100));
    loader.script = {Code::dnsLookupFailed, 200};
    EXPECT_EQ(send(request()), QStringLiteral("200"));
    EXPECT_EQ(loader.hosts, QStringList({"backup.example.net", "api.example.org"}));
    EXPECT_FALSE(defaults.value(key).isValid());
}

TEST_F(ProductAPITransportTest, OnlyAcceptedFallbackAnswersSetTheDeadline)
{
    struct Case {
        int status;
        bool extended;
    };
    // The deadline starts at +100 s in each case. 503 and 429 leave it there, while 404 moves it
    // to +86400 s: an error status can still prove that the fallback host is answering.
    for (const Case c : {Case{503, false}, Case{429, false}, Case{404, true}}) {
        const QDateTime before = clock.currentDateTime().addSecs(100);
        defaults.setValue(key, before);
        loader.script = {c.status};
        EXPECT_EQ(send(request()), QString::number(c.status));
        EXPECT_EQ(deadline(), c.extended ? clock.currentDateTime().addSecs(86400) : before) << c.status;
    }
}

TEST_F(ProductAPITransportTest, TimeOutsAndOtherFailuresDoNotSwitch)
{
    // A timeout is reported as an APIError with its own message; being offline passes through as
    // the URLError. Neither leads to a second exchange, hence two hosts for two requests.
    loader.script = {Code::timedOut};
    EXPECT_EQ(send(request()), QStringLiteral("APIError: ") + QString::fromUtf8(productAPITimeoutMessage));
    loader.script = {Code::notConnectedToInternet};
    EXPECT_EQ(send(request()), QStringLiteral("URLError: failed"));
    EXPECT_EQ(loader.hosts, QStringList({"api.example.org", "api.example.org"}));
    EXPECT_FALSE(defaults.value(key).isValid());

    // Both failing: one switch, the second error mapped.
    loader.hosts.clear();
    loader.script = {Code::cannotFindHost, Code::timedOut};
    EXPECT_EQ(send(request()), QStringLiteral("APIError: ") + QString::fromUtf8(productAPITimeoutMessage));
    EXPECT_EQ(loader.hosts.size(), 2);
}

TEST_F(ProductAPITransportTest, OtherRequestsGoAsTheyAre)
{
    // Each URL misses the primary form in one way: host, scheme or path. "/v10" shows that "/v1"
    // must match as a whole path segment, not as a text prefix.
    for (const char* url :
        {"https://other.example.org/v1/x", "http://api.example.org/v1/x", "https://api.example.org/v10", "https://api.example.org/v2/x"}) {
        loader.hosts.clear();
        // This failure would switch hosts for a primary request, so a single exchange proves that
        // the URL was left alone.
        loader.script = {Code::cannotFindHost};
        EXPECT_EQ(send(request(QString::fromLatin1(url))), QStringLiteral("URLError: failed")) << url;
        EXPECT_EQ(loader.urls.last(), QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(loader.hosts.size(), 1);
    }
}

TEST_F(ProductAPITransportTest, ExpiredOrForeignDeadlines)
{
    // A deadline equal to the current time already counts as expired, and the key is removed.
    defaults.setValue(key, clock.currentDateTime());
    loader.script = {200};
    send(request());
    EXPECT_EQ(loader.hosts.last(), QStringLiteral("api.example.org"));
    EXPECT_FALSE(defaults.value(key).isValid());

    // A value that is not a date does not activate the fallback, and it stays in the store
    // unchanged.
    defaults.setValue(key, QStringLiteral("tomorrow"));
    loader.script = {200};
    send(request());
    EXPECT_EQ(loader.hosts.last(), QStringLiteral("api.example.org"));
    EXPECT_EQ(defaults.value(key).toString(), QStringLiteral("tomorrow"));
}

TEST(ProductAPIURLs, HostsComeFromSettings)
{
    const ProductAPIHosts hosts{QStringLiteral("api.example.org"), {}, QStringLiteral("https://fb.example.org")};
    EXPECT_EQ(API::url(hosts, API::Endpoint::getAnnouncements), QUrl(QStringLiteral("https://api.example.org/v1/announcements")));
    EXPECT_EQ(API::feedbackFunctionURL(hosts, QStringLiteral("listFeedbackItems")), QUrl(QStringLiteral("https://fb.example.org/listFeedbackItems")));
    EXPECT_TRUE(API::url({}, API::Endpoint::getAnnouncements).isEmpty());
    EXPECT_TRUE(API::feedbackFunctionURL({}, QStringLiteral("x")).isEmpty());
    // Plain http is refused for a named host but accepted for the loopback address in the next
    // check.
    EXPECT_TRUE(API::feedbackFunctionURL({{}, {}, QStringLiteral("http://fb.example.org")}, QStringLiteral("x")).isEmpty());
    EXPECT_FALSE(API::feedbackFunctionURL({{}, {}, QStringLiteral("http://127.0.0.1:8080")}, QStringLiteral("x")).isEmpty());
}

TEST(ProductAPINetwork, AnEndlessReplyIsCutOffAndFails)
{
    LoopbackHTTPServer server;
    server.reply({200, {}, "application/json", true});
    QNetworkAccessManager network;
    HTTPRequest request;
    request.url = QUrl(server.base() + QStringLiteral("announcements"));
    auto loading = ProductAPITransport::networkLoader(&network)(request);
    try {
        // The wait can end only because the loader gives up past its size limit; the reply itself
        // does not finish.
        tovrani::waitFor(loading);
        FAIL() << "no error";
    } catch (const URLError& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("The reply is larger than 2000000 bytes."));
    }
}
