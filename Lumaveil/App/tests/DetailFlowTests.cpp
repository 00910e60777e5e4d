// The product's two main flows on the real window over the application's own services, on fresh user
// folders with the demo catalog in the local cloud store: a catalog card opens its detail page, Download
// turns into "Play Lumaveil" and playing sets the wallpaper; a video dropped on the editor becomes a
// library item.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Launch/AppDelegate.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/Window/LumaveilWindowController.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Codable.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

using appflow::ffmpegArguments;
using appflow::runProgram;
using appflow::seedDemoCatalog;

struct DetailFlow : appflow::AppFlow {};

// The first Discover card on screen.
QQuickItem* shownCard(QQuickItem* root)
{
    if (root->objectName().startsWith(QLatin1String("discoverCard_")) && QuickHarness::isShown(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = shownCard(child))
            return found;
    }
    return nullptr;
}

// Until `target` stands still in the window for two frames in a row (a page or shelf sliding in moves
// it), so a click lands on it.
bool settled(QQuickWindow* window, QQuickItem* target)
{
    QPointF last(-1e9, -1e9);
    return QTest::qWaitFor(
        [&] {
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->requestUpdate();
            swapped.wait(1000);
            const QPointF at = target->mapToScene(QPointF(0, 0));
            return std::exchange(last, at) == at && target->isEnabled();
        },
        60000);
}

QString configurationText(const PlayerConfiguration& configuration)
{
    tovrani::JSON json = configuration;
    return QString::fromStdString(json.dump());
}

TEST_F(DetailFlow, ACatalogCardOpensItsPageWhereDownloadBecomesPlayAndPlaySetsTheWallpaper)
{
    QTemporaryDir media;
    ASSERT_TRUE(seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
    ASSERT_NO_FATAL_FAILURE(launch());

    // Discover lists the demo catalog; a card of its first shelf opens that lumaveil's page.
    QQuickItem* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (card = shownCard(window->contentItem())) != nullptr; }, 30000))
        << "no Discover card for the demo catalog";
    const QString recordName = card->objectName().mid(QStringLiteral("discoverCard_").size());
    const QString shownTitle = QQmlProperty::read(card, QStringLiteral("modelData")).toMap().value(QStringLiteral("title")).toString();
    // Every wait below ends on what it checks; the bounds only stop a failing run on a loaded machine.
    constexpr int bound = 60000;
    ASSERT_TRUE(settled(window, card));
    click(card);
    ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage"), bound), nullptr)
        << card->objectName().toStdString() << " depth " << services->router().depth();
    // The stack's push has ended once Discover is off screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, bound));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("detailHeroTitle")) == shownTitle; }, bound))
        << text(QStringLiteral("detailHeroTitle")).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->title() == shownTitle; }, bound)) << window->title().toStdString();
    QQuickItem* button = waitForShown(QStringLiteral("downloadLumaveilButton"), bound);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Download"); }, bound));

    ASSERT_TRUE(settled(window, button));
    click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Play Lumaveil"); }, bound))
        << text(QStringLiteral("downloadLumaveilButtonTitle")).toStdString();
    const auto rows = services->library().dataStore().allLumaveils();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Lumaveil& r) { return r.recordID == recordName; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->title, shownTitle);
    EXPECT_TRUE(QFile::exists(services->library().assetURL(row->identifier.value_or(QString()))));

    ASSERT_TRUE(settled(window, button));
    click(button);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const PlayerConfiguration configuration = services->playerManager().configuration().value();
            return configurationText(configuration).contains(row->identifier.value_or(QStringLiteral("?")))
                   && configuration.playbackState == PlaybackState::playing;
        },
        bound))
        << configurationText(services->playerManager().configuration().value()).toStdString();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(dialogs.alerts().isEmpty());

    // Back on Discover the window's title is the product's again.
    services->router().removeLast();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->title() == QLatin1String("Lumaveil"); }, bound)) << window->title().toStdString();
}

TEST_F(DetailFlow, AVideoDroppedOnTheEditorBecomesALibraryItemWithItsTitle)
{
    QTemporaryDir media;
    const QString clip = media.filePath(QStringLiteral("Harbour Lights.mp4"));
    ASSERT_TRUE(runProgram(QStringLiteral("ffmpeg"), ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t", "3", "-c:v",
                                                         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    ASSERT_NO_FATAL_FAILURE(launch());
    delegate->createNewLumaveil();
    QQuickItem* dropCard = waitForShown(QStringLiteral("editorDropCard"));
    ASSERT_NE(dropCard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(clip)});
    const QPoint at = centre(dropCard);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_NE(waitForShown(QStringLiteral("editorPlayerCard"), 30000), nullptr);

    // Only a local item: the title is all it needs.
    QQuickItem* publish = waitForShown(QStringLiteral("editorPublishSwitch"));
    ASSERT_NE(publish, nullptr);
    if (QQmlProperty::read(publish, QStringLiteral("checked")).toBool())
        click(publish);
    QQuickItem* title = waitForShown(QStringLiteral("communityTitleField"));
    ASSERT_NE(title, nullptr);
    // Another test's window may take the activation on a busy machine, even while the title is typed (the keys
    // are then lost): ask for it again, click again and type the title again until the field holds it.
    const QString typed = QStringLiteral("Harbour at Night");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!title->hasActiveFocus()) {
                window->requestActivate();
                click(title);
                return false;
            }
            QTest::keySequence(window, QKeySequence::SelectAll);
            for (const char letter : typed.toStdString())
                QTest::keyClick(window, letter);
            return QQmlProperty::read(title, QStringLiteral("text")).toString() == typed;
        },
        20000))
        << QQmlProperty::read(title, QStringLiteral("text")).toString().toStdString();
    QQuickItem* create = item(QStringLiteral("create"));
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return create->isEnabled(); }, 30000)) << text(QStringLiteral("create")).toStdString();
    click(create);

    std::optional<Lumaveil> created;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Lumaveil& row : services->library().dataStore().allLumaveils()) {
                if (row.title == QStringLiteral("Harbour at Night"))
                    created = row;
            }
            return created.has_value();
        },
        120000))
        << "no library item; alerts: " << dialogs.alerts().size();
    EXPECT_FALSE(created->recordID.has_value());
    EXPECT_TRUE(QFile::exists(services->library().assetURL(created->identifier.value_or(QString()))));
    EXPECT_TRUE(dialogs.alerts().isEmpty());
}

} // namespace
