#pragma once

// The application on its own services and its real window, on fresh user folders (each test runs in
// its own process): what the flows over the product's pages start from. The dialog service is a fake
// the test answers, or with `realDialogs` the application's own (Qt Quick's dialogs in the window).

#include "Lumaveil/App/Launch/AppDelegate.h"
#include "Lumaveil/App/Launch/ApplicationMain.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/Window/LumaveilWindowController.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowGrabs.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/NoticeManager.h"
#include "TovraniProduct/Notices/ProductAPI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumaveil::appflow {

using tovrani::QuickHarness;

inline bool runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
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

// A notice manager whose host answers every call with `json`, made the window's before the window is:
// its engine takes the manager and keeps it, so it lives to the process's end. `open` gets the addresses
// its actions open.
inline tovrani::NoticeManager* installFakeNotices(
    const QByteArray& json, std::function<void(const QUrl&)> open = [](const QUrl&) {})
{
    auto* folder = new QTemporaryDir;
    auto* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"), folder->path());
    auto* clock = new tovrani::FakeClock;
    auto* transport = new tovrani::ProductAPITransport(*defaults, *clock,
        [json](tovrani::HTTPRequest) -> tovrani::Task<tovrani::HTTPResponse> {
            tovrani::HTTPResponse response;
            response.statusCode = 200;
            response.data = json;
            co_return response;
        },
        {QStringLiteral("api.example.org"), {}, {}});
    auto* notices = new tovrani::NoticeManager(*transport, *defaults, nullptr, std::move(open));
    tovrani::NoticeManager::setQmlInstanceForTesting(notices);
    return notices;
}

inline QStringList ffmpegArguments(const QStringList& arguments)
{
    return QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments;
}

// Fills the store under `root` with the demo catalog; every entry gets the same small media (the flow
// needs playable files, not twelve different pictures).
inline bool seedDemoCatalog(const QString& root, const QString& media)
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

// The user folders of the test program's process. The services' singletons keep the folders they were
// first made on, so tests that share one process (a run of the program outside ctest) share these too.
inline QTemporaryDir& processHome()
{
    static QTemporaryDir folder;
    return folder;
}

struct AppFlow : ::testing::Test {
    // A QML warning of the window fails the test.
    tovrani::QmlWarningRecorder qmlWarnings;
    QTemporaryDir& home = processHome();
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<AppAlert> alerts;
    tovrani::FakeDialogService dialogs;
    AppServices* services = nullptr;
    QQuickWindow* window = nullptr;
    // The application's own dialog service instead of the fake.
    bool realDialogs = false;
    // Whether launch() answers the window's request for styles; otherwise the card stays for the test.
    bool answersOnboarding = true;
    // Whether the container writes the demo catalog into an empty record store, as the application's does.
    bool seedsDemoCatalog = false;

    void SetUp() override
    {
        // Under ctest every test runs in its own process, so the shared services start on these folders.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
        // The system root follows the home folder, not XDG_DATA_HOME: a fresh one too.
        qputenv("LUMAVEIL_SYSTEM_ROOT", QFile::encodeName(home.filePath(QStringLiteral("system"))));
        tovrani::DialogService::setShared(realDialogs ? nullptr : &dialogs);
        // The window and Qt Quick's dialogs draw in the application's style, not Qt's default one.
        useApplicationControlsStyle();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Pages let go of in the test's last moments are deleted while their window still exists, not in a
        // next test's event loop after it has gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delegate.reset();
        engine.reset();
        tovrani::DialogService::setShared(nullptr);
    }

    // Settings that make the Settings page show all it can: Lock Screen Support on without the helper (its
    // card shows) and one blocked tag (the tags editor shows).
    static void showAllOfSettings()
    {
        SharedSettings::suite().setValue(QStringLiteral("enableAerialCreation"), true);
        SharedSettings::suite().setValue(QStringLiteral("daemonConnected"), false);
        MainSettings::standard().enableTagBlocking().set(true);
        MainSettings::standard().blockedTags().set({QStringLiteral("neon")});
    }

    void launch()
    {
        AppServices::Dependencies d;
        d.superviseAgent = false;
        d.seedsDemoCatalog = seedsDemoCatalog;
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
        if (answersOnboarding)
            answerOnboarding();
    }

    // Chooses three styles on the first-run onboarding, if the window asks for them, and saves them.
    void answerOnboarding() const
    {
        if (!services->onboardingManager().showOnboarding())
            return;
        // The card may take long to show on a busy machine.
        if (QQuickItem* flow = waitForShown(QStringLiteral("onboardingFlow"), 30000)) {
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

    // The first shown item below `root` whose objectName starts with `prefix`.
    QQuickItem* firstShown(QQuickItem* root, const QString& prefix) const
    {
        if (root->objectName().startsWith(prefix) && QuickHarness::isShown(root))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = firstShown(child, prefix))
                return found;
        return nullptr;
    }
    // The folder under tests/grabs/ where grab() saves (the fixture names it).
    QString grabFolderName = QStringLiteral("app-flow");
    QString grabFolder() const { return QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/") + grabFolderName; }
    // The window as it is drawn now, saved to tests/grabs/<folder>/<name>.png where that can be written.
    QImage grab(const QString& name) const
    {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->requestUpdate();
        swapped.wait(2000);
        const QImage image = window->grabWindow();
        tovrani::grabs::save(image, QStringLiteral("%1/%2.png").arg(grabFolder(), name));
        return image;
    }
    // Light and dark, at 1280 × 800 and at the narrowest width, for a look: <name>-<width>-<light|dark>.
    void grabInBothLooks(const QString& name) const
    {
        for (const bool dark : {false, true}) {
            tovrani::Theme::shared()->setForcedDark(dark);
            for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
                window->resize(size);
                QQuickItem* content = item(QStringLiteral("contentView"));
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return window->contentItem()->size() == QSizeF(size)
                               && (!content || qRound(content->mapToScene(QPointF(content->width(), 0)).x()) == size.width());
                    },
                    5000));
                grab(QStringLiteral("%1-%2-%3").arg(name).arg(size.width()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }

    QQuickItem* item(const QString& name) const { return QuickHarness::findItem(window->contentItem(), name); }
    // A video lumaveil in the library, with a video file of its own (its content is not read before the
    // wallpaper plays it); `order` sets when it was added.
    Lumaveil addLibraryVideo(const QString& identifier, const QString& title, int order, const std::optional<QString>& recordID = std::nullopt) const
    {
        Lumaveil row;
        row.identifier = identifier;
        row.title = title;
        row.recordID = recordID;
        row.type = QStringLiteral("video");
        row.width = 1920;
        row.height = 1080;
        row.duration = 12;
        row.fileSize = 1000 + order;
        row.insertedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL + order * 1000LL, Qt::UTC);
        services->library().dataStore().saveLumaveil(row);
        const QString video = services->library().assetURL(identifier);
        QDir().mkpath(QFileInfo(video).absolutePath());
        QFile file(video);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, '\0')) == 4096) << video.toStdString();
        return row;
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    // Keys reach the focused item of the active window only: other tests' windows share the display and
    // may have taken the activation.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        if (!window->isActive()) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, 10000)) << "the window was not activated again";
        }
        QTest::keyClick(window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // Types `text` (Latin-1) into the focused item of the window, key by key.
    void typeText(const QString& text) const
    {
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }
    // The item once it is shown, or null after the time-out.
    QQuickItem* waitForShown(const QString& name, int timeoutMs = 20000) const
    {
        QQuickItem* found = nullptr;
        return QTest::qWaitFor([&] { return QuickHarness::isShown(found = item(name)); }, timeoutMs) ? found : nullptr;
    }
    QPoint centre(QQuickItem* target) const { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint(); }
    // Waits until the page is shown alone: the stack's change has ended, the page rests where it belongs,
    // and the page it covers has left the item tree.
    bool settlePage(const QString& pageName) const
    {
        QQuickItem* page = waitForShown(pageName, 30000);
        QQuickItem* content = item(QStringLiteral("contentView"));
        if (!page || !content)
            return false;
        const auto alone = [&] {
            QQuickItem* wrapper = page;
            while (wrapper && !wrapper->inherits("tovrani::StackWrapperViewController"))
                wrapper = wrapper->parentItem();
            if (!wrapper || !wrapper->parentItem())
                return false;
            for (QQuickItem* sibling : wrapper->parentItem()->childItems())
                if (sibling != wrapper && sibling->inherits("tovrani::StackWrapperViewController"))
                    return false;
            return true;
        };
        const auto right = [](QQuickItem* at) { return at->mapToScene(QPointF(at->width(), 0)).x(); };
        return QTest::qWaitFor([&] { return qAbs(right(page) - right(content)) < 1 && page->opacity() == 1 && alone(); }, 20000);
    }
    void click(QQuickItem* target) const
    {
        // The pointer arrives first, as a hand brings it (cards and buttons follow hover).
        QTest::mouseMove(window, centre(target));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(target));
    }
    QString text(const QString& name) const { return QQmlProperty::read(item(name), QStringLiteral("text")).toString(); }

    // Qt Quick's file dialog of the window, once it is open.
    QObject* openDialog(int timeoutMs = 20000) const
    {
        QObject* dialog = nullptr;
        const bool isOpen = QTest::qWaitFor(
            [&] {
                dialog = window->findChild<QObject*>(QStringLiteral("fileDialog"));
                return dialog && dialog->property("visible").toBool() && QuickHarness::isShown(item(QStringLiteral("fileDialogListView")));
            },
            timeoutMs);
        return isOpen ? dialog : nullptr;
    }

    // Goes to `folder` in the open dialog and picks `fileName` from its list as a user does: a click on
    // the file, then "Open" when the click alone did not accept it.
    void choose(QObject* dialog, const QString& folder, const QString& fileName) const
    {
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        QQuickItem* file = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem* list = item(QStringLiteral("fileDialogListView"));
                for (int i = 0; list && i < 50; ++i) {
                    QQuickItem* row = QuickHarness::findItem(list, QStringLiteral("fileDialogDelegate%1").arg(i));
                    if (row && QQmlProperty::read(row, QStringLiteral("fileName")).toString() == fileName && QuickHarness::isShown(row))
                        file = row;
                }
                return file != nullptr;
            },
            20000))
            << fileName.toStdString() << " is not listed";
        click(file);
        if (!QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 1000)) {
            QQuickItem* open = openButton(window->contentItem());
            ASSERT_NE(open, nullptr) << "no Open button";
            click(open);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 10000)) << "the dialog stayed open";
    }

    static QQuickItem* openButton(QQuickItem* root) { return shownButton(root, QStringLiteral("Open")); }

    // The shown button below `root` with this title.
    static QQuickItem* shownButton(QQuickItem* root, const QString& title)
    {
        if (!root)
            return nullptr;
        if (root->inherits("QQuickAbstractButton") && QQmlProperty::read(root, QStringLiteral("text")).toString() == title
            && QuickHarness::isShown(root))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = shownButton(child, title))
                return found;
        return nullptr;
    }
};

} // namespace lumaveil::appflow
