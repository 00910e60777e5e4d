// The editor's "create and publish": the draft is saved to the library, then published with progress in
// the status overlay and on standard output; success and failure each end with their own overlay.
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Lumaveil/App/tests/ServicesTestSupport.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "TovraniFoundation/Concurrency/AsyncGate.h"
#include "TovraniFoundation/SimpleError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;

namespace {

// Drives a real AppServices, with its library, player manager and status overlay, against a fake
// profile, a fake cloud and a scripted publish step. A test calls start(), hands draft() to the
// editor's onDidCreate, then compares what the publish and track callbacks recorded in the fixture
// with the overlay and the captured output. Those callbacks keep a pointer to the fixture, and the
// services get raw pointers to its settings and players, so the services must go first. Waits run
// the event loop, because publishing continues there after onDidCreate has returned.
struct AppServicesPublishFixture : ::testing::Test {
    QTemporaryDir dir;
    // Read during member initialisation, so it still holds the caller's value when the constructor
    // body replaces the variable.
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    platform::UserDefaults mainSuite{MainSettings::suiteName, dir.path() + "/config"};
    MainSettings settings{mainSuite};
    platform::UserDefaults sharedSuite{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", dir.path() + "/config"};
    platform::FakeScreenProvider screens;
    PlayerManager players{sharedSuite, false, screens};
    // The same outbox goes to the fake profile and to the services, so both work on one queue.
    std::shared_ptr<ProfileSyncOutbox> outbox =
        std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>(MainSettings::suiteName, dir.path() + "/outbox"));
    std::shared_ptr<apptest::FakeProfile> profile = std::make_shared<apptest::FakeProfile>(outbox);
    std::shared_ptr<apptest::FakeCloud> cloud = std::make_shared<apptest::FakeCloud>();
    QStringList events;
    std::optional<QVariantMap> createdProperties;
    // What the publish step was asked for, and how it ends (empty: success).
    QStringList publishedIdentifiers;
    QString publishFailure;
    // Held by a test to keep the upload at its half until it lets go.
    tovrani::AsyncGate uploadGate;
    std::unique_ptr<AppServices> services;

    AppServicesPublishFixture() { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data")); }
    ~AppServicesPublishFixture() override
    {
        // Destroyed by hand while the data directory still points into the temporary one and the
        // members the services point to are alive.
        services.reset();
        qputenv("XDG_DATA_HOME", savedData);
    }

    // Kept out of the constructor because ASSERT_TRUE returns from the enclosing function, which
    // therefore has to return void.
    void start()
    {
        AppServices::Dependencies d;
        d.profile = profile;
        d.cloud = cloud;
        d.outbox = outbox;
        d.settings = &settings;
        d.playerManager = &players;
        d.superviseAgent = false;
        d.makeCatalogManager = false;
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [this](const QString& name, const std::optional<QVariantMap>& properties) {
            events << name;
            // Other events leave the properties alone, so a later "lumaveil_published" cannot
            // overwrite those of the create.
            if (name == QLatin1String("lumaveil_created"))
                createdProperties = properties;
        };
        d.setExternalIdentity = [](const std::optional<QString>&) {};
        d.publish = [this](Library& library, const QString& identifier, std::function<void(double)> progress) -> tovrani::Task<> {
            publishedIdentifiers << identifier;
            // Looked up before the first suspension, so it tells whether the row was already saved
            // when publishing began, not whether it turned up during the upload.
            const bool stored = library.lumaveil(identifier).has_value();
            const QString failure = publishFailure;
            progress(0.5);
            {
                // The lease is dropped at the closing brace: the gate is a barrier here, not a
                // lock around the rest. With nobody holding it the upload passes through; while a
                // test holds it, progress stays at 0.5.
                auto lease = co_await uploadGate.acquire();
            }
            progress(1.0);
            // Both failures are thrown after the last progress call, so a failed publish reports
            // 0.5 and 1 just as a successful one does.
            if (!stored)
                throw tovrani::SimpleError(QStringLiteral("not in the library"));
            if (!failure.isEmpty())
                throw tovrani::SimpleError(failure);
            co_return;
        };
        services = std::make_unique<AppServices>(d);
        // wait() runs the event loop for up to five seconds and needs a signal emitted during that
        // time, so the bootstrap has to finish on a later turn than the construction.
        QSignalSpy bootstrap(services.get(), &AppServices::cloudUserBootstrapFinished);
        ASSERT_TRUE(bootstrap.wait(5000));
    }

    // A draft the library accepts: a movie file and its thumbnails.
    LumaveilDraft draft(const QString& name)
    {
        // The name is also the file name, so drafts in one test need different names to keep their
        // own movie.
        const QString movie = dir.filePath(name + ".mov");
        QFile file(movie);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("movie");
        file.close();
        LumaveilDraft d;
        d.title = name;
        d.asset = AnyAsset(VideoAsset(QUrl::fromLocalFile(movie), VideoInfo{10, 20, 3, 5, 40}, QStringLiteral("c"), QStringLiteral("s")));
        d.thumbnail = LumaveilDraft::Thumbnail{"small", "large", 1.5, std::nullopt, std::nullopt};
        return d;
    }
};

} // namespace

TEST_F(AppServicesPublishFixture, CreateAndPublishSavesThenPublishesWithProgressAndEndsWithItsOverlay)
{
    struct Case {
        const char* failure; // "" publishes
        QStringList events;
        QString lastLine;
        QString overlayMessage;
        StatusStyle style;
        QString symbol;
    };
    const QList<Case> cases = {
        {"", {"lumaveil_created", "lumaveil_published"}, "✅ Lumaveil published successfully", "Lumaveil published successfully!",
            StatusStyle::success, "checkmark.circle.fill"},
        {"The server refused it", {"lumaveil_created"}, "❌ Failed to publish lumaveil: The server refused it",
            "Publishing failed: The server refused it", StatusStyle::error, "xmark.circle.fill"},
    };
    start();
    StatusOverlay& overlay = services->statusOverlay();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // Both cases run on the same services, so what the previous one recorded is cleared first.
        events.clear();
        createdProperties.reset();
        publishedIdentifiers.clear();
        publishFailure = QString::fromUtf8(c.failure);
        // Without this the overlay of the previous case could still be showing when the wait below
        // starts.
        overlay.dismiss();
        const LumaveilDraft created = draft(QStringLiteral("draft-%1").arg(index++));
        bool finished = false;
        const QString out = apptest::captureStdout([&] {
            services->lumaveilEditor().onDidCreate(created, true);
            // The save has returned to the editor; the publish runs on later turns.
            EXPECT_EQ(events, QStringList{"lumaveil_created"});
            // Waiting inside the capture matters: the progress and result lines are printed while
            // the event loop runs, and standard output is restored once the body returns.
            finished = QTest::qWaitFor([&] { return overlay.isShown() && overlay.symbol() == c.symbol; }, 10000);
        });
        ASSERT_TRUE(finished) << out.toStdString();
        ASSERT_TRUE(createdProperties);
        EXPECT_EQ(createdProperties->value("published"), true);
        ASSERT_EQ(publishedIdentifiers.size(), 1);
        EXPECT_TRUE(services->library().lumaveil(publishedIdentifiers[0])) << "the saved row is what is published";
        EXPECT_EQ(events, c.events);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The fake's 0.5 and 1.0 print as "0.5" and "1". Only the last line differs between the
        // cases.
        EXPECT_EQ(lines, (QStringList{"✅ Lumaveil saved to library successfully", "Publishing progress: 0.5", "Publishing progress: 1", c.lastLine}))
            << out.toStdString();
        EXPECT_EQ(overlay.message(), c.overlayMessage);
        EXPECT_EQ(overlay.content()->style, c.style);
    }
}

// Create & Submit as the editor runs it: its export ends while the upload goes on. The status card goes
// from the create to the upload's own progress, stays on it until the upload ends and says then that it
// was published; "Lumaveil created!" does not hide the upload. The editor learns the saved identifier.
TEST_F(AppServicesPublishFixture, ACreateThatSubmitsShowsTheUploadUntilItIsPublished)
{
    start();
    StatusOverlay& overlay = services->statusOverlay();
    LumaveilEditor& editor = services->lumaveilEditor();
    const auto settle = [] { QCoreApplication::processEvents(); };
    // Taken before the create, so the upload cannot pass its half. The unique_ptr lets the test
    // give the lease back midway with reset().
    auto held = std::make_unique<tovrani::AsyncGate::Lease>(tovrani::waitFor(
        [](tovrani::AsyncGate& gate) -> tovrani::Task<tovrani::AsyncGate::Lease> { co_return co_await gate.acquire(); }(uploadGate)));

    editor.exportState.operation = ExportOperation::create;
    editor.exportState.isExporting = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.message() == QLatin1String("Creating lumaveil..."); }, 5000));
    // The create stands at its full progress, so the 50 percent awaited below can only come from
    // the upload's 0.5.
    editor.exportState.progress = 1.0f;
    const QString out = apptest::captureStdout([&] {
        editor.onDidCreate(draft(QStringLiteral("submitted")), true);
        editor.exportState.isExporting = false;
        // The upload is at its half.
        ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.message() == QLatin1String("Publishing lumaveil...") && overlay.percent() == 50; }, 5000))
            << overlay.message().toStdString() << " " << overlay.percent();
        // A late "created" message would need further turns to appear, so twenty are run before
        // checking that it did not.
        for (int turn = 0; turn < 20; ++turn)
            settle();
        EXPECT_EQ(overlay.message(), QStringLiteral("Publishing lumaveil...")) << "the end of the create hid the upload";
        EXPECT_EQ(overlay.symbol(), QStringLiteral("paperplane"));
        // Lets the waiting acquire() finish; the fake then reports 1.0 and returns without an
        // error, as publishFailure is empty.
        held.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.message() == QLatin1String("Lumaveil published successfully!"); }, 10000))
            << overlay.message().toStdString();
    });
    ASSERT_EQ(publishedIdentifiers.size(), 1);
    EXPECT_EQ(editor.lastCreatedIdentifier.value(), publishedIdentifiers[0]);
    EXPECT_TRUE(out.contains("Publishing progress: 0.5")) << out.toStdString();

    // A create without submitting still ends saying it was created.
    editor.exportState.isExporting = true;
    // The operation is still create from the first half, so raising isExporting alone brings this
    // message back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.message() == QLatin1String("Creating lumaveil..."); }, 5000));
    apptest::captureStdout([&] {
        editor.onDidCreate(draft(QStringLiteral("kept")), false);
        editor.exportState.isExporting = false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.message() == QLatin1String("Lumaveil created!"); }, 5000))
            << overlay.message().toStdString();
    });
    // The list was not cleared in between, so the one entry is the first draft's and the second
    // create never reached the publish step.
    EXPECT_EQ(publishedIdentifiers.size(), 1u);
}
