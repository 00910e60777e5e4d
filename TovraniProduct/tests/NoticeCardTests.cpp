/*
 * Drives the notice card from a JSON notice to its pixels and clicks without a network. The
 * fixture puts the notice into a canned reply, lets a real manager fetch it, then loads the
 * overlay with that manager as its QML instance. The tests look up items by name and check what is
 * shown, what a press does, and that links end up in a list instead of being opened.
 */
#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/NoticeManager.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

class NoticeCardTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), dir.path()};
    FakeClock clock;
    // Read when a request is handled, so show() fills it before fetching.
    QByteArray body;
    ProductAPITransport transport{defaults, clock,
        [this](HTTPRequest) -> Task<HTTPResponse> {
            HTTPResponse response;
            response.statusCode = 200;
            response.data = body;
            co_return response;
        },
        {QStringLiteral("api.example.org"), {}, {}}};
    QList<QUrl> opened;
    NoticeManager manager{transport, defaults, nullptr, [this](const QUrl& url) { opened << url; }};
    std::unique_ptr<QuickHarness> harness;

    void TearDown() override
    {
        // The overlay goes before the instance it uses is cleared.
        harness.reset();
        NoticeManager::setQmlInstanceForTesting(nullptr);
    }
    void show(const QByteArray& notice)
    {
        body = "{\"notices\":[" + notice + "]}";
        tovrani::waitFor(manager.fetchAndShowNotice(QStringLiteral("p"), {}));
        ASSERT_TRUE(manager.showNotice());
        // Has to be set before the module loads, or the overlay would not get this manager.
        NoticeManager::setQmlInstanceForTesting(&manager);
        harness = std::make_unique<QuickHarness>();
        ASSERT_NE(harness->loadModule(QStringLiteral("Tovrani.Product"), QStringLiteral("NoticeOverlay")), nullptr)
            << harness->errors().toStdString();
        ASSERT_TRUE(harness->waitForFrame());
    }
    QQuickItem* item(const char* name) const { return harness->find<QQuickItem>(QString::fromLatin1(name)); }
    bool shown(const char* name) const
    {
        QQuickItem* found = item(name);
        return found && QuickHarness::isShown(found);
    }
};

} // namespace

TEST_F(NoticeCardTest, CardWithSymbolTitleMessageAndButtons)
{
    show(
        R"({"id":"n","title":"New wallpapers","message":"Fresh scenes are in Discover.","symbol":"sparkles","buttonTitle":"Open Discover","action":"openUrl","buttonUrl":"lumaveil://discover","persistent":false,"priority":1})");
    QTRY_VERIFY(shown("noticeView"));
    EXPECT_EQ(item("noticeView")->width(), 340);
    for (const char* name : {"noticeSymbol", "noticeTitle", "noticeMessage", "noticeActionButton", "noticeNotNowButton", "closeButton"})
        EXPECT_TRUE(shown(name)) << name;
    // The card may still be fading or growing in, so the picture waits for full opacity and scale.
    QTRY_VERIFY(item("cardFrame") && item("cardFrame")->opacity() == 1.0 && item("cardFrame")->scale() == 1.0);
    for (const bool dark : {false, true}) {
        Theme::shared()->setForcedDark(dark);
        const QImage image = harness->grab();
        // The grab is in device pixels: at a ratio of 2 it is 2560 by 1600.
        EXPECT_EQ(image.size(), QSize(1280, 800) * image.devicePixelRatio());
        if (const QByteArray out = qgetenv("LUMAVEIL_GRAB_DIR"); !out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + (dark ? QStringLiteral("/notice-dark.png") : QStringLiteral("/notice.png")));
    }
    Theme::shared()->setForcedDark(std::nullopt);

    // Emits the button's signal directly, so this checks the action and not the pointer handling.
    QMetaObject::invokeMethod(item("noticeActionButton"), "clicked");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("lumaveil://discover"))});
    QTRY_VERIFY(!shown("noticeView"));
}

TEST_F(NoticeCardTest, MarkupIsTextAndWithoutAButtonOnlyTheCloseButton)
{
    show(
        R"({"id":"m","title":"<b>Bold</b> &amp; <img src='file:///etc/x'>","message":"Plain","symbol":"../../etc/passwd","persistent":true,"priority":1})");
    QTRY_VERIFY(shown("noticeView"));
    // The title has to come through letter by letter: the tags stay and `&amp;` is not turned into
    // "&".
    EXPECT_EQ(item("noticeTitle")->property("text").toString(), QStringLiteral("<b>Bold</b> &amp; <img src='file:///etc/x'>"));
    EXPECT_EQ(item("noticeTitle")->property("textFormat").toInt(), int(Qt::PlainText));
    // A symbol that is a path and not a symbol name shows nothing.
    EXPECT_FALSE(shown("noticeSymbol"));
    EXPECT_FALSE(shown("noticeActionButton"));
    EXPECT_FALSE(shown("noticeNotNowButton"));
    EXPECT_TRUE(shown("closeButton"));
    // A real click this time, at a point just inside the button, mapped to window coordinates.
    // Closing must also clear the manager's own flag.
    QTest::mouseClick(harness->window(), Qt::LeftButton, {}, item("closeButton")->mapToScene(QPointF(11, 11)).toPoint());
    QTRY_VERIFY(!manager.showNotice());
}
