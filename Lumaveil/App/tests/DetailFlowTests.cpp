// The product's two main flows on the real window over the application's own services, on fresh user
// folders with the demo catalog in the local cloud store: a catalog card opens its detail page, Download
// turns into "Play Lumaveil" and playing sets the wallpaper; a video dropped on the editor becomes a
// library item.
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

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

bool runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

QStringList ffmpegArguments(const QStringList& arguments)
{
    return QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments;
}

// Fills the store under `root` with the demo catalog; every entry gets the same small media (the flow
// needs playable files, not twelve different pictures).
bool seedDemoCatalog(const QString& root, const QString& media)
{
    const QString seeder = QStringLiteral(LUMAVEIL_BUILD_DIR "/libexec/lumaveil/LumaveilSeedDemo");
    const QString clip = media + QStringLiteral("/clip.mp4");
    if (!runProgram(QStringLiteral("ffmpeg"), ffmpegArguments({"-f", "lavfi", "-i", "mandelbrot=size=640x360:rate=24", "-t", "2", "-c:v", "libx264",
                                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})))
        return false;
    if (!runProgram(QStringLiteral("ffmpeg"), ffmpegArguments({"-i", clip, "-frames:v", "1", media + QStringLiteral("/thumb.jpg")})))
        return false;
    QString list;
    if (!runProgram(seeder, {QStringLiteral("--list")}, &list))
        return false;
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString id = line.section(QLatin1Char(' '), 0, 0);
        if (!QFile::copy(clip, media + QLatin1Char('/') + id + QStringLiteral(".mp4"))
            || !QFile::copy(clip, media + QLatin1Char('/') + id + QStringLiteral("-preview.mp4"))
            || !QFile::copy(media + QStringLiteral("/thumb.jpg"), media + QLatin1Char('/') + id + QStringLiteral("-thumb.jpg")))
            return false;
    }
    return runProgram(seeder, {QStringLiteral("--root"), root, QStringLiteral("--media"), media});
}

struct DetailFlow : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<AppAlert> alerts;
    tovrani::FakeDialogService dialogs;
    AppServices* services = nullptr;
    QQuickWindow* window = nullptr;

    void SetUp() override
    {
        // Every test runs in its own process (ctest), so the shared services start on these folders.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
        tovrani::DialogService::setShared(&dialogs);
    }
    void TearDown() override
    {
        if (window)
            window->close();
        delegate.reset();
        engine.reset();
        tovrani::DialogService::setShared(nullptr);
    }

    void launch()
    {
        AppServices::Dependencies d;
        d.superviseAgent = false;
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [](const QString&, const std::optional<QVariantMap>&) {};
        d.setExternalIdentity = [](const std::optional<QString>&) {};
        // A returning user: onboarding done, three styles picked.
        MainSettings::standard().onboardingCompleted().set(OnboardingManager::currentVersion);
        MainSettings::standard().interests().set({LumaveilInterest::abstract, LumaveilInterest::gaming, LumaveilInterest::scifi});
        auto container = std::make_unique<AppServices>(d);
        services = container.get();
        QSignalSpy bootstrapped(services, &AppServices::cloudUserBootstrapFinished);
        AppServices::installShared(std::move(container));

        engine = std::make_unique<QQmlEngine>();
        auto& cloud = CloudKitManager::shared();
        AppDelegate::Services parts;
        parts.database = [&cloud] { return cloud.databasePointer(); };
        parts.presentAlert = [this](const AppAlert& alert) { alerts.push_back(alert); };
        parts.openURL = [](const QUrl&) {};
        parts.resolve = [](AppDelegate::Services& resolved) {
            AppServices& app = AppServices::shared();
            resolved.router = &app.router();
            resolved.onboardingManager = &app.onboardingManager();
            resolved.settings = &app.settings();
            resolved.completeOnboarding = [&app] { app.completeOnboarding(); };
        };
        delegate = std::make_unique<AppDelegate>(*engine, std::move(parts));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        window = delegate->windowController()->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Tall enough for Discover's first shelf below the hero.
        window->resize(1280, 1000);
        // Cards follow the pointer only in the active window (other tests' windows share the display).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!window->isActive())
                    window->requestActivate();
                return window->isActive();
            },
            10000));
        // The cloud user's profile is read (a new profile holds no styles yet: the window asks for them).
        ASSERT_TRUE(bootstrapped.count() > 0 || bootstrapped.wait(30000));
        if (QQuickItem* flow = waitForShown(QStringLiteral("onboardingFlow"), 2000)) {
            for (const QString& style : {QStringLiteral("abstract"), QStringLiteral("gaming"), QStringLiteral("technology")}) {
                QQuickItem* chip = waitForShown(QStringLiteral("styleChip_") + style);
                ASSERT_NE(chip, nullptr) << style.toStdString();
                click(chip);
            }
            QQuickItem* save = item(QStringLiteral("onboardingButton0"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return save && save->isEnabled(); }, 5000));
            click(save);
            ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("onboardingFlow")) == nullptr; }, 10000));
            Q_UNUSED(flow)
        }
    }

    QQuickItem* item(const QString& name) const { return QuickHarness::findItem(window->contentItem(), name); }
    // The item once it is shown, or null after the time-out.
    QQuickItem* waitForShown(const QString& name, int timeoutMs = 20000) const
    {
        QQuickItem* found = nullptr;
        QTest::qWaitFor([&] { return QuickHarness::isShown(found = item(name)); }, timeoutMs);
        return QuickHarness::isShown(found) ? found : nullptr;
    }
    QPoint centre(QQuickItem* target) const { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint(); }
    void click(QQuickItem* target) const
    {
        // The pointer arrives first, as a hand brings it (cards and buttons follow hover).
        QTest::mouseMove(window, centre(target));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(target));
    }
    QString text(const QString& name) const { return QQmlProperty::read(item(name), QStringLiteral("text")).toString(); }
};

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
    QTest::qWaitFor([&] { return (card = shownCard(window->contentItem())) != nullptr; }, 30000);
    ASSERT_NE(card, nullptr) << "no Discover card for the demo catalog";
    const QString recordName = card->objectName().mid(QStringLiteral("discoverCard_").size());
    const QString shownTitle = QQmlProperty::read(card, QStringLiteral("modelData")).toMap().value(QStringLiteral("title")).toString();
    click(card);
    ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr)
        << card->objectName().toStdString() << " depth " << services->router().depth();
    // The stack's push has ended once Discover is off screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("detailHeroTitle")) == shownTitle; }, 10000))
        << text(QStringLiteral("detailHeroTitle")).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->title() == shownTitle; }, 5000)) << window->title().toStdString();
    QQuickItem* button = waitForShown(QStringLiteral("downloadLumaveilButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Download"); }, 10000));

    click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Play Lumaveil"); }, 60000))
        << text(QStringLiteral("downloadLumaveilButtonTitle")).toStdString();
    const auto rows = services->library().dataStore().allLumaveils();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Lumaveil& r) { return r.recordID == recordName; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->title, shownTitle);
    EXPECT_TRUE(QFile::exists(services->library().assetURL(row->identifier.value_or(QString()))));

    click(button);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const PlayerConfiguration configuration = services->playerManager().configuration().value();
            return configurationText(configuration).contains(row->identifier.value_or(QStringLiteral("?")))
                   && configuration.playbackState == PlaybackState::playing;
        },
        10000))
        << configurationText(services->playerManager().configuration().value()).toStdString();
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(dialogs.alerts().isEmpty());

    // Back on Discover the window's title is the product's again.
    services->router().removeLast();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->title() == QLatin1String("Lumaveil"); }, 5000)) << window->title().toStdString();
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
