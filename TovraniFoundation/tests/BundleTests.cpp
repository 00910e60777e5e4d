/*
 * Checks how a program describes itself and how the file helpers treat real files. The bundle
 * tests cover version texts, JSON, equality and the entries read from a bundle. The file tests
 * work inside a temporary folder that each test gets anew, and a derived fixture also redirects
 * the user's data folder there through the environment. Tests that swap the main bundle depend on
 * that fixture to put it back, since the bundle is shared by the whole process.
 */
#include "TovraniFoundation/BuildConfiguration.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/BundleValues.h"
#include "TovraniFoundation/FileURL.h"

#include "Testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tovrani;
using nlohmann::ordered_json;

TEST(BundleInfo, DescriptionsWriteADashForAbsentFields)
{
    const BundleInfo noVersion(QStringLiteral("com.tovrani.Lumaveil"), std::nullopt, QStringLiteral("7"));
    EXPECT_EQ(noVersion.debugDescription(), QStringLiteral("Bundle ID com.tovrani.Lumaveil, Version -, Build 7"));
    // The dash keeps the place of a missing part, so "- (7)" cannot be mistaken for a version 7.
    EXPECT_EQ(noVersion.fullVersion(), QStringLiteral("- (7)"));
    EXPECT_EQ(BundleInfo().debugDescription(), QStringLiteral("Bundle ID -, Version -, Build -"));
    EXPECT_EQ(BundleInfo(std::nullopt, QStringLiteral("1.2"), std::nullopt).versionString(), QStringLiteral("1.2 (-)"));
    EXPECT_EQ(suffix(BuildConfiguration::_debug), QStringLiteral("-debug"));
    EXPECT_EQ(suffix(BuildConfiguration::_release), QString());
}

TEST(BundleInfo, CodesPresentFieldsInOrderAndDecodesLeniently)
{
    const BundleInfo full(QStringLiteral("id"), QStringLiteral("1.0"), QStringLiteral("42"));
    // ordered_json keeps keys in the order they were added, so this pins the order id, version,
    // build; plain nlohmann::json would sort them by name.
    EXPECT_EQ(ordered_json(full).dump(), R"({"id":"id","version":"1.0","build":"42"})");
    // Absent fields are left out, not written as null, although null is accepted when reading.
    EXPECT_EQ(ordered_json(BundleInfo(std::nullopt, std::nullopt, QStringLiteral("3"))).dump(), R"({"build":"3"})");
    EXPECT_EQ(ordered_json(BundleInfo()).dump(), "{}");
    EXPECT_EQ(ordered_json::parse("{}").get<BundleInfo>(), BundleInfo());

    // Any key order, extra keys ignored, null reads as absent.
    const auto decoded = ordered_json::parse(R"({"build":"42","extra":1,"version":null,"id":"id"})").get<BundleInfo>();
    EXPECT_EQ(decoded, BundleInfo(QStringLiteral("id"), std::nullopt, QStringLiteral("42")));
    EXPECT_EQ(ordered_json(full).get<BundleInfo>(), full);

    // Leniency ends at wrong types: a number for a text field, or an array in place of the object,
    // throws.
    EXPECT_THROW(ordered_json::parse(R"({"id":7})").get<BundleInfo>(), nlohmann::json::type_error);
    EXPECT_THROW(ordered_json::parse(R"(["id"])").get<BundleInfo>(), nlohmann::json::type_error);
}

// An optional that holds an empty string is a value, and must not compare equal to one that holds
// nothing.
TEST(BundleInfo, EqualityAndHashTellAbsentFromEmpty)
{
    const BundleInfo absent(std::nullopt, QStringLiteral("1"), std::nullopt);
    const BundleInfo empty(QString(), QStringLiteral("1"), std::nullopt);
    EXPECT_NE(absent, empty);
    EXPECT_EQ(absent, BundleInfo(std::nullopt, QStringLiteral("1"), std::nullopt));
    EXPECT_EQ(qHash(absent), qHash(BundleInfo(std::nullopt, QStringLiteral("1"), std::nullopt)));
    EXPECT_NE(qHash(absent), qHash(empty));
    // The set uses std::hash rather than the qHash checked above. The repeated absent value is
    // dropped, which leaves two of three.
    std::unordered_set<BundleInfo> set{absent, empty, absent};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Bundle, MainBundleComesFromTheBuildAndReadsOnlyTextEntries)
{
    const Bundle main = Bundle::main();
    EXPECT_EQ(main.identifier(), QStringLiteral("com.tovrani.lumaveil.tests"));
    EXPECT_EQ(main.name(), QStringLiteral("TovraniFoundationTests"));
    // Only presence is checked, because the version and build numbers come from the build.
    EXPECT_TRUE(main.info().version.has_value());
    EXPECT_TRUE(main.info().build.has_value());
    EXPECT_EQ(Bundle::tovraniFoundation().info(), main.info());

    // A number and a list stand where text is expected; both must read as absent instead of being
    // converted.
    const Bundle odd(QStringLiteral("x"), {{QStringLiteral("CFBundleShortVersionString"), 3}, {QStringLiteral("CFBundleName"), QStringList()}});
    EXPECT_EQ(odd.info(), BundleInfo(QStringLiteral("x"), std::nullopt, std::nullopt));
    EXPECT_FALSE(odd.name().has_value());
    // A program declared without a display name (every test program) has none.
    EXPECT_FALSE(main.textEntry(QStringLiteral("CFBundleDisplayName")).has_value());
}

// An empty display name and a null one count alike as not declared, so neither leaves an entry.
TEST(Bundle, TheDisplayNameEntryIsThereOnlyWhenTheProgramDeclaresOne)
{
    const struct {
        const char* displayName;
        std::optional<QString> expected;
    } cases[] = {{"Lumaveil", QStringLiteral("Lumaveil")}, {"", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        const QVariantMap entries = tovrani::bundleInfoEntries({"com.example.app", "1.0", "7", "Example", c.displayName});
        EXPECT_EQ(Bundle(QStringLiteral("com.example.app"), entries).textEntry(QStringLiteral("CFBundleDisplayName")), c.expected)
            << (c.displayName ? c.displayName : "(null)");
        // The plain name must be there in all three cases, whatever the display name is.
        EXPECT_EQ(entries.value(QStringLiteral("CFBundleName")).toString(), QStringLiteral("Example"));
    }
}

namespace {

using tovrani::testing::readFile;
using tovrani::testing::writeFile;

// GoogleTest makes a new fixture object for each test, so no test sees files left by another.
class FileURLTest : public ::testing::Test {
protected:
    QUrl url(const QString& relative) const { return FileURL::fromPath(dir.filePath(relative)); }
    QTemporaryDir dir;
};

} // namespace

// What happens to the source depends on the destination: if something is there the source is moved
// over it, otherwise the source is copied and stays.
TEST_F(FileURLTest, ReplaceFileMovesOverAnExistingItemAndCopiesOtherwise)
{
    writeFile(dir.filePath("a"), "A");
    // Source and destination are the same item. Clearing the destination first would destroy the
    // only copy.
    FileURL::replaceFile(url("a"), url("a"));
    EXPECT_EQ(readFile(dir.filePath("a")), "A");

    FileURL::replaceFile(url("copy"), url("a"));
    EXPECT_EQ(readFile(dir.filePath("copy")), "A");
    EXPECT_TRUE(FileURL::fileExists(url("a")));

    writeFile(dir.filePath("b"), "B");
    // The copy from the step above is now in the way, so this time b is moved and no longer
    // exists.
    FileURL::replaceFile(url("copy"), url("b"));
    EXPECT_EQ(readFile(dir.filePath("copy")), "B");
    EXPECT_FALSE(FileURL::fileExists(url("b")));

    // A folder with contents in the way is replaced as a whole.
    writeFile(dir.filePath("old/x"), "x");
    writeFile(dir.filePath("new/y"), "y");
    // Folders are not merged: afterwards old holds y and no longer x.
    FileURL::replaceFile(url("old"), url("new"));
    EXPECT_EQ(readFile(dir.filePath("old/y")), "y");
    EXPECT_FALSE(FileURL::fileExists(url("old/x")));
    // Lists hidden items too, so a temporary or backup item left by a replacement would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"a", "copy", "old"}));

    // A missing source fails and leaves the destination alone.
    EXPECT_THROW(FileURL::replaceFile(url("copy"), url("missing")), FileError);
    // Still "B" from the earlier move, so nothing may be removed before the source is known to
    // exist.
    EXPECT_EQ(readFile(dir.filePath("copy")), "B");
}

TEST_F(FileURLTest, RemovalEmptiesFoldersAndIgnoresMissingItems)
{
    QDir().mkpath(dir.filePath("empty"));
    // Empties the folder but keeps the folder itself. A missing folder is an error here, unlike
    // for removeFile below.
    FileURL::removeAllFiles(url("empty"));
    EXPECT_TRUE(FileURL::fileExists(url("empty")));
    EXPECT_THROW(FileURL::removeAllFiles(url("missing")), FileError);

    writeFile(dir.filePath("full/one"), "1");
    writeFile(dir.filePath("full/sub/two"), "2");
    FileURL::removeAllFiles(url("full"));
    EXPECT_TRUE(QDir(dir.filePath("full")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Removing what is not there is no error.
    FileURL::removeFile(url("missing"));
    FileURL::removeFile(url("full"));
    EXPECT_FALSE(FileURL::fileExists(url("full")));

    // The parent folder "made" does not exist yet and has to be created along the way.
    FileURL::makeDirectory(url("made/deep"));
    EXPECT_TRUE(QFileInfo(dir.filePath("made/deep")).isDir());
}

TEST_F(FileURLTest, NamesSchemesTemporaryLocationsAndMediaTypes)
{
    const QUrl first = FileURL::uniqueTempURL(QStringLiteral("Previews"));
    const QUrl second = FileURL::uniqueTempURL(QStringLiteral("Previews"));
    EXPECT_NE(first, second);
    // Both names lie in the same folder and differ only in the last component.
    EXPECT_EQ(first.adjusted(QUrl::RemoveFilename), second.adjusted(QUrl::RemoveFilename));
    EXPECT_EQ(first.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash), FileURL::tempURL(QStringLiteral("Previews")));
    // Equal to its own upper-case form, so the generated name has no lower-case letters.
    EXPECT_EQ(first.fileName(), first.fileName().toUpper());
    // The call only picks a name; creating the file is left to the caller.
    EXPECT_FALSE(FileURL::fileExists(first));

    // Only the last extension goes, so archive.tar.gz keeps "archive.tar". A leading dot starts a
    // name and not an extension, and a trailing slash is ignored.
    const std::pair<const char*, const char*> names[] = {
        {"/a/clip.mov", "clip"},
        {"/a/archive.tar.gz", "archive.tar"},
        {"/a/README", "README"},
        {"/a/.hidden", ".hidden"},
        {"/a/folder/", "folder"},
    };
    for (const auto& [path, expected] : names)
        EXPECT_EQ(FileURL::filenameWithoutExtension(FileURL::fromPath(path)), QString::fromUtf8(expected)) << path;

    // The scheme must match as a whole: sftp is refused although ftp is accepted, and a bare path
    // has no scheme.
    const std::pair<const char*, bool> schemes[] = {
        {"http://x", true},
        {"https://x", true},
        {"ftp://x", true},
        {"file:///x", false},
        {"sftp://x", false},
        {"/x", false},
    };
    for (const auto& [text, expected] : schemes)
        EXPECT_EQ(FileURL::isWebScheme(QUrl(QString::fromUtf8(text))), expected) << text;

    // A real picture is drawn and saved, so the positive case does not rest on a file name alone.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("picture.png")));
    writeFile(dir.filePath("notes.txt"), "text");
    writeFile(dir.filePath("disguised.mov"), "not a movie at all");
    EXPECT_TRUE(FileURL::isMediaFile(url("picture.png")));
    EXPECT_FALSE(FileURL::isMediaFile(url("notes.txt")));
    // A media extension is not enough when the file does not exist.
    EXPECT_FALSE(FileURL::isMediaFile(url("missing.png")));
    EXPECT_FALSE(FileURL::isMediaFile(FileURL::fromPath(dir.path())));
}

namespace {

// Points the user's data folder at a temporary folder.
class AppSupportTest : public FileURLTest {
protected:
    // The data folder named here does not exist yet, so the code under test has to create it as
    // well.
    void SetUp() override
    {
        previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", previous);
        // The bundle is process-wide, and a test here replaces it; absent means the program's own
        // bundle again.
        Bundle::setMainForTesting(std::nullopt);
    }
    QByteArray previous;
};

} // namespace

TEST_F(AppSupportTest, ProgramFolderIsMadeOnceUnderTheDataFolder)
{
    // The last component is the main bundle's name, not its identifier.
    const QString expected = dir.filePath("data/TovraniFoundationTests");
    const QUrl folder = FileURL::makeUserAppSupportDirectory();
    EXPECT_EQ(folder.toLocalFile(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // A marker file: if a second call made the folder anew, it would be gone.
    writeFile(expected + "/kept", "k");
    EXPECT_EQ(FileURL::makeUserAppSupportDirectory(), folder);
    // The cache folder is the same folder, and the name passed in has no effect.
    EXPECT_EQ(FileURL::makeUserCacheDirectory(QStringLiteral("ignored")), folder);
    EXPECT_EQ(readFile(expected + "/kept"), "k");

    // Only works out a path below the program folder; the next check shows that "Store" is not
    // created until the make variant is called.
    EXPECT_EQ(FileURL::userAppSupportDirectory(QStringLiteral("Store/objects.sqlite")).toLocalFile(), expected + "/Store/objects.sqlite");
    EXPECT_FALSE(FileURL::fileExists(FileURL::userAppSupportDirectory(QStringLiteral("Store"))));
    EXPECT_TRUE(QFileInfo(FileURL::makeUserAppSupportDirectory(QStringLiteral("Store")).toLocalFile()).isDir());
}

TEST_F(AppSupportTest, MissingBundleNameAndUncreatableFoldersGiveTheirErrors)
{
    // Has an identifier but no CFBundleName entry, and the folder is named after that entry.
    Bundle::setMainForTesting(Bundle(QStringLiteral("com.example"), {}));
    try {
        FileURL::makeUserCacheDirectory();
        // Reached only if nothing was thrown, which must not pass as success.
        FAIL() << "expected missingDir";
    } catch (const FileURL::AppSupportError& error) {
        EXPECT_EQ(error.kind(), FileURL::AppSupportError::Kind::missingDir);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Directory not found: Missing Bundle identifier or support directory"));
    }
    try {
        FileURL::makeUserAppSupportDirectory();
        FAIL() << "expected unableToCreateAppSupportDir";
    } catch (const FileURL::AppSupportError& error) {
        // The same cause as above, but this function wraps it: its own kind comes first and the
        // inner text follows in the description.
        EXPECT_EQ(error.kind(), FileURL::AppSupportError::Kind::unableToCreateAppSupportDir);
        EXPECT_EQ(error.localizedDescription(),
            QStringLiteral("Unable to create Application Support directory: Directory not found: Missing Bundle identifier or support directory"));
    }
    EXPECT_THROW(FileURL::userAppSupportDirectory(), FileURL::AppSupportError);

    // The data folder's place is taken by a file: creation fails with the system's reason.
    Bundle::setMainForTesting(std::nullopt);
    // A plain file where a folder is needed, so no folder can be made below it.
    writeFile(dir.filePath("blocked"), "in the way");
    qputenv("XDG_DATA_HOME", dir.filePath("blocked").toUtf8());
    try {
        FileURL::makeUserAppSupportDirectory();
        FAIL() << "expected unableToCreateAppSupportDir";
    } catch (const FileURL::AppSupportError& error) {
        EXPECT_EQ(error.kind(), FileURL::AppSupportError::Kind::unableToCreateAppSupportDir);
        // Only the beginning is compared, because the rest of the text depends on the path and the
        // system's reason.
        EXPECT_TRUE(
            error.localizedDescription().startsWith(QStringLiteral("Unable to create Application Support directory: Could not use the folder")))
            << error.localizedDescription().toStdString();
    }
    // The path-only function passes the FileError on as it is, without the wrapping that the make
    // variant adds.
    EXPECT_THROW(FileURL::userAppSupportDirectory(), FileError);
}
