/*
 * Runs the analytics client against a small HTTP server in the same process and checks the JSON it
 * posts. The fixture gives each test its own server and a configuration that points to it; the
 * test then tracks events, lets a batch go out by count or by moving a FakeClock, and reads the
 * recorded bodies. Client and server share the test's thread, so nothing moves unless the test
 * runs the event loop through processEvents(), a wait or a signal spy. The Analytics state belongs
 * to the process, and the fixture resets the global properties around each test.
 */
#include "Analytics/Analytics.h"

#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tovrani;
using nlohmann::json;

namespace {

// A loopback HTTP server that records the JSON body of every POST and answers with `status`.
class CollectorServer {
public:
    CollectorServer()
    {
        // Without a port argument the system picks a free one, so url() has to ask for it after
        // listen().
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                // A request can arrive in pieces. The buffer is shared with the slot, lives as
                // long as the connection and is released when the socket is deleted.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] { read(socket, *buffer); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/batch").arg(m_server.serverPort())); }

    // Runs the event loop until at least `count` bodies are recorded, or gives up after ten
    // seconds. More may have arrived, so tests that need an exact number check it afterwards.
    bool waitForRequests(int count)
    {
        return QTest::qWaitFor([&] { return int(bodies.size()) >= count; }, 10000);
    }

    std::vector<json> bodies;
    int connections = 0;
    int status = 200;

private:
    // Called for each piece that arrives; it returns early until the headers and the full body are
    // in the buffer.
    void read(QTcpSocket* socket, QByteArray& buffer)
    {
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headerEnd).split('\n')) {
            // 15 is the length of "content-length:". Splitting at the line feed leaves a carriage
            // return at the end, which trimmed() removes along with the leading space.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 counts the blank line that ends the headers. With headerEnd at 120 and a length of
        // 50, the request is complete at 174 bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        bodies.push_back(json::parse(buffer.mid(headerEnd + 4, length).toStdString()));
        buffer.clear();
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Closing after each answer makes the client connect again for its next request; the write
        // above is still flushed first.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

class AnalyticsTest : public ::testing::Test {
protected:
    // Global properties outlive a test, so they are cleared before it as well as after.
    void SetUp() override { Analytics::setGlobalProperties({}); }
    void TearDown() override
    {
        Analytics::setGlobalProperties({});
        Bundle::setMainForTesting(std::nullopt);
    }

    AnalyticsClientConfiguration configuration(Clock* clock = nullptr) const
    {
        AnalyticsClientConfiguration c;
        c.apiKey = QStringLiteral("test-key");
        c.serverUrl = server.url();
        c.clock = clock;
        return c;
    }

    CollectorServer server;
};

} // namespace

TEST(AnalyticsEvent, RawValuesRoundTripAndUnknownTextsGiveNone)
{
    static_assert(AnalyticsRepresentable<AnalyticsEvent> && AnalyticsRepresentable<AnalyticsEventProperty>);
    const std::pair<AnalyticsEvent, const char*> events[] = {{AnalyticsEvent::appLaunched, "app_launched"},
        {AnalyticsEvent::screenViewed, "screen_viewed"}, {AnalyticsEvent::pageViewed, "page_viewed"},
        {AnalyticsEvent::routeChanged, "route_changed"}};
    for (const auto& [event, raw] : events) {
        EXPECT_EQ(analyticsValue(event), QString::fromLatin1(raw));
        EXPECT_EQ(analyticsEventFromRawValue(QString::fromLatin1(raw)), event);
    }
    EXPECT_EQ(rawValue(AnalyticsEventProperty::route), QStringLiteral("route"));
    EXPECT_EQ(analyticsEventPropertyFromRawValue(QStringLiteral("page")), AnalyticsEventProperty::page);
    // The lookup is case-sensitive.
    EXPECT_FALSE(analyticsEventFromRawValue(QStringLiteral("App_Launched")).has_value());
    EXPECT_FALSE(analyticsEventPropertyFromRawValue(QString()).has_value());
}

// Has to run before any other test configures Analytics in the same process, since the client it
// creates stays in place and the first assertion expects none.
TEST_F(AnalyticsTest, ServerReceivesOneBatchAfterConfigureAndNothingBefore)
{
    // A fresh process state: no client yet.
    ASSERT_EQ(Analytics::client(), nullptr);
    Analytics::track(QStringLiteral("early"));
    Analytics::setUserId(QStringLiteral("nobody"));
    Analytics::setUserProperties({{QStringLiteral("plan"), QStringLiteral("free")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 0);

    Analytics::configure(configuration());
    QSignalSpy delivered(Analytics::client().get(), &AnalyticsClient::batchDelivered);
    Analytics::setUserId(QStringLiteral("user-1"));
    // With the $identify event that comes first, 29 tracked events make 30, and the batch goes out
    // without any clock being moved.
    for (int i = 0; i < 29; ++i)
        Analytics::track(QStringLiteral("event-%1").arg(i), QVariantMap{{QStringLiteral("index"), i}});
    ASSERT_TRUE(server.waitForRequests(1));

    ASSERT_EQ(server.bodies.size(), 1u);
    const json& body = server.bodies[0];
    EXPECT_EQ(body["api_key"], "test-key");
    const json& events = body["events"];
    // Exactly 30 also shows that the event tracked before configure() was dropped and not queued.
    ASSERT_EQ(events.size(), 30u);
    EXPECT_EQ(events[0]["event_type"], "$identify");
    EXPECT_EQ(events[0]["user_properties"]["$set"]["app_id"], "com.tovrani.lumaveil.tests");
    // Event 0 is $identify, so the tracked ones are shifted by one: events[1] is "event-0" with
    // index 0.
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["event_type"], "event-" + std::to_string(i - 1));
        EXPECT_EQ(events[i]["event_properties"]["index"], int(i - 1));
        EXPECT_EQ(events[i]["user_id"], "user-1");
        EXPECT_EQ(events[i]["device_id"], events[0]["device_id"]);
        EXPECT_TRUE(events[i]["time"].is_number_integer());
    }
    // The server records a body before it answers, so the delivery is waited for separately.
    ASSERT_TRUE(delivered.wait());
    EXPECT_EQ(delivered.value(0).value(0).toInt(), 30);
    EXPECT_EQ(Analytics::client()->pendingCount(), 0);
}

TEST_F(AnalyticsTest, TimedFlushSendsMergedPropertiesAndTheSamePageEventBothWays)
{
    // A bundle without a name or details, for which the app_id checked below is "unknown".
    Bundle::setMainForTesting(Bundle(std::nullopt, {}));
    FakeClock clock;
    Analytics::configure(configuration(&clock));
    QSignalSpy delivered(Analytics::client().get(), &AnalyticsClient::batchDelivered);
    Analytics::setGlobalProperties({{QStringLiteral("a"), 1}});
    Analytics::track(QStringLiteral("merged"), QVariantMap{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}});
    Analytics::setGlobalProperties({});
    Analytics::track(QStringLiteral("bare"));
    Analytics::track(QStringLiteral("empty"), QVariantMap());
    Analytics::track(
        AnalyticsEvent::pageViewed, std::map<AnalyticsEventProperty, QVariant>{{AnalyticsEventProperty::page, QStringLiteral("Library")}});
    Analytics::trackPage(QStringLiteral("Library"));
    Analytics::trackScreen(QStringLiteral("Settings"));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 0);

    // The flush is due at 30000 ms: nothing may leave at 29999, and one more millisecond sends the
    // batch.
    clock.advance(Milliseconds(29999));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 0);
    clock.advance(Milliseconds(1));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(delivered.wait());

    const json& events = server.bodies[0]["events"];
    // $identify and the six tracked events, in the order of the calls.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0]["user_properties"]["$set"]["app_id"], "unknown");
    // The event's own value 2 replaces the global 1 for the same key.
    EXPECT_EQ(events[1]["event_properties"], json({{"a", 2}, {"b", 3}}));
    // Having no properties and having an empty map give the same result: the key is left out.
    EXPECT_FALSE(events[2].contains("event_properties"));
    EXPECT_FALSE(events[3].contains("event_properties"));
    EXPECT_FALSE(events[2].contains("user_id"));
    // Time and insert id belong to the single event, so they are copied over before the two page
    // events are compared as a whole.
    json viaTrackPage = events[5];
    viaTrackPage.update({{"time", events[4]["time"]}, {"insert_id", events[4]["insert_id"]}});
    EXPECT_EQ(events[4], viaTrackPage);
    EXPECT_EQ(events[5]["event_type"], "page_viewed");
    EXPECT_EQ(events[5]["event_properties"], json({{"page", "Library"}}));
    EXPECT_EQ(events[6]["event_type"], "screen_viewed");
    EXPECT_EQ(events[6]["event_properties"], json({{"screen", "Settings"}}));
}

TEST_F(AnalyticsTest, ConfiguringAgainIdentifiesThroughTheNewClientAndFailedBatchesAreKept)
{
    FakeClock clock;
    Analytics::configure(configuration(&clock));
    // A QPointer does not keep the client alive and turns null when it is deleted, which is what
    // the test waits for later.
    QPointer<AnalyticsClient> first = Analytics::client().get();
    server.status = 503;
    clock.advance(Milliseconds(30000));
    ASSERT_TRUE(server.waitForRequests(1));
    // The 503 answer must leave the $identify event in the queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->pendingCount() == 1; }, 5000));

    // The replaced client still delivers what it kept, then goes away; the new one identifies itself.
    server.status = 200;
    QSignalSpy retiredDelivery(first.data(), &AnalyticsClient::batchDelivered);
    Analytics::configure(configuration(&clock));
    EXPECT_NE(Analytics::client().get(), first.data());
    ASSERT_TRUE(retiredDelivery.wait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));

    QSignalSpy delivered(Analytics::client().get(), &AnalyticsClient::batchDelivered);
    clock.advance(Milliseconds(30000));
    ASSERT_TRUE(delivered.wait());
    // The refused batch, its repeat by the replaced client and the new client's first batch, each
    // with a single $identify.
    ASSERT_EQ(server.bodies.size(), 3u);
    for (const json& body : server.bodies) {
        ASSERT_EQ(body["events"].size(), 1u);
        EXPECT_EQ(body["events"][0]["event_type"], "$identify");
    }
    // A repeated event keeps its insert id, by which a receiver can recognise it as the same one.
    // The new client has a device id of its own.
    EXPECT_EQ(server.bodies[1]["events"][0]["insert_id"], server.bodies[0]["events"][0]["insert_id"]);
    EXPECT_NE(server.bodies[2]["events"][0]["device_id"], server.bodies[0]["events"][0]["device_id"]);
}

TEST_F(AnalyticsTest, WithoutAnApiKeyNothingIsSentAndNothingFails)
{
    FakeClock clock;
    auto c = configuration(&clock);
    c.apiKey.clear();
    Analytics::configure(c);
    Analytics::track(QStringLiteral("dropped"));
    Analytics::setUserProperties({{QStringLiteral("x"), 1}});
    // Twice the flush interval, so a timed flush would have shown itself.
    clock.advance(Milliseconds(60000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Analytics::client()->isEnabled());
    // Zero pending means the events were dropped and are not waiting for a key.
    EXPECT_EQ(Analytics::client()->pendingCount(), 0);
    EXPECT_EQ(server.connections, 0);
}
