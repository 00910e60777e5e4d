#include "Platform/DesktopPicture/DesktopPicture.h"
#include "Platform/DesktopPicture/GnomeDesktopPicture.h"
#include "Platform/DesktopPicture/PlasmaDesktopPicture.h"
#include "Platform/DesktopPicture/RootWindowDesktopPicture.h"
#include "Platform/DesktopPicture/XfceDesktopPicture.h"
#include "Platform/DesktopPicture/tests/FakeDesktopCommandRunner.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace platform;

namespace {

using Call = DesktopCommandCall;
using FakeRunner = FakeDesktopCommandRunner;

const QUuid display("{D0000000-0000-4000-8000-0000000000A1}");

DesktopScreen screenNamed(const QString& name, QRect geometry = {0, 0, 1920, 1080})
{
    return {display, name, geometry, geometry};
}

// A path with everything that could end a quoted value or start another statement or option.
const QString hostilePath = QStringLiteral("/tmp/a'b\"c\\d\n$(x); evil(); //\u2028e \u00e9.png");

} // namespace

TEST(RecordedDesktopPicture, TheRecordLivesUnderTheSystemRootItself)
{
    QTemporaryDir dir;
    const RecordedDesktopPicture records(SystemRoot(dir.filePath("root"), QStringLiteral("/home/ana")));
    const QString expected = dir.filePath("root") + QStringLiteral("/Library/Desktop Pictures/D0000000-0000-4000-8000-0000000000A1.url");
    EXPECT_EQ(records.recordPath(display), expected) << "no home folder nested under the root";

    const QUrl picture = QUrl::fromLocalFile(QStringLiteral("/pictures/frame.png"));
    RecordedDesktopPicture writer(SystemRoot(dir.filePath("root"), QStringLiteral("/home/ana")));
    writer.setDesktopImage(picture, screenNamed(QStringLiteral("DP-1")));
    QFile record(expected);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(record.readAll())), picture);
}

TEST(DesktopChoice, FollowsTheRunningDesktopWhenItAnswersElseTheRootWindow)
{
    struct Case {
        const char* currentDesktop;
        bool gnome, xfce, plasma, x11;
        DesktopKind expected;
    };
    const Case cases[] = {
        {"GNOME", true, true, true, true, DesktopKind::gnome},
        {"ubuntu:GNOME", true, false, false, true, DesktopKind::gnome},
        {"Unity", true, false, false, true, DesktopKind::gnome},
        {"GNOME", false, false, false, true, DesktopKind::rootWindow},
        {"XFCE", true, true, true, true, DesktopKind::xfce},
        {"XFCE", true, false, true, true, DesktopKind::rootWindow},
        {"KDE", true, true, true, true, DesktopKind::plasma},
        {"KDE", true, true, false, true, DesktopKind::rootWindow},
        {"", true, true, true, true, DesktopKind::rootWindow},
        {"ICEWM", true, true, true, true, DesktopKind::rootWindow},
        {"openbox", false, false, false, true, DesktopKind::rootWindow},
        {"", false, false, false, false, DesktopKind::none},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const auto probe = [&asked](bool value) {
            return [&asked, value] {
                ++asked;
                return value;
            };
        };
        const DesktopProbes probes{probe(c.gnome), probe(c.xfce), probe(c.plasma), probe(c.x11)};
        EXPECT_EQ(chooseDesktop(QString::fromLatin1(c.currentDesktop), probes), c.expected) << c.currentDesktop;
        EXPECT_LE(asked, 2) << "only the named desktop and the root window are asked: " << c.currentDesktop;
    }
}

TEST(GnomeDesktopPicture, SetsBothPictureKeysWithTheURLAsAQuotedValue)
{
    FakeRunner runner;
    GnomeDesktopPicture gnome(runner);
    gnome.setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/pictures/frame one.png")), screenNamed(QStringLiteral("DP-1")));
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[0].program, QStringLiteral("gsettings"));
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"set", "org.gnome.desktop.background", "picture-uri", "'file:///pictures/frame%20one.png'"}));
    EXPECT_EQ(runner.calls[1].arguments[2], QStringLiteral("picture-uri-dark"));

    // Quotes and backslashes cannot end the literal early.
    EXPECT_EQ(GnomeDesktopPicture::variantString(QStringLiteral("a'b\\c")), QStringLiteral("'a\\'b\\\\c'"));
    runner.calls.clear();
    gnome.setDesktopImage(QUrl::fromLocalFile(hostilePath), screenNamed(QStringLiteral("DP-1")));
    // Read back as GVariant's text format reads a quoted string: the literal holds exactly the URL.
    const QString value = runner.calls[0].arguments[3];
    ASSERT_TRUE(value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')));
    QString read;
    bool closedEarly = false;
    for (qsizetype i = 1; i < value.size() - 1; ++i) {
        if (value[i] == QLatin1Char('\\'))
            read += value[++i];
        else if (value[i] == QLatin1Char('\''))
            closedEarly = true;
        else
            read += value[i];
    }
    EXPECT_FALSE(closedEarly) << value.toStdString();
    EXPECT_EQ(read, QUrl::fromLocalFile(hostilePath).toString(QUrl::FullyEncoded));

    FakeRunner refusing;
    refusing.answer = [](const Call&) { return DesktopCommandResult{false, {}, QStringLiteral("No such schema")}; };
    GnomeDesktopPicture refused(refusing);
    try {
        refused.setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/p.png")), screenNamed(QStringLiteral("DP-1")));
        FAIL() << "no error";
    } catch (const tovrani::Error& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("gsettings refused the desktop picture: No such schema"));
    }
}

TEST(XfceDesktopPicture, SetsEveryWorkspaceOfThatMonitorOnlyAndCreatesOneWhenItHasNone)
{
    FakeRunner runner;
    runner.answer = [](const Call& call) {
        if (call.arguments.contains(QStringLiteral("-l")))
            return DesktopCommandResult{true,
                "/backdrop/screen0/monitorDP-1/workspace0/last-image\n"
                "/backdrop/screen0/monitorDP-1/workspace0/image-style\n"
                "/backdrop/screen0/monitorDP-1/workspace1/last-image\n"
                "/backdrop/screen0/monitorDP-10/workspace0/last-image\n"
                "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n",
                {}};
        return DesktopCommandResult{true, {}, {}};
    };
    XfceDesktopPicture xfce(runner);
    xfce.setDesktopImage(QUrl::fromLocalFile(hostilePath), screenNamed(QStringLiteral("DP-1")));
    ASSERT_EQ(runner.calls.size(), 3u);
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{"-c", "xfce4-desktop", "-l"}));
    EXPECT_EQ(runner.calls[1].program, QStringLiteral("xfconf-query"));
    EXPECT_EQ(runner.calls[1].arguments,
        (QStringList{"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorDP-1/workspace0/last-image", "-s", hostilePath}));
    EXPECT_EQ(runner.calls[2].arguments[3], QStringLiteral("/backdrop/screen0/monitorDP-1/workspace1/last-image"));

    runner.calls.clear();
    xfce.setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/p.png")), screenNamed(QStringLiteral("eDP-1")));
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[1].arguments,
        (QStringList{"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace0/last-image", "-n", "-t", "string", "-s", "/p.png"}));

    // A monitor name that is not a connector name, or a picture that is not a local file, runs nothing.
    runner.calls.clear();
    EXPECT_THROW(xfce.setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/p.png")), screenNamed(QStringLiteral("DP-1/../x"))), tovrani::Error);
    EXPECT_THROW(xfce.setDesktopImage(QUrl(QStringLiteral("https://example.com/p.png")), screenNamed(QStringLiteral("DP-1"))), tovrani::Error);
    EXPECT_TRUE(runner.calls.empty());
}

namespace {

class RecordingShell : public PlasmaShell {
public:
    QStringList scripts;
    void evaluateScript(const QString& script) override { scripts << script; }
};

// Runs a script as Plasma would, over two desktops side by side; returns each desktop's image (empty
// when untouched) and whether anything but the scripting calls ran.
QStringList runInFakePlasma(const QString& script, bool* strayCall)
{
    QJSEngine engine;
    engine.evaluate(QStringLiteral(R"(
        var evilCalled = false;
        function evil() { evilCalled = true; }
        function x() { evilCalled = true; }
        function makeDesktop(screen) {
            return { screen: screen, wallpaperPlugin: "", currentConfigGroup: [], image: "",
                     writeConfig: function (key, value) {
                         if (key === "Image" && this.wallpaperPlugin === "org.kde.image"
                             && this.currentConfigGroup.join("/") === "Wallpaper/org.kde.image/General")
                             this.image = value;
                     } };
        }
        var fakeDesktops = [makeDesktop(0), makeDesktop(1)];
        function desktops() { return fakeDesktops; }
        function screenGeometry(screen) {
            return screen === 0 ? { x: 0, y: 0, width: 1920, height: 1080 } : { x: 1920, y: 0, width: 2560, height: 1440 };
        }
    )"));
    const QJSValue result = engine.evaluate(script);
    EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    *strayCall = engine.globalObject().property(QStringLiteral("evilCalled")).toBool();
    const QJSValue desktops = engine.globalObject().property(QStringLiteral("fakeDesktops"));
    return {desktops.property(0).property(QStringLiteral("image")).toString(), desktops.property(1).property(QStringLiteral("image")).toString()};
}

} // namespace

TEST(PlasmaDesktopPicture, TheScriptSetsTheImageOfTheDesktopOnThatScreenAndNothingElse)
{
    auto shell = std::make_unique<RecordingShell>();
    RecordingShell* scripts = shell.get();
    PlasmaDesktopPicture plasma(std::move(shell));
    const QUrl hostile = QUrl::fromLocalFile(hostilePath);
    plasma.setDesktopImage(hostile, screenNamed(QStringLiteral("DP-2"), {1920, 0, 2560, 1440}));
    ASSERT_EQ(scripts->scripts.size(), 1);
    bool stray = true;
    EXPECT_EQ(runInFakePlasma(scripts->scripts[0], &stray), (QStringList{QString(), hostile.toString(QUrl::FullyEncoded)}));
    EXPECT_FALSE(stray);

    // The raw text, not only the encoded URL, stays a string.
    const QUrl raw(QStringLiteral("file:///tmp/\"); evil(); (\"\u2028.png"), QUrl::TolerantMode);
    EXPECT_EQ(runInFakePlasma(PlasmaDesktopPicture::script(raw, {0, 0, 1920, 1080}), &stray).at(0), raw.toString(QUrl::FullyEncoded));
    EXPECT_FALSE(stray);

    // No desktop on a screen of that geometry: every desktop gets the picture.
    const QUrl picture = QUrl::fromLocalFile(QStringLiteral("/p.png"));
    EXPECT_EQ(runInFakePlasma(PlasmaDesktopPicture::script(picture, {5, 5, 640, 480}), &stray),
        (QStringList{QStringLiteral("file:///p.png"), QStringLiteral("file:///p.png")}));
}

TEST(DesktopPictureChain, EveryServiceGetsThePictureAndTheFirstRefusalIsThrown)
{
    struct Service : DesktopPictureService {
        int* calls;
        QString refusal;
        Service(int* c, QString r) : calls(c), refusal(std::move(r)) {}
        void setDesktopImage(const QUrl&, const DesktopScreen&) override
        {
            ++*calls;
            if (!refusal.isEmpty())
                throw tovrani::SimpleError::error(refusal);
        }
    };
    int calls = 0;
    std::vector<std::unique_ptr<DesktopPictureService>> services;
    services.push_back(std::make_unique<Service>(&calls, QStringLiteral("first")));
    services.push_back(std::make_unique<Service>(&calls, QStringLiteral("second")));
    services.push_back(std::make_unique<Service>(&calls, QString()));
    DesktopPictureChain chain(std::move(services));
    try {
        chain.setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/p.png")), screenNamed(QStringLiteral("DP-1")));
        FAIL() << "no error";
    } catch (const tovrani::Error& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("first"));
    }
    EXPECT_EQ(calls, 3);
}

namespace {

struct X {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~X() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    std::optional<xcb_pixmap_t> pixmap(const char* property)
    {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, atom(property), XCB_ATOM_PIXMAP, 0, 1), nullptr);
        std::optional<xcb_pixmap_t> value;
        if (reply && reply->type == XCB_ATOM_PIXMAP && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }
    // One pixel of a drawable as 0xRRGGBB; none when the drawable is gone.
    std::optional<quint32> pixel(xcb_drawable_t drawable, int x, int y)
    {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x), int16_t(y), 1, 1, ~0u), &error);
        std::free(error);
        if (!reply)
            return std::nullopt;
        quint32 value = 0;
        std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return value & 0xffffff;
    }
};

QUrl writePicture(const QTemporaryDir& dir, const QString& name, QColor colour, QSize size = {320, 180})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(RootWindowDesktopPicture, EachScreenShowsItsPictureOnTheRootAndTheOldPixmapIsFreed)
{
    X x;
    ASSERT_EQ(xcb_connection_has_error(x.c), 0) << "needs the test program's X display";
    const int width = x.screen->width_in_pixels;
    const int height = x.screen->height_in_pixels;
    QTemporaryDir dir;
    RootWindowDesktopPicture root;
    // Two screens side by side; the name matches no RandR monitor, so the given areas count.
    root.setDesktopImage(writePicture(dir, "red.png", QColor(255, 0, 0)), screenNamed(QStringLiteral("LEFT-1"), {0, 0, width / 2, height}));
    const auto first = x.pixmap("_XROOTPMAP_ID");
    ASSERT_TRUE(first);
    EXPECT_EQ(x.pixmap("ESETROOT_PMAP_ID"), first);
    EXPECT_EQ(x.pixel(*first, 10, 10), 0xff0000u);
    EXPECT_EQ(x.pixel(*first, width - 10, 10), 0x000000u) << "the other screen has no picture yet";

    root.setDesktopImage(writePicture(dir, "blue.png", QColor(0, 0, 255), {100, 400}),
        screenNamed(QStringLiteral("RIGHT-1"), {width / 2, 0, width - width / 2, height}));
    const auto second = x.pixmap("_XROOTPMAP_ID");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(x.pixmap("ESETROOT_PMAP_ID"), second);
    EXPECT_EQ(x.pixel(*second, 10, height - 10), 0xff0000u) << "the left screen keeps its picture";
    EXPECT_EQ(x.pixel(*second, width - 10, height - 10), 0x0000ffu);
    // The root window itself shows the frame.
    EXPECT_EQ(x.pixel(x.screen->root, 10, height / 2), 0xff0000u);
    EXPECT_EQ(x.pixel(x.screen->root, width - 10, height / 2), 0x0000ffu);
    EXPECT_FALSE(x.pixel(*first, 10, 10)) << "the replaced pixmap is freed";

    EXPECT_THROW(root.setDesktopImage(QUrl::fromLocalFile(dir.filePath("missing.png")), screenNamed(QStringLiteral("LEFT-1"))), tovrani::Error);
    EXPECT_EQ(x.pixmap("_XROOTPMAP_ID"), second) << "a picture that cannot be read changes nothing";
}

namespace {

// Puts `tools` (name, shell script body) first on PATH for the lifetime of the object.
struct FakeTools {
    QTemporaryDir folder;
    QByteArray previousPath = qgetenv("PATH");

    explicit FakeTools(const std::vector<std::pair<QString, QByteArray>>& tools)
    {
        for (const auto& [name, body] : tools) {
            QFile script(folder.filePath(name));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n" + body + "\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + previousPath);
    }
    ~FakeTools() { qputenv("PATH", previousPath); }
};

qint64 peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss);
}

} // namespace

TEST(SystemCommandRunner, KeepsABoundedOutputAndEndsATheToolThatPrintsWithoutEnd)
{
    const struct {
        const char* name;
        QByteArray body;
        bool succeeded;
        QByteArray output;
        QString error;
    } cases[] = {
        {"a plain answer", "echo \"'close,minimize:'\"; echo 'a note' >&2", true, "'close,minimize:'\n", QStringLiteral("a note")},
        {"a failure", "echo 'No such schema' >&2; exit 1", false, {}, QStringLiteral("No such schema")},
        {"endless output", "exec yes 'a line of output'", false, {}, QStringLiteral("gsettings printed more than 262144 bytes")},
        {"endless errors", "yes 'an error' >&2", false, {}, QStringLiteral("gsettings did not finish within 5 s")},
        {"output just within the bound", "head -c 262144 /dev/zero | tr '\\0' 'x'", true, QByteArray(262144, 'x'), QString()},
        {"a child left holding the output", "sleep 30 & echo done", true, "done\n", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTools tools({{QStringLiteral("gsettings"), c.body}});
        const qint64 peakBefore = peakKilobytes();
        const DesktopCommandResult result = DesktopCommandRunner::system().run(QStringLiteral("gsettings"), {QStringLiteral("get")});
        EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024) << "the output was kept whole";
        EXPECT_EQ(result.succeeded, c.succeeded) << result.errorText.toStdString();
        if (c.succeeded) {
            EXPECT_EQ(result.output, c.output);
        }
        if (!c.error.isEmpty()) {
            EXPECT_EQ(result.errorText, c.error);
        }
        EXPECT_LE(result.errorText.size(), DesktopCommandRunner::maxErrorBytes + 64);
    }
}

TEST(XfceDesktopPicture, AChannelWithThousandsOfWorkspacesIsSetOnlyOnTheFirstThirtyTwo)
{
    FakeRunner runner;
    QByteArray listing;
    for (int i = 19999; i >= 0; --i)
        listing += "/backdrop/screen0/monitorDP-1/workspace" + QByteArray::number(i) + "/last-image\n";
    runner.answer = [&listing](const Call& call) {
        return call.arguments.contains(QStringLiteral("-l")) ? DesktopCommandResult{true, listing, {}} : DesktopCommandResult{true, {}, {}};
    };
    XfceDesktopPicture(runner).setDesktopImage(QUrl::fromLocalFile(QStringLiteral("/p.png")), screenNamed(QStringLiteral("DP-1")));
    ASSERT_EQ(runner.calls.size(), 33u);
    EXPECT_EQ(runner.calls[1].arguments[3], QStringLiteral("/backdrop/screen0/monitorDP-1/workspace0/last-image"));
    EXPECT_EQ(runner.calls[32].arguments[3], QStringLiteral("/backdrop/screen0/monitorDP-1/workspace31/last-image"));
}
