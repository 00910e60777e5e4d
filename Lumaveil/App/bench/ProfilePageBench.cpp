// CPU time of the profile page at 1280×800 with a diamond user's tiered avatar and the header's aurora
// moving, against the same page with both standing still and the window redrawn at the same 30 frames a
// second, in one run; and the frames the moving page presents each second.
//     ProfilePageBench [seconds per run, default 20]
#include "Lumaveil/App/Profile/UserProfileViewModel.h"
#include "Lumaveil/App/tests/ProfileTestSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace lumaveil;
using namespace lumaveil::testing;

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

struct Run {
    double cpuSeconds = 0;
    double framesPerSecond = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    ProfileWorld world;
    world.publish(QStringLiteral("diamond"), 12);
    world.savePeriod({{QStringLiteral("lv000"), {400, 200}}});
    UserProfileRecord profile = makeProfile(QStringLiteral("diamond"), QStringLiteral("Dana Diamond"), true, 20, 10);
    profile.setBio(QStringLiteral("Light, water and slow loops."));
    world.profiles.emplace(QStringLiteral("diamond"), profile);
    QImage avatar(256, 256, QImage::Format_RGB32);
    avatar.fill(QColor(90, 120, 200));
    world.avatar = avatar;
    ProfileServices::install(world.services);

    QQmlEngine engine;
    auto run = [&](bool animated) -> Run {
        // Kept until the program ends: tearing the scene down is not part of the measurement.
        auto& window = *new QQuickWindow;
        window.resize(1280, 800);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                         "Rectangle { color: Theme.windowBackgroundColor\n"
                                         "  ProfilePage { objectName: \"page\"; anchors.fill: parent; userId: \"diamond\"; animated: %1 } }")
                              .arg(animated ? QStringLiteral("true") : QStringLiteral("false"))
                              .toUtf8(),
            QUrl(QStringLiteral("qrc:/bench.qml")));
        auto* root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        window.show();
        auto* page = root->findChild<QQuickItem*>(QStringLiteral("page"));
        auto* model = page ? page->property("model").value<UserProfileViewModel*>() : nullptr;
        if (!model || !waitFor([&] { return window.isExposed() && model->loadsInFlight() == 0 && !model->isLoadingStats(); })) {
            std::fprintf(stderr, "the page did not load\n");
            std::exit(1);
        }
        if (profileTier(model->points()) != ProfileTier::diamond) {
            std::fprintf(stderr, "not a diamond profile (%lld points)\n", static_cast<long long>(model->points()));
            std::exit(1);
        }
        // Let the count-up and the avatar's entrance settle.
        QTest::qWait(2000);

        // The still page is redrawn as often as the moving one asks to be.
        QTimer redraw;
        redraw.setInterval(34);
        QObject::connect(&redraw, &QTimer::timeout, &window, [&window] { window.update(); });
        if (!animated)
            redraw.start();
        int frames = 0;
        const auto counter = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        const double start = processSeconds();
        QTest::qWait(seconds * 1000);
        const double cpu = processSeconds() - start;
        QObject::disconnect(counter);
        redraw.stop();
        window.hide();
        return {cpu, double(frames) / seconds};
    };

    const Run moving = run(true);
    const Run still = run(false);
    std::printf(
        "profile page, diamond avatar and aurora moving: %.3f s CPU in %d s, %.1f frames/s\n", moving.cpuSeconds, seconds, moving.framesPerSecond);
    std::printf(
        "profile page, both still, redrawn at 30/s:      %.3f s CPU in %d s, %.1f frames/s\n", still.cpuSeconds, seconds, still.framesPerSecond);
    std::printf("ratio %.2f (target <= 1.5); moving frames %.1f/s (target <= 30)\n",
        still.cpuSeconds > 0 ? moving.cpuSeconds / still.cpuSeconds : 0.0, moving.framesPerSecond);
    std::fflush(stdout);
    ProfileServices::install(nullptr);
    std::_Exit(0);
}
