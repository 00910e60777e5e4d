// Card promotion's cost on the gallery's 200-card grid: the pointer moves over the cards at 120 Hz for
// 10 s, then the grid scrolls for 5 s. Frame times come from the window's frameSwapped (a frame is asked
// for at every pointer step, so both runs draw at the same pace), CPU from the process's own usage. The
// same grid runs again with LUMAVEIL_DISCOVER_PERF_MODE=noCardPromotionHost,noCardPromotionSources in a
// child process of the same invocation, and the ratios are printed.
//   CardPromotionBench [--seconds-pointer N] [--seconds-scroll N]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// User plus system time of this process since it started; runChild() takes the difference of two
// readings.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Nearest-rank percentile, giving a value that was measured rather than an interpolated one. The
// list is taken by value because it gets sorted; an empty one gives 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For 200 values and 0.95, ceil(190) - 1 gives index 189. For three values and 0.5, ceil(1.5)
    // - 1 gives 1, the middle one; for an even count the lower of the two middle values is taken.
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(fraction * double(values.size()))) - (fraction > 0 ? 1 : 0));
    return values[index];
}

// Depth-first search through the visual children, which also reaches items whose QObject parent
// lies elsewhere. The first match wins, and a null start gives null.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// One measurement in a process of its own. The step timer sends the input and asks for frames,
// frameSwapped records the intervals, and a RESULT line carries the figures to runProcess().
int runChild(QGuiApplication& app, double pointerSeconds, double scrollSeconds)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Lumaveil.Gallery\nWindow { width: 1280; height: 800; visible: true\n"
                      "  CardsPage { anchors.fill: parent; gridCount: 200 } }\n",
        QUrl(QStringLiteral("qrc:/bench/CardPromotionBench.qml")));
    QObject* root = component.create();
    // The cast gives null both when creation failed and when the root is no window, so one check
    // covers both.
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->requestActivate();
    // Let the grid and its artwork settle.
    QElapsedTimer settle;
    // Events are processed for 3 s before the clock and the CPU reading start, which keeps loading
    // and the first frames out of the figures.
    settle.start();
    while (settle.elapsed() < 3000)
        app.processEvents(QEventLoop::AllEvents, 50);
    QQuickItem* grid = findItem(window->contentItem(), QStringLiteral("cardsGridScroll"));
    if (!grid) {
        std::fprintf(stderr, "no grid\n");
        return 1;
    }
    // Scene coordinates are the window's own, as the mouse and wheel events below need them.
    const QRectF area(grid->mapToScene(QPointF()), grid->size());

    std::vector<double> frameMs;
    std::vector<double> pointerFrameMs;
    std::vector<double> scrollFrameMs;
    QElapsedTimer frameClock;
    frameClock.start();
    QElapsedTimer elapsed;
    bool measuring = false;
    // -1 means no frame yet: the first frame only sets the starting point, so "frames" in the
    // result counts intervals, one fewer than the frames seen.
    qint64 lastFrame = -1;
    // With the window as context the lambda runs on the window's thread, even if a render thread
    // emits the signal, so the lists are filled and read on one thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = frameClock.nsecsElapsed();
        if (measuring && lastFrame >= 0) {
            const double ms = double(now - lastFrame) / 1e6;
            frameMs.push_back(ms);
            (double(elapsed.elapsed()) / 1000.0 < pointerSeconds ? pointerFrameMs : scrollFrameMs).push_back(ms);
        }
        lastFrame = now;
    });

    const double startCpu = cpuMs();
    measuring = true;
    elapsed.start();
    QTimer step;
    step.setInterval(8); // 120 Hz
    QObject::connect(&step, &QTimer::timeout, window, [&] {
        // Positions follow the clock and not a step count, so a slow run covers the same path in
        // the same time with fewer steps.
        const double t = double(elapsed.elapsed()) / 1000.0;
        if (t < pointerSeconds) {
            // A zigzag over the visible cards: one sweep across a second, rows stepping down.
            const double phase = std::fmod(t, 2.0);
            // phase runs from 0 to 2: at 0.5 the pointer is halfway across going right, at 1.5 the
            // factor is 2 - 1.5 = 0.5, halfway again going left.
            const double x = area.left() + 10 + (area.width() - 20) * (phase < 1 ? phase : 2 - phase);
            // y moves down 97 points a second and wraps. In an area 700 high it wraps at 640,
            // after about 6.6 s, so it stays between 10 and 650 below the top.
            const double y = area.top() + 10 + std::fmod(t * 97.0, area.height() - 60);
            QMouseEvent move(
                QEvent::MouseMove, QPointF(x, y), QPointF(x, y), window->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // sendEvent returns after the window has handled the move, so that work comes before
            // the frame requested below.
            QCoreApplication::sendEvent(window, &move);
        } else if (t < pointerSeconds + scrollSeconds) {
            const QPointF at = area.center();
            // One second towards the end of the content, then one second back. A wheel notch is
            // 120 units, so 30 is a quarter notch per step.
            const int direction = std::fmod(t - pointerSeconds, 2.0) < 1 ? -1 : 1;
            QWheelEvent wheel(
                at, window->mapToGlobal(at), QPoint(), QPoint(0, 30 * direction), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
        } else {
            step.stop();
            QCoreApplication::quit();
            return;
        }
        window->update();
    });
    step.start();
    app.exec();
    measuring = false;
    // Covers the pointer and scroll phases alone, as startCpu was read after settling.
    const double cpu = cpuMs() - startCpu;
    // main() takes the median of these values key by key and reads them as numbers, so a new entry
    // has to be numeric too.
    const QJsonObject result{{"p50", percentile(frameMs, 0.5)}, {"p95", percentile(frameMs, 0.95)}, {"cpuMs", cpu},
        {"frames", double(frameMs.size())}, {"pointerP95", percentile(pointerFrameMs, 0.95)}, {"scrollP95", percentile(scrollFrameMs, 0.95)}};
    std::printf("RESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    // The window goes first, while the engine and the locals its connections refer to still exist.
    delete root;
    return 0;
}

// Runs one child and returns its figures, or an empty object if no RESULT line came.
QJsonObject runProcess(const QString& program, const QStringList& arguments, bool isolated)
{
    QProcess child;
    // The mode is removed for the promoted run, so a value set in the caller's shell cannot turn
    // it into a second isolated one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (isolated)
        environment.insert(QStringLiteral("LUMAVEIL_DISCOVER_PERF_MODE"), QStringLiteral("noCardPromotionHost,noCardPromotionSources"));
    else
        environment.remove(QStringLiteral("LUMAVEIL_DISCOVER_PERF_MODE"));
    child.setProcessEnvironment(environment);
    // Errors pass through to the terminal, while standard output stays captured for the RESULT
    // line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, QStringList{QStringLiteral("--child")} + arguments);
    // The default run takes about 18 s with settling. A child still busy after 120 s has printed
    // no RESULT, so the caller gets an empty object, and QProcess kills the child when it is
    // destroyed.
    child.waitForFinished(120000);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("RESULT "))
            return QJsonDocument::fromJson(line.mid(7)).object();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    double pointerSeconds = 10;
    double scrollSeconds = 5;
    // The bound leaves a value after each option looked at; an option given last without one is
    // ignored and the default stays.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--seconds-pointer"))
            pointerSeconds = arguments[i + 1].toDouble();
        if (arguments[i] == QLatin1String("--seconds-scroll"))
            scrollSeconds = arguments[i + 1].toDouble();
    }
    if (arguments.contains(QStringLiteral("--child")))
        return runChild(app, pointerSeconds, scrollSeconds);

    arguments.removeAll(QStringLiteral("--child"));
    // The two forms alternate, three rounds each, and the medians are compared: a busy machine slows
    // both alike.
    QJsonObject promoted;
    QJsonObject isolated;
    std::vector<QJsonObject> promotedRuns;
    std::vector<QJsonObject> isolatedRuns;
    // Unset, non-numeric, zero or negative values all fall back to 3, so there is at least one
    // round for the median.
    const int rounds = qEnvironmentVariableIntValue("CARD_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("CARD_BENCH_ROUNDS") : 3;
    for (int round = 0; round < rounds; ++round) {
        promotedRuns.push_back(runProcess(app.applicationFilePath(), arguments, false));
        isolatedRuns.push_back(runProcess(app.applicationFilePath(), arguments, true));
        // One failed run ends the benchmark, so the medians never mix in missing figures.
        if (promotedRuns.back().isEmpty() || isolatedRuns.back().isEmpty()) {
            std::fprintf(stderr, "CardPromotionBench: a run failed\n");
            return 1;
        }
    }
    // The median is taken per key: the p95 and the CPU time shown may come from different rounds.
    // Frame times of 16, 17 and 30 ms give 17, so one disturbed round of three does not decide the
    // figure.
    const auto median = [](const std::vector<QJsonObject>& runs) {
        QJsonObject result;
        for (const QString& key : runs.front().keys()) {
            std::vector<double> values;
            for (const QJsonObject& run : runs)
                values.push_back(run[key].toDouble());
            result[key] = percentile(values, 0.5);
        }
        return result;
    };
    promoted = median(promotedRuns);
    isolated = median(isolatedRuns);
    const auto line = [](const char* name, const QJsonObject& r) {
        std::printf("%-30s frames %4.0f  p50 %6.2f ms  p95 %6.2f ms (pointer %6.2f, scroll %6.2f)  CPU %7.0f ms\n", name, r["frames"].toDouble(),
            r["p50"].toDouble(), r["p95"].toDouble(), r["pointerP95"].toDouble(), r["scrollP95"].toDouble(), r["cpuMs"].toDouble());
    };
    line("promotion host and sources", promoted);
    line("noCardPromotionHost,Sources", isolated);
    // The lower bound avoids a division by zero when the isolated runs recorded no intervals.
    const double p95Ratio = promoted["p95"].toDouble() / std::max(1e-9, isolated["p95"].toDouble());
    const double cpuRatio = promoted["cpuMs"].toDouble() / std::max(1e-9, isolated["cpuMs"].toDouble());
    std::printf("p95 ratio %.2f (target <= 1.25), CPU ratio %.2f (target <= 1.5)\n", p95Ratio, cpuRatio);
    // The targets are only printed: 0 says that the runs delivered results, not that the ratios
    // were met.
    return 0;
}
