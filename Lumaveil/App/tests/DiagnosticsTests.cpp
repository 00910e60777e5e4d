/*
 * Runs the collector over a made-up system tree in a temporary folder and checks the report, its
 * copied files and its zip. Free functions build the index and manifest contents; the fixture
 * fixes user, time and process list, and writeFixtureStore() lays the files out under systemRoot.
 * Tests that want a damaged or absent store skip that call and write only what they need. The full
 * report is passed through normalized() and compared with a golden file, so a change in the
 * report's shape shows up there first.
 */
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include "Platform/Defaults/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

using namespace lumaveil;
using Collector = WallpaperDiagnosticsCollector;
using JSON = Collector::JSON;

namespace {

const QString product = Collector::productCategoryIdentifier;
const QString aerials = Collector::aerialProvider;

// A failed ASSERT leaves this function, not the test that called it. The parent folders are
// created first, and the mode is set explicitly so that it does not depend on the umask of whoever
// runs the tests.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

QVariantMap aerialChoice(const QString& assetID)
{
    // The configuration is a binary property list stored as data inside the outer one, so a reader
    // has to decode twice to reach the assetID.
    return {{"Provider", aerials}, {"Configuration", platform::PropertyList::toBinary(QVariantMap{{"assetID", assetID}})}};
}

// Desktop is present even with no choices, while Idle is left out when empty, so both an empty
// list and a missing section occur in the index.
QVariantMap configuration(const QVariantList& desktopChoices, const QVariantList& idleChoices = {})
{
    QVariantMap config{{"Type", "individual"}};
    config["Desktop"] = QVariantMap{{"Content", QVariantMap{{"Choices", desktopChoices}}}};
    if (!idleChoices.isEmpty())
        config["Idle"] = QVariantMap{{"Content", QVariantMap{{"Choices", idleChoices}}}};
    return config;
}

QByteArray indexPlist()
{
    // LV-1 is chosen twice in the same list, beside a choice from another provider that has no
    // configuration at all.
    const QVariantList desktopA{aerialChoice("LV-1"), aerialChoice("LV-1"), QVariantMap{{"Provider", "com.apple.wallpaper.choice.image"}}};
    QVariantMap index;
    // The configuration here is data that cannot be decoded as a property list.
    index["SystemDefault"] = configuration({QVariantMap{{"Provider", aerials}, {"Configuration", QByteArray("not a plist")}}});
    // B is written before A, but a QVariantMap is ordered by key, so the stored order is A, B.
    // GONE names an asset that manifestJSON does not list, and LV-2 appears just as an idle
    // choice.
    index["Spaces"] = QVariantMap{
        {"B", QVariantMap{{"Default", configuration({aerialChoice("SYS-9")})},
                  {"Displays", QVariantMap{{"2", configuration({aerialChoice("GONE")})}, {"1", configuration({})}}}}},
        {"A", QVariantMap{{"Default", configuration(desktopA)}, {"Displays", QVariantMap{{"1", configuration({}, {aerialChoice("LV-2")})}}}}},
    };
    // A text where a configuration map belongs: the collector has to get past it.
    index["Displays"] = QVariantMap{{"D1", "not a configuration"}};
    return platform::PropertyList::toBinary(index);
}

QByteArray manifestJSON(const QString& missingVideo, const QString& presentVideo)
{
    // LV-1 points to a video that does not exist and LV-2 to one that does. SYS-9 is listed twice,
    // the second time without a video address, and the category "other" has no representative
    // asset.
    JSON manifest{
        {"assets",
            JSON::array({
                {{"id", "LV-1"}, {"categories", {product.toStdString()}}, {"localizedNameKey", "Aurora"}, {"shotID", "S1"},
                    {"url-4K-SDR-240FPS", QUrl::fromLocalFile(missingVideo).toString().toStdString()}, {"previewImage", "https://example.com/p.jpg"}},
                {{"id", "LV-2"}, {"categories", {product.toStdString()}}, {"localizedNameKey", "Dunes"},
                    {"url-4K-SDR-240FPS", QUrl::fromLocalFile(presentVideo).toString().toStdString()}},
                {{"id", "SYS-9"}, {"categories", {"other"}}, {"url-4K-SDR-240FPS", "https://cdn.example.com/v.mov"}},
                {{"id", "SYS-9"}, {"categories", {"other"}}},
            })},
        {"categories", JSON::array({{{"id", product.toStdString()}, {"representativeAssetID", "LV-2"}}, {{"id", "other"}}})},
    };
    return QByteArray::fromStdString(manifest.dump());
}

// Replaces what differs between runs: the fixture's folder, times and account names.
JSON normalized(JSON value, const std::string& root)
{
    if (value.is_object()) {
        // The manifest names fixture paths, so its size differs between runs.
        if (value.contains("path") && value["path"].is_string() && value["path"].get<std::string>().ends_with("entries.json")
            && value.contains("sizeBytes"))
            value["sizeBytes"] = "<masked>";
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Masked whatever the value is, so a change of type in these members goes unnoticed;
            // their presence is still compared.
            if (it.key() == "modifiedAt" || it.key() == "owner" || it.key() == "group" || it.key() == "createdAt")
                it.value() = "<masked>";
            else
                it.value() = normalized(it.value(), root);
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            element = normalized(element, root);
    } else if (value.is_string()) {
        std::string text = value.get<std::string>();
        // Searches from the start after each replacement. This ends because the replacement does
        // not contain the folder's path, and it needs a root that is not empty, since an empty one
        // would match forever.
        for (size_t at; (at = text.find(root)) != std::string::npos;)
            text.replace(at, root.size(), "<root>");
        value = text;
    }
    return value;
}

struct DiagnosticsFixture : ::testing::Test {
    // Must stay the first member: systemRoot and report are initialised from its path. Each test
    // gets its own folder, removed with the fixture.
    QTemporaryDir dir;
    QString systemRoot = dir.path() + "/system";
    QString report = dir.path() + "/out/wallpaper-diagnostics";
    Collector::Inputs inputs;
    QString homeWallpaper;
    QString storeIndex;

    void SetUp() override
    {
        // Paths are resolved below the fixture's system folder, so the real home directory is not
        // read.
        inputs.systemRoot = platform::SystemRoot(systemRoot, "/home/ana");
        inputs.userName = "ana";
        inputs.homeDirectory = "/home/ana";
        inputs.nsHomeDirectory = "/home/ana";
        inputs.app = tovrani::BundleInfo(QString("com.tovrani.Lumaveil"), QString("1.0.0"), QString("42"));
        // A fixed time and fixed versions keep the report the same from run to run.
        inputs.now = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        inputs.settings = Collector::settingsInfo(PlayerConfiguration(), false, true, false);
        // One process belongs to the product; the other has no bundle identifier, start time or
        // version, which covers the absent values.
        inputs.processes = {{7, "LumaveilWallpaper", "com.tovrani.Lumaveil.Wallpaper", "/opt/l/libexec/lumaveil/LumaveilWallpaper",
                                "/opt/l/libexec/lumaveil/LumaveilWallpaper", QDateTime(QDate(2026, 1, 2), QTime(1, 0), Qt::UTC), "1.0.0", "42"},
            {8, "bash", "", "/usr/bin/bash", "/usr/bin/bash", std::nullopt, "", ""}};
        homeWallpaper = inputs.systemRoot.resolve("/home/ana/Library/Application Support/com.apple.wallpaper");
        // The first root is the home directory's, so tests that write to storeIndex look at
        // wallpaperRoots[0] in the report.
        storeIndex = Collector::wallpaperRoots(inputs).first().indexPath;
        ASSERT_TRUE(QDir().mkpath(report));
    }

    void writeFixtureStore()
    {
        const QString present = dir.path() + "/media/dunes.mov";
        write(present, "video");
        const QString manifestFolder = homeWallpaper + "/aerials/manifest";
        write(manifestFolder + "/entries.json", manifestJSON(dir.path() + "/media/deleted.mov", present));
        write(manifestFolder + "/manifest.source", "https://cdn.example.com/a/resources-2026.tar\n");
        write(manifestFolder + "/.lumaveil-service-refresh-required", QByteArray(4097, 'x'));
        write(storeIndex, indexPlist());
        write(systemRoot + "/System/Library/CoreServices/SystemVersion.plist",
            platform::PropertyList::toBinary(QVariantMap{{"ProductVersion", "26.1"}, {"ProductBuildVersion", "25B78"}}));
        write(inputs.systemRoot.resolve("/home/ana/Library/Preferences/com.apple.wallpaper.aerial.plist"),
            platform::PropertyList::toBinary(QVariantMap{{"remoteResourceURL", "https://cdn.example.com/x/resources-99.tar"}}));
        // The literal is split because a hex escape takes as many hex digits as follow: written
        // together, the E would be read as part of \x7f.
        QByteArray executable("\x7f"
                              "ELF");
        // The same address three times, each after a zero byte that separates it from its
        // neighbour, followed by a different one: repeated and distinct finds are both present.
        for (int i = 0; i < 3; ++i)
            executable += QByteArray(1, '\0') + "https://a.example.com/b/resources-one.tar";
        executable += QByteArray(1, '\0') + "https://a.example.com/resources-alpha.tar";
        write(systemRoot + "/System/Library/ExtensionKit/Extensions/WallpaperAerialsExtension.appex/Contents/MacOS/WallpaperAerialsExtension",
            executable);
    }
};

} // namespace

TEST_F(DiagnosticsFixture, ReportMatchesTheGoldenFile)
{
    writeFixtureStore();
    inputs.lastNativeRecoveryFailure = QByteArray(R"({"schemaVersion": 1, "step": "install"})");
    const JSON root = Collector::collectReport(report, inputs);
    const JSON actual = normalized(root, dir.path().toStdString());

    const QString goldenPath = QStringLiteral(LUMAVEIL_SOURCE_DIR) + "/Lumaveil/App/tests/data/wallpaper-diagnostics.golden.json";
    // With the variable set, the golden file is rewritten from this run before it is read, so that
    // run compares the report with itself. Look through the changed file before keeping it.
    if (qEnvironmentVariableIsSet("LUMAVEIL_UPDATE_GOLDEN"))
        Collector::writeJSON(actual, goldenPath);
    QFile golden(goldenPath);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const JSON expected = JSON::parse(golden.readAll().toStdString());
    // On failure the message is a JSON patch leading from the expected report to the actual one.
    EXPECT_EQ(actual, expected) << JSON::diff(expected, actual).dump(2);

    // Both roots have their folders; only the home root has copies.
    for (const char* label : {"home-directory", "users-username"}) {
        EXPECT_TRUE(QFileInfo(report + "/raw/" + label).isDir());
        EXPECT_TRUE(QFileInfo::exists(report + "/parsed/" + QString(label) + "/registration.json"));
    }
    EXPECT_TRUE(QFileInfo::exists(report + "/raw/home-directory/entries.json"));
    EXPECT_FALSE(QFileInfo::exists(report + "/raw/users-username/entries.json"));
    QFile xml(report + "/parsed/home-directory/Index.xml.plist");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray xmlText = xml.readAll();
    EXPECT_TRUE(xmlText.startsWith("<?xml version=\"1.0\""));
    // Compares the decoded values, because the stored index is binary and the parsed copy is XML.
    EXPECT_EQ(platform::PropertyList::parse(xmlText), platform::PropertyList::parse(indexPlist()));
}

TEST_F(DiagnosticsFixture, TheZipHoldsOneTopEntry)
{
    writeFixtureStore();
    // The JSON is written into the report folder before packing, otherwise the archive would not
    // contain it.
    Collector::writeJSON(Collector::collectReport(report, inputs), report + "/wallpaper-diagnostics.json");
    const QString zip = dir.path() + "/out/wallpaper-diagnostics.zip";
    Collector::zipDirectory(report, zip);

    struct archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    ASSERT_EQ(archive_read_open_filename(reader, QFile::encodeName(zip).constData(), 65536), ARCHIVE_OK);
    QStringList names;
    struct archive_entry* entry = nullptr;
    QByteArray json;
    // An entry's data must be read before the next header is requested, which skips whatever is
    // left of it.
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        names << name;
        if (name == "wallpaper-diagnostics/wallpaper-diagnostics.json") {
            char buffer[8192];
            // A result of 0 ends the entry and a negative one is an error; both stop the loop, and
            // a shortened text then fails to parse below.
            for (la_ssize_t n; (n = archive_read_data(reader, buffer, sizeof buffer)) > 0;)
                json.append(buffer, qsizetype(n));
        }
    }
    archive_read_free(reader);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "wallpaper-diagnostics/");
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith("wallpaper-diagnostics/")) << name.toStdString();
    EXPECT_TRUE(names.contains("wallpaper-diagnostics/raw/home-directory/Index.plist"));
    EXPECT_EQ(JSON::parse(json.toStdString())["schemaVersion"], 2);
    // The partial name beside the target must be gone once packing has succeeded.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out/.wallpaper-diagnostics.zip.partial"));
}

TEST_F(DiagnosticsFixture, ZipFailureNamesThePackerDomain)
{
    try {
        // The target folder does not exist, so the archive cannot be created. FAIL is reached just
        // when nothing is thrown, and an exception of another type would pass the handler and fail
        // the test.
        Collector::zipDirectory(report, dir.path() + "/no/such/folder/x.zip");
        FAIL() << "expected a failure";
    } catch (const WallpaperDiagnosticsError& error) {
        EXPECT_EQ(error.domain(), "WallpaperDiagnosticsCollector");
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST_F(DiagnosticsFixture, DamagedIndexStillYieldsAReport)
{
    // Begins with the binary property list signature but has no valid content behind it, so
    // decoding fails while the raw copy still succeeds.
    write(storeIndex, "bplist00 damaged");
    const JSON root = Collector::collectReport(report, inputs);
    const JSON& home = root["wallpaperRoots"][0];
    EXPECT_EQ(home["index"]["decodeStatus"], "failed");
    EXPECT_EQ(home["consistency"]["status"], "failed");
    EXPECT_TRUE(home["copyErrors"].contains("Index.xml.plist"));
    EXPECT_TRUE(QFileInfo::exists(report + "/raw/home-directory/Index.plist"));
    EXPECT_FALSE(QFileInfo::exists(report + "/parsed/home-directory/Index.xml.plist"));
}

TEST_F(DiagnosticsFixture, LinksAndOversizedFilesAreNotCopied)
{
    const QString elsewhere = dir.path() + "/secret.json";
    write(elsewhere, "{}");
    QDir().mkpath(homeWallpaper + "/aerials/manifest");
    ASSERT_TRUE(QFile::link(elsewhere, homeWallpaper + "/aerials/manifest/entries.json"));
    // One byte over the limit, the smallest size that must be refused.
    write(storeIndex, QByteArray(Collector::maximumRawCopySize + 1, 'x'));
    const JSON root = Collector::collectReport(report, inputs);
    const JSON& home = root["wallpaperRoots"][0];
    EXPECT_TRUE(home["copyErrors"].contains("entries.json"));
    EXPECT_TRUE(home["copyErrors"].contains("Index.plist"));
    EXPECT_FALSE(QFileInfo::exists(report + "/raw/home-directory/entries.json"));
    EXPECT_FALSE(QFileInfo::exists(report + "/raw/home-directory/Index.plist"));
    // The summaries still read through the link, as any reader of the path would.
    EXPECT_EQ(home["manifest"]["decodeStatus"], "success");
}

TEST_F(DiagnosticsFixture, RootsFileFactsAndMissingStore)
{
    // Cleaned up, this is the same folder as the user's own under /Users, so the two roots
    // collapse into one. The next assignment restores the value that gives two.
    inputs.homeDirectory = "/Users/ana/./";
    ASSERT_EQ(Collector::wallpaperRoots(inputs).size(), 1);
    inputs.homeDirectory = "/home/ana";
    const auto roots = Collector::wallpaperRoots(inputs);
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[1].label, "users-username");
    EXPECT_EQ(roots[1].rootPath, systemRoot + "/Users/ana/Library/Application Support/com.apple.wallpaper");

    const JSON missing = Collector::fileFacts(dir.path() + "/none");
    // Compares the whole object: a missing path has these four members and nothing about size.
    EXPECT_EQ(missing, (JSON{{"path", (dir.path() + "/none").toStdString()}, {"exists", false}, {"isDirectory", false}, {"isReadable", false}}));
    const JSON folder = Collector::fileFacts(dir.path());
    EXPECT_TRUE(folder["isDirectory"]);
    EXPECT_FALSE(folder.contains("sizeBytes"));

    // No store was written. The report is still produced, and the absent files do not count as
    // copy errors; they show up as a failed manifest decode instead.
    const JSON root = Collector::collectReport(report, inputs);
    EXPECT_FALSE(root.contains("lastNativeRecoveryFailure"));
    const JSON& home = root["wallpaperRoots"][0];
    EXPECT_FALSE(home.contains("copyErrors"));
    EXPECT_EQ(home["manifest"]["decodeStatus"], "failed");
    EXPECT_EQ(home["manifest"]["error"], "The file “entries.json” couldn’t be opened because there is no such file.");
    // The fixture has no SystemVersion.plist in this test, and this is the version the report then
    // gives.
    EXPECT_EQ(root["system"]["operatingSystemVersion"], "15.0.0");
    EXPECT_FALSE(root["system"]["isTahoeOrNewer"]);
}

TEST(DiagnosticsPatternsTests, CatalogPaths)
{
    // The result is the path without its host. Surrounding white space is trimmed, as the second
    // case shows, but a space inside the address rejects it. A bare local path is accepted, while
    // another file name or extension is not.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"https://cdn.example.com/a/resources-x.tar", QString("/a/resources-x.tar")},
        {"  https://cdn.example.com/resources-1.2_3.tar\n", QString("/resources-1.2_3.tar")},
        {"https://cdn.example.com/a/other-x.tar", std::nullopt},
        {"https://cdn.example.com/a/resources-x.zip", std::nullopt},
        {"https://cdn.example.com/a b/resources-x.tar", std::nullopt},
        {"/local/resources-x.tar", QString("/local/resources-x.tar")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Collector::resourcePath(QString::fromUtf8(text)), expected) << text;
    // A text of 4097 characters yields nothing.
    EXPECT_EQ(Collector::resourcePath(QString(4097, 'a')), std::nullopt);
    EXPECT_EQ(Collector::urlFacts(""), (JSON{{"raw", ""}, {"isValidURL", false}}));
    EXPECT_EQ(Collector::urlFacts("https://x.example/v.mov"), (JSON{{"raw", "https://x.example/v.mov"}, {"isValidURL", true}, {"isFileURL", false}}));
}

TEST(DiagnosticsPatternsTests, SettingsSection)
{
    // The mirrored queue gets three default items and the individual map two entries under fresh
    // random keys, so the counts 3 and 2 cannot be confused with each other. Both are reported
    // although the mode is mirrored.
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::mirrored;
    configuration.mirrored.items.resize(3);
    configuration.individual[QUuid::createUuid()] = PlayerQueue();
    configuration.individual[QUuid::createUuid()] = PlayerQueue();
    const JSON settings = Collector::settingsInfo(configuration, true, false, true);
    EXPECT_EQ(settings["displayMode"], "mirrored");
    EXPECT_EQ(settings["mirroredQueueCount"], 3);
    EXPECT_EQ(settings["individualQueueCount"], 2);
    EXPECT_EQ(settings["playbackState"], "stopped");
}
