/*
 * Runs a NoticeManager against a scripted HTTP sender and checks which notices it shows, remembers
 * as dismissed and acts on. A test sets the fixture's status and body, fetch() gets them back
 * through the transport as the server's answer, and the manager's current notice is then read.
 * Requests, opened links and log records collect in the fixture. Dismissals of ordinary notices
 * are kept in the fixture's defaults, so a second manager made from the same fixture stands for
 * the next run of the app.
 */
#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/NoticeManager.h"
#include "TovraniProduct/Updates/Updater.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// The extra text is pasted as it is after the priority number, so it has to bring its own leading
// comma.
QByteArray notice(const char* id, int priority, bool persistent = false, const char* extra = "")
{
    // The two-argument arg() fills %1 and %2 in one pass; the later calls take the lowest marker
    // left, %3 for the priority and then %4 for the extra text. An id holding a percent sign and a
    // digit would be taken for a marker by those later calls.
    return QStringLiteral("{\"id\":\"%1\",\"title\":\"T %1\",\"message\":\"M\",\"persistent\":%2,\"priority\":%3%4}")
        .arg(QLatin1String(id), persistent ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(priority)
        .arg(QLatin1String(extra))
        .toUtf8();
}

QByteArray reply(std::initializer_list<QByteArray> notices)
{
    QByteArrayList list(notices);
    return "{\"notices\":[" + list.join(',') + "]}";
}

// Member order matters: the transport is built from defaults and clock, and makeManager() runs as
// the last initializer, when transport and updater already exist.
class NoticeManagerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), dir.path()};
    FakeClock clock;
    platform::ScopedLogCapture capture;
    int status = 200;
    QByteArray body;
    QList<HTTPRequest> requests;
    ProductAPITransport transport{defaults, clock,
        [this](HTTPRequest request) -> Task<HTTPResponse> {
            // Status and body are read when the request arrives, so a test has to set them before
            // it fetches.
            requests << request;
            HTTPResponse response;
            response.statusCode = status;
            response.data = body;
            co_return response;
        },
        {QStringLiteral("api.example.org"), {}, {}}};
    Updater updater{defaults, "1.0", "1"};
    QList<QUrl> opened;
    std::unique_ptr<NoticeManager> manager = makeManager();

    std::unique_ptr<NoticeManager> makeManager()
    {
        return std::make_unique<NoticeManager>(transport, defaults, &updater, [this](const QUrl& url) { opened << url; });
    }
    void fetch(NoticeManager& m, std::optional<QString> version = QStringLiteral("1.0"))
    {
        tovrani::waitFor(m.fetchAndShowNotice(QStringLiteral("p"), version));
    }
    QString currentId() const { return manager->currentNotice() ? manager->currentNotice()->id : QString(); }
    bool logged(const QString& message) const
    {
        // Matching the end of the record leaves room for a prefix in front of the message.
        for (const auto& record : capture.records())
            if (record.message.endsWith(message))
                return true;
        return false;
    }
};

} // namespace

TEST_F(NoticeManagerTest, PostsTheProductWithoutAVersion)
{
    body = reply({});
    fetch(*manager, std::nullopt);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].url, QUrl(QStringLiteral("https://api.example.org/v1/announcements")));
    // An absent version is left out of the body, not sent as null or as an empty string.
    EXPECT_EQ(requests[0].body, QByteArray(R"({"productId":"p"})"));
    ASSERT_EQ(requests[0].headers.size(), 1);
    EXPECT_EQ(requests[0].headers[0], std::make_pair(QByteArray("Content-Type"), QByteArray("application/json")));
    EXPECT_FALSE(manager->showNotice());
}

TEST_F(NoticeManagerTest, HighestPriorityFirstThenTheNext)
{
    body = reply({notice("low", 5), notice("high", 10), notice("also-low", 5)});
    fetch(*manager);
    EXPECT_TRUE(manager->showNotice());
    EXPECT_EQ(currentId(), QStringLiteral("high"));
    manager->dismissCurrentNotice();
    // The two notices left tie at priority 5, so their order in the reply decides.
    EXPECT_EQ(currentId(), QStringLiteral("low"));
    manager->dismissCurrentNotice();
    EXPECT_EQ(currentId(), QStringLiteral("also-low"));
    manager->dismissCurrentNotice();
    EXPECT_FALSE(manager->showNotice());
    EXPECT_FALSE(manager->currentNotice());

    // Remembered for a new manager until cleared.
    auto later = makeManager();
    // The same reply shows nothing now, because the three ids were stored as dismissed.
    fetch(*later);
    EXPECT_FALSE(later->showNotice());
    later->clearDismissedNotices();
    fetch(*later);
    EXPECT_TRUE(later->showNotice());
}

TEST_F(NoticeManagerTest, APersistentNoticeShowsAgainNextRun)
{
    // The id is already stored as dismissed, yet a persistent notice is shown all the same.
    defaults.setValue(QStringLiteral("TovraniKit.dismissedNoticeIds"), QStringList{QStringLiteral("keep")});
    body = reply({notice("keep", 1, true)});
    fetch(*manager);
    EXPECT_EQ(currentId(), QStringLiteral("keep"));
    manager->dismissCurrentNotice();
    // Within one manager the dismissal outlasts a new fetch; the next manager starts without it.
    fetch(*manager);
    EXPECT_FALSE(manager->showNotice());
    auto next = makeManager();
    fetch(*next);
    EXPECT_TRUE(next->showNotice());
}

TEST_F(NoticeManagerTest, FailuresAreLoggedAndChangeNothing)
{
    status = 500;
    body = "oops";
    fetch(*manager);
    EXPECT_TRUE(logged("Failed to fetch remote notices: Server error: 500 - oops"));
    status = 200;
    // An unknown action name is enough to leave the list of notices empty.
    body = reply({notice("a", 1, false, ",\"action\":\"launchRockets\"")});
    fetch(*manager);
    EXPECT_FALSE(manager->showNotice());
    EXPECT_TRUE(manager->notices().empty());
    body = "{\"notices\":[{\"id\":\"a\"}]}";
    fetch(*manager);
    EXPECT_FALSE(manager->showNotice());
}

TEST_F(NoticeManagerTest, ActionsOpenOnlyHttpsAndOurLinks)
{
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case c : {Case{"https://example.org/news", true}, Case{"lumaveil://discover", true}, Case{"http://example.org", false},
             Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}}) {
        opened.clear();
        // The previous case ended with the same id dismissed, which would hide this case's notice.
        defaults.removeValue(QStringLiteral("TovraniKit.dismissedNoticeIds"));
        body = reply(
            {notice("n", 1, false, QStringLiteral(",\"action\":\"openUrl\",\"buttonUrl\":\"%1\"").arg(QLatin1String(c.url)).toUtf8().constData())});
        fetch(*manager);
        ASSERT_TRUE(manager->showNotice()) << c.url;
        manager->handleAction();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
        // A link that is refused still dismisses its notice.
        EXPECT_FALSE(manager->showNotice()) << c.url;
    }
}

TEST_F(NoticeManagerTest, CheckForUpdatesRunsOnlyTheCheck)
{
    // The link is there to show that the action decides: the check runs and nothing is opened.
    body = reply({notice("u", 1, false, ",\"action\":\"checkForUpdates\",\"buttonUrl\":\"https://example.org\"")});
    fetch(*manager);
    manager->handleAction();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(logged("Manual update check requested"));
    EXPECT_TRUE(logged("Triggered check for updates from notice"));
    EXPECT_FALSE(manager->showNotice());
}

TEST_F(NoticeManagerTest, NoHostNoRequest)
{
    // This sender records too, so a request sent without a host would show up in the list.
    ProductAPITransport unset{defaults, clock,
        [this](HTTPRequest r) -> Task<HTTPResponse> {
            requests << r;
            co_return HTTPResponse{};
        },
        {}};
    NoticeManager m(unset, defaults, &updater, [](const QUrl&) {});
    tovrani::waitFor(m.fetchAndShowNotice(QStringLiteral("p"), {}));
    EXPECT_TRUE(requests.isEmpty());
}
