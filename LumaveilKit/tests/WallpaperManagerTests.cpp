/*
 * Checks how the wallpaper manager reads, writes and judges the wallpaper store, a property list
 * with entries for all spaces, single displays and spaces. Fixture trees are built with libplist,
 * written as a file below a temporary root, and compared after the manager has read or rewritten
 * them. The simulated system version decides which entry shape is written and how a snapshot is
 * matched. Further tests cover malformed and oversized stores, the classification of outside
 * changes and the diagnostic texts.
 */
#include "LumaveilKit/Wallpaper/WallpaperError.h"
#include "LumaveilKit/Wallpaper/WallpaperManager.h"

#include "Platform/System/ProcessControl.h"
#include "Platform/System/SystemVersion.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>

using namespace lumaveil;
using namespace lumaveil::wallpaperplist;

namespace {

// Fixture trees are built with libplist directly, independent of the manager's own builders.
plist_t str(const char* text)
{
    return plist_new_string(text);
}

// plist_dict_set_item hands the value over to the dictionary. Nested calls of these helpers thus
// form one tree, and freeing its root frees everything; a node must not be put into two trees.
plist_t dict(std::initializer_list<std::pair<const char*, plist_t>> items)
{
    plist_t d = plist_new_dict();
    for (const auto& [key, value] : items)
        plist_dict_set_item(d, key, value);
    return d;
}

plist_t array(std::initializer_list<plist_t> items)
{
    plist_t a = plist_new_array();
    for (plist_t item : items)
        plist_array_append_item(a, item);
    return a;
}

// Consumes the tree and returns a data node with its binary form. plist_new_data copies the bytes,
// so the buffer can be freed at once.
plist_t binaryData(plist_t tree)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &bytes, &length);
    plist_t data = plist_new_data(bytes, length);
    free(bytes);
    plist_free(tree);
    return data;
}

// A null assetID gives a four-byte configuration that is no property list, for testing an
// unreadable choice.
plist_t choice(const char* provider, const char* assetID)
{
    return dict({{"Provider", str(provider)}, {"Files", plist_new_array()},
        {"Configuration", assetID ? binaryData(dict({{"assetID", str(assetID)}})) : plist_new_data("junk", 4)}});
}

plist_t aerialChoice(const char* assetID)
{
    return choice("com.apple.wallpaper.choice.aerials", assetID);
}

// A single-choice slot. "$null" is an ordinary string in the store that stands where a value is
// absent.
plist_t slot(plist_t choiceDictionary)
{
    return dict({{"Content", dict({{"Choices", array({choiceDictionary})}, {"Shuffle", str("$null")}})}});
}

plist_t individual(const char* desktop, const char* idle)
{
    return dict({{"Desktop", slot(aerialChoice(desktop))}, {"Idle", slot(aerialChoice(idle))}, {"Type", str("individual")}});
}

plist_t linked(const char* assetID)
{
    return dict({{"Linked", slot(aerialChoice(assetID))}, {"Type", str("linked")}});
}

// The configuration of this choice also holds an assetID, "x", so only the provider name tells it
// from an aerial. Code that ignored the provider would report "x" as an aerial.
plist_t pictureDesktop()
{
    return dict({{"Desktop", slot(choice("com.apple.wallpaper.choice.image", "x"))}, {"Type", str("desktop")}});
}

// Frees the tree it is given. The QByteArray has its own copy before the libplist buffer is
// released.
QByteArray toXml(plist_t tree)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    QByteArray data(xml, length);
    free(xml);
    plist_free(tree);
    return data;
}

// A store below a temporary root, with fake processes and a fake clock. The manager is the last
// member because its initializer needs root, processes and clock. The version is written after the
// manager has been built, and a test may change it later for the same manager.
struct StoreFixture {
    explicit StoreFixture(const char* version = "27.0.0") { setVersion(version); }

    void setVersion(const char* version)
    {
        const QString path = platform::SystemVersion::plistPath(root);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(toXml(dict({{"ProductVersion", str(version)}})));
    }

    // Writes the bytes unchecked, so tests can also place content that is not a property list. The
    // folder is created first, since the temporary root starts out empty.
    void writeStore(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(manager.storePath()).path());
        QFile file(manager.storePath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // Takes ownership of the tree, which toXml frees.
    void writeStore(plist_t tree) const { writeStore(toXml(tree)); }

    QByteArray storeBytes() const
    {
        QFile file(manager.storePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Nodes taken from the result belong to it. Tests keep the PlistValue in a variable while they
    // use such nodes, or finish within a single expression.
    PlistValue storeTree() const { return PlistValue::fromData(storeBytes()); }

    QTemporaryDir dir;
    platform::SystemRoot root{dir.path(), QStringLiteral("/home/ana")};
    platform::FakeProcessControl processes;
    tovrani::FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    WallpaperManager manager{std::nullopt, root, processes, clock};
};

QStringList keysOf(plist_t node)
{
    QStringList keys;
    for (const auto& [key, value] : entries(node))
        keys << key;
    // Sorting makes the comparison independent of the order in which the dictionary stores its
    // keys.
    keys.sort();
    return keys;
}

AerialIDSet ids(std::initializer_list<const char*> values)
{
    AerialIDSet set;
    for (const char* value : values)
        set.insert(QString::fromLatin1(value));
    return set;
}

// Compared as std::string so that a failed expectation prints readable text.
std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

TEST(WallpaperStore, PathLiesAtTheSystemRootsOwnPathInAFolderOfTheProductsUnlessOverridden)
{
    StoreFixture fixture;
    EXPECT_EQ(text(fixture.manager.storePath()),
        text(fixture.dir.path() + QStringLiteral("/Library/Application Support/Lumaveil/Wallpaper Store/Index.plist")));
    EXPECT_EQ(text(fixture.manager.storeDirectoryURL().toLocalFile()),
        text(fixture.dir.path() + QStringLiteral("/Library/Application Support/Lumaveil/Wallpaper Store")));
    // An explicit path is used as given, without the root folder in front of it.
    WallpaperManager overridden(QStringLiteral("/custom/Index.plist"), fixture.root);
    EXPECT_EQ(text(overridden.storePath()), "/custom/Index.plist");
}

TEST(WallpaperStore, AnEarlierVersionsIndexIsMovedIntoPlaceUnlessOneIsThere)
{
    // Runs once with only the earlier index and once with both. An index already in place wins,
    // and then the earlier file and its folder stay where they are.
    for (const bool currentExists : {false, true}) {
        SCOPED_TRACE(currentExists ? "an index in place" : "none in place");
        QTemporaryDir dir;
        const platform::SystemRoot root(dir.path(), QStringLiteral("/home/ana"));
        const QString earlier = root.resolve(QString::fromLatin1(WallpaperManager::earlierStoreSystemPath));
        const QString vendorFolder = dir.path() + QStringLiteral("/home/ana/Library/Application Support/com.apple.wallpaper");
        QDir().mkpath(QFileInfo(earlier).path());
        {
            // The inner block closes the file, so its content is on disk before the manager looks
            // for it.
            QFile file(earlier);
            file.open(QIODevice::WriteOnly);
            file.write("earlier");
        }
        const QString current = root.resolve(QString::fromLatin1(WallpaperManager::storeSystemPath));
        if (currentExists) {
            QDir().mkpath(QFileInfo(current).path());
            QFile file(current);
            file.open(QIODevice::WriteOnly);
            file.write("current");
        }
        platform::FakeProcessControl processes;
        tovrani::FakeClock clock;
        // Building the manager is all it takes to move the file; no further call is made before
        // the checks.
        WallpaperManager manager(std::nullopt, root, processes, clock);
        QFile moved(current);
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
        EXPECT_EQ(moved.readAll(), currentExists ? QByteArray("current") : QByteArray("earlier"));
        EXPECT_EQ(QFile::exists(earlier), currentExists);
        EXPECT_EQ(QFileInfo::exists(vendorFolder), currentExists) << "the emptied vendor-named folders go";
    }
}

TEST(WallpaperStore, EntryShapesDecodeToTheirAerials)
{
    // Expected aerials and foreign providers for each shape. An "individual" entry counts only
    // when Desktop and Idle name the same aerial; two different ones or a missing slot give none.
    // One malformed item in Choices voids the whole entry, even beside a valid aerial. Neither the
    // aerials provider nor "default" counts as foreign.
    const struct {
        const char* name;
        plist_t entry;
        AerialIDSet aerials;
        AerialIDSet providers;
    } cases[] = {
        {"individual, same aerial in both slots", individual("A", "A"), ids({"A"}), {}},
        {"individual, different aerials", individual("A", "B"), {}, {}},
        {"individual without Idle", dict({{"Desktop", slot(aerialChoice("A"))}, {"Type", str("individual")}}), {}, {}},
        {"linked", linked("A"), ids({"A"}), {}},
        {"untyped desktop", dict({{"Desktop", slot(aerialChoice("C"))}}), ids({"C"}), {}},
        {"unreadable configuration", dict({{"Linked", slot(aerialChoice(nullptr))}}), {}, {}},
        {"non-dictionary choice", dict({{"Linked", dict({{"Content", dict({{"Choices", array({aerialChoice("A"), str("x")})}})}})}}), {}, {}},
        {"picture provider", pictureDesktop(), {}, ids({"com.apple.wallpaper.choice.image"})},
        {"default provider", dict({{"Desktop", slot(choice("default", "x"))}, {"Type", str("desktop")}}), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WallpaperManager::aerialIDsInEntry(c.entry), c.aerials) << c.name;
        EXPECT_EQ(WallpaperManager::foreignProviders(c.entry), c.providers) << c.name;
        // The table's trees belong to the test; the manager's functions only read them.
        plist_free(c.entry);
    }
}

TEST(WallpaperStore, SnapshotOfAStoreWrittenBySomeoneElse)
{
    StoreFixture fixture;
    // Mixes valid entries with a display that is just a string and a space that is empty, to show
    // how such items are counted.
    fixture.writeStore(dict({
        {"AllSpacesAndDisplays", individual("A", "A")},
        {"SystemDefault", pictureDesktop()},
        {"Displays", dict({{"D1", individual("A", "A")}, {"D2", str("junk")}})},
        {"Spaces", dict({{"S1", dict({{"Default", individual("B", "B")}, {"Displays", dict({{"D1", linked("C")}})}})}, {"S2", dict({})}})},
    }));

    WallpaperConfigurationSnapshot expected;
    expected.dataSize = int(fixture.storeBytes().size());
    // Both displays are counted, though D2 is a string. It appears in the count but not in
    // displayAerialIDs.
    expected.displayCount = 2;
    expected.spaceCount = 2;
    expected.allSpacesAerialIDs = ids({"A"});
    expected.displayAerialIDs = {{QStringLiteral("D1"), ids({"A"})}};
    // Under this version a space reports just its Default, B; the aerial C of its display is
    // listed separately. The empty space S2 keeps an entry with an empty set.
    expected.spaceAerialIDs = {{QStringLiteral("S1"), ids({"B"})}, {QStringLiteral("S2"), {}}};
    expected.spaceDisplayAerialIDs = {{QStringLiteral("S1"), {{QStringLiteral("D1"), ids({"C"})}}}};
    expected.nonLumaveilProviders = ids({"com.apple.wallpaper.choice.image"});
    // The picture's "x" is missing here because it does not belong to the aerials provider.
    expected.referencedAerialIDs = ids({"A", "B", "C"});
    EXPECT_EQ(fixture.manager.configurationSnapshot(), expected);

    // Before 27: a space counts every aerial below it, and nothing is "referenced".
    fixture.setVersion("26.0");
    // The same file read under 26.0: S1 now joins its Default B with C from the display below it.
    // The manager picks up the changed version without being built again.
    expected.spaceAerialIDs[QStringLiteral("S1")] = ids({"B", "C"});
    expected.referencedAerialIDs.clear();
    EXPECT_EQ(fixture.manager.configurationSnapshot(), expected);
}

TEST(WallpaperStore, DisplayWriteProducesTheShapeOfEachSystemVersion)
{
    for (const char* version : {"26.0", "27.0.0"}) {
        SCOPED_TRACE(version);
        // Selects between the two expected shapes: 27 writes separate Desktop and Idle slots, 26 a
        // single Linked slot.
        const bool modern = QByteArray(version) == "27.0.0";
        StoreFixture fixture(version);
        ASSERT_TRUE(
            fixture.manager.writeWallpapersForDisplays({{QStringLiteral("D1"), QStringLiteral("A")}, {QStringLiteral("D2"), QStringLiteral("A")}}));
        EXPECT_TRUE(fixture.storeBytes().startsWith("bplist00"));
        // A temporary file next to the store must not remain after a successful write.
        EXPECT_FALSE(QFileInfo::exists(fixture.manager.storePath() + QStringLiteral(".tmp")));
        PlistValue tree = fixture.storeTree();
        EXPECT_EQ(keysOf(tree.get()), (QStringList{"AllSpacesAndDisplays", "Displays", "Spaces", "SystemDefault"}));
        EXPECT_EQ(keysOf(dictionaryItem(tree.get(), "Displays")), (QStringList{"D1", "D2"}));

        // Borrowed from tree, like the nodes taken from it below, so none of them is freed here.
        plist_t entry = item(dictionaryItem(tree.get(), "Displays"), "D1");
        // The fake clock has not moved since the write, so its present time is exactly the time
        // stamped into the slots.
        const QDateTime written = fixture.clock.currentDateTime();
        if (modern) {
            EXPECT_EQ(keysOf(entry), (QStringList{"Desktop", "Idle", "Type"}));
            EXPECT_EQ(stringValue(item(entry, "Type")), QStringLiteral("individual"));
            for (const char* slotKey : {"Desktop", "Idle"}) {
                plist_t slotNode = item(entry, slotKey);
                EXPECT_EQ(keysOf(slotNode), (QStringList{"Content", "LastSet", "LastUse"}));
                EXPECT_EQ(dateValue(item(slotNode, "LastSet")), written);
                EXPECT_EQ(dateValue(item(slotNode, "LastUse")), written);
                plist_t content = item(slotNode, "Content");
                EXPECT_EQ(keysOf(content), (QStringList{"Choices", "EncodedOptionValues", "Shuffle"}));
                EXPECT_EQ(stringValue(item(content, "EncodedOptionValues")), QStringLiteral("$null"));
            }
            // One aerial everywhere: the all-spaces and default entries show it too.
            EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(tree.get(), "AllSpacesAndDisplays")), ids({"A"}));
            EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(tree.get(), "SystemDefault")), ids({"A"}));
        } else {
            EXPECT_EQ(keysOf(entry), (QStringList{"Linked", "Type"}));
            EXPECT_EQ(stringValue(item(entry, "Type")), QStringLiteral("linked"));
            plist_t content = item(item(entry, "Linked"), "Content");
            EXPECT_EQ(keysOf(content), (QStringList{"Choices", "Shuffle"}));
            EXPECT_EQ(dateValue(item(item(entry, "Linked"), "LastSet")), written);
            // Under 26 even a shared aerial does not reach the general entries: one holds the
            // "$null" string, the other an empty dictionary.
            EXPECT_EQ(stringValue(item(tree.get(), "AllSpacesAndDisplays")), QStringLiteral("$null"));
            EXPECT_EQ(dictionarySize(item(tree.get(), "SystemDefault")), 0u);
        }
        // The choice: the aerials provider, no files, a nested binary list holding only the identifier.
        plist_t contentNode = modern ? item(item(entry, "Desktop"), "Content") : item(item(entry, "Linked"), "Content");
        plist_t choiceNode = plist_array_get_item(item(contentNode, "Choices"), 0);
        EXPECT_EQ(plist_array_get_size(item(contentNode, "Choices")), 1u);
        EXPECT_EQ(stringValue(item(choiceNode, "Provider")), QStringLiteral("com.apple.wallpaper.choice.aerials"));
        EXPECT_EQ(plist_array_get_size(item(choiceNode, "Files")), 0u);
        const QByteArray configuration = dataValue(item(choiceNode, "Configuration")).value_or(QByteArray());
        EXPECT_TRUE(configuration.startsWith("bplist00"));
        // The configuration is a property list stored as data inside the outer one, so it has to
        // be parsed separately.
        PlistValue nested = PlistValue::fromData(configuration);
        EXPECT_EQ(keysOf(nested.get()), QStringList{"assetID"});
        EXPECT_EQ(stringValue(item(nested.get(), "assetID")), QStringLiteral("A"));

        // Closes the loop: what the manager wrote must be recognised by its own check as the
        // wanted state.
        EXPECT_TRUE(
            fixture.manager.isConfiguredForAerials({{QStringLiteral("D1"), QStringLiteral("A")}, {QStringLiteral("D2"), QStringLiteral("A")}}));
    }
}

TEST(WallpaperStore, DisplayWriteKeepsWhatBelongsToOthers)
{
    StoreFixture fixture("26.0");
    // Each space covers one rule: a selected and an unselected display together, only an
    // unselected one, no displays at all, and both selected displays. D3 is never selected, and D2
    // has no display entry yet.
    fixture.writeStore(dict({
        {"AllSpacesAndDisplays", linked("OLD")},
        {"SystemDefault", pictureDesktop()},
        {"CustomKey", str("kept")},
        {"Displays", dict({{"D3", pictureDesktop()}, {"D1", linked("OLD")}})},
        {"Spaces", dict({
                       {"Mixed", dict({{"Default", linked("OLD")}, {"Extra", str("x")},
                                     {"Displays", dict({{"D1", linked("OLD")}, {"D3", pictureDesktop()}})}})},
                       {"Other", dict({{"Default", pictureDesktop()}, {"Displays", dict({{"D3", pictureDesktop()}})}})},
                       {"NoDisplays", dict({{"Default", linked("OLD")}})},
                       {"Both", dict({{"Displays", dict({{"D1", linked("OLD")}, {"D2", linked("OLD")}})}})},
                   })},
    }));
    // Serialised inside the lambda, so the bytes outlive the parsed tree and can be compared after
    // the rewrite.
    const QByteArray otherBefore = [&] {
        PlistValue before = fixture.storeTree();
        return toBinary(item(dictionaryItem(before.get(), "Spaces"), "Other"));
    }();

    // D2 is listed first on purpose; the result must not depend on the order of the selection.
    ASSERT_TRUE(
        fixture.manager.writeWallpapersForDisplays({{QStringLiteral("D2"), QStringLiteral("B")}, {QStringLiteral("D1"), QStringLiteral("A")}}));
    PlistValue tree = fixture.storeTree();
    EXPECT_EQ(stringValue(item(tree.get(), "CustomKey")), QStringLiteral("kept"));
    EXPECT_EQ(WallpaperManager::foreignProviders(item(tree.get(), "SystemDefault")), ids({"com.apple.wallpaper.choice.image"}));
    plist_t displays = dictionaryItem(tree.get(), "Displays");
    // D2 was added, D1 replaced and D3 left with its picture.
    EXPECT_EQ(keysOf(displays), (QStringList{"D1", "D2", "D3"}));
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(displays, "D1")), ids({"A"}));
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(displays, "D2")), ids({"B"}));
    EXPECT_EQ(WallpaperManager::foreignProviders(item(displays, "D3")), ids({"com.apple.wallpaper.choice.image"}));

    plist_t spaces = dictionaryItem(tree.get(), "Spaces");
    // A space of an unselected display stays exactly as it was; one without displays goes.
    EXPECT_EQ(keysOf(spaces), (QStringList{"Both", "Mixed", "Other"}));
    // Compares the serialised form, so any added, dropped or altered key inside the space would
    // show.
    EXPECT_EQ(toBinary(item(spaces, "Other")), otherBefore);
    // D1 is the only selected display in this space, so the Default goes from OLD to A. The
    // unknown key and the picture of D3 stay.
    plist_t mixed = item(spaces, "Mixed");
    EXPECT_EQ(stringValue(item(mixed, "Extra")), QStringLiteral("x"));
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(mixed, "Default")), ids({"A"}));
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(item(mixed, "Displays"), "D1")), ids({"A"}));
    EXPECT_EQ(WallpaperManager::foreignProviders(item(item(mixed, "Displays"), "D3")), ids({"com.apple.wallpaper.choice.image"}));
    // Displays are processed in identifier order, so the last selected display gives the Default.
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(item(spaces, "Both"), "Default")), ids({"B"}));

    // The kept space of another display does not make the selection look unapplied.
    EXPECT_TRUE(fixture.manager.isConfiguredForAerials({{QStringLiteral("D1"), QStringLiteral("A")}}));
}

TEST(WallpaperStore, NonPropertyListStoreIsLeftUntouchedWithTheParserError)
{
    StoreFixture fixture;
    fixture.writeStore(QByteArray("this is not a property list"));
    try {
        fixture.manager.writeWallpapersForDisplays({{QStringLiteral("D1"), QStringLiteral("A")}});
        // ADD_FAILURE does not leave the test, so the checks on the file below still run if no
        // exception comes.
        ADD_FAILURE() << "the write succeeded";
    } catch (const PropertyListError& error) {
        EXPECT_EQ(text(error.localizedDescription()), "The data couldn't be read because it isn't in the correct format.");
    }
    // An unparsable store must be neither replaced nor accompanied by a half-finished temporary
    // file.
    EXPECT_EQ(fixture.storeBytes(), QByteArray("this is not a property list"));
    EXPECT_FALSE(QFileInfo::exists(fixture.manager.storePath() + QStringLiteral(".tmp")));
    EXPECT_TRUE(fixture.manager.configurationSnapshot().unreadable);

    // A list whose root is not a dictionary counts as empty and is replaced.
    fixture.writeStore(array({str("x")}));
    EXPECT_TRUE(fixture.manager.writeWallpapersForDisplays({{QStringLiteral("D1"), QStringLiteral("A")}}));
    EXPECT_TRUE(isDictionary(fixture.storeTree().get()));
}

namespace {

// `levels` arrays, each the first item of the one around it, as the value of "AllSpacesAndDisplays".
QByteArray nestedArraysXml(int levels)
{
    // Put together as text, so no deep tree has to be built or freed here. Two levels give two
    // opening tags followed by two closing ones.
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>AllSpacesAndDisplays</key>");
    xml += QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels);
    return xml + "</dict>\n</plist>\n";
}

// A binary list of a few hundred bytes whose arrays each hold the next one twice: 2^levels nodes once
// a reader copies every shared object where it is referenced.
QByteArray sharedChildrenBinary(int levels)
{
    QByteArray objects;
    QByteArray offsets;
    for (int i = 0; i < levels; ++i) {
        // The first object starts after the eight header bytes and each array takes three, so
        // array i lies at 8 + 3 * i. Offsets are stored in one byte, which limits levels to 82.
        offsets += char(8 + objects.size());
        // An array marker with a count of two, followed by two references to the same next object.
        objects += char(0xA2);
        objects += char(i + 1);
        objects += char(i + 1);
    }
    offsets += char(8 + objects.size());
    // The chain ends in a one-character string. With 40 levels the objects are 40 arrays and this
    // string, 203 bytes for the entire file.
    objects += QByteArray("\x51x", 2);
    QByteArray data = QByteArray("bplist00") + objects;
    const int table = int(data.size());
    data += offsets;
    // Starts the 32-byte trailer of the binary format: six zero bytes, then the widths of an
    // offset and of a reference (one byte each), then three 64-bit numbers: object count, index of
    // the root object and position of the offset table.
    data += QByteArray(6, '\0');
    data += char(1);
    data += char(1);
    // The format stores numbers with the highest byte first, so the shift runs from 56 down to 0.
    auto bigEndian = [&](quint64 value) {
        for (int shift = 56; shift >= 0; shift -= 8)
            data += char((value >> shift) & 0xFF);
    };
    bigEndian(quint64(levels + 1));
    bigEndian(0);
    bigEndian(quint64(table));
    return data;
}

} // namespace

TEST(WallpaperStore, AStoreNestedTooDeeplyOrExpandingBeyondItsSizeIsRefusedWholeAndLeftAsItIs)
{
    // Two inputs fail on depth, one far beyond the limit and one closer to it. The third is
    // shallow and small, but copying its shared items would yield about 2^40 nodes.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"30,000 nested arrays", nestedArraysXml(30000)},
        {"just past the depth limit", nestedArraysXml(600)},
        {"shared children", sharedChildrenBinary(40)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        StoreFixture fixture;
        fixture.writeStore(bytes);
        // Reading reports the store as unreadable and does not throw, while the write further down
        // throws and leaves the bytes alone. Callers of the two have to handle failure
        // differently.
        const WallpaperConfigurationSnapshot snapshot = fixture.manager.configurationSnapshot();
        EXPECT_TRUE(snapshot.unreadable);
        EXPECT_FALSE(fixture.manager.isConfiguredForAerials({{QStringLiteral("D1"), QStringLiteral("A")}}));
        EXPECT_TRUE(fixture.manager.configurationSummary({}).contains(QStringLiteral("nested too deeply")));
        EXPECT_THROW(fixture.manager.writeWallpapersForDisplays({{QStringLiteral("D1"), QStringLiteral("A")}}), PropertyListError);
        EXPECT_EQ(fixture.storeBytes(), bytes);
        EXPECT_FALSE(QFileInfo::exists(fixture.manager.storePath() + QStringLiteral(".tmp")));
    }

    // Trees that deep, handed to the readers directly (the property-list reader refuses to build them),
    // are walked only down to the limit.
    plist_t deepest = plist_new_array();
    // Wraps the tree from the inside out in a loop, so that building it needs no recursion.
    for (int i = 0; i < 30000; ++i) {
        plist_t outer = plist_new_array();
        plist_array_append_item(outer, deepest);
        deepest = outer;
    }
    // The PlistValue owns the whole tree from here on, so no plist_free follows.
    PlistValue deep(deepest);
    EXPECT_TRUE(WallpaperManager::foreignProviders(deep.get()).empty());
    EXPECT_TRUE(WallpaperManager::referencedAerialIDs(deep.get()).empty());
    EXPECT_TRUE(WallpaperManager::legacySpaceAerialIDs(deep.get()).empty());
    EXPECT_TRUE(WallpaperManager::makeSnapshot(deep.get(), 1, true).nonLumaveilProviders.empty());

    // A picture desktop is kept for a mixed selection, but not copied when something in it nests past the limit.
    plist_t nested = plist_new_array();
    for (int i = 0; i < 600; ++i) {
        plist_t outer = plist_new_array();
        plist_array_append_item(outer, nested);
        nested = outer;
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    PlistValue picture(pictureDesktop());
    const AerialIDSet pictureProvider{QStringLiteral("com.apple.wallpaper.choice.image")};
    // Without the deep item the picture is kept. The temporary result lives until the end of the
    // full expression, so the pointer from get() is valid during the call.
    EXPECT_EQ(WallpaperManager::foreignProviders(WallpaperManager::allSpacesValueForMixedSelection(picture.get(), now).get()), pictureProvider);
    // The picture now owns the nested arrays. The desktop itself is unchanged, so the different
    // result below comes from this extra item alone.
    plist_dict_set_item(picture.get(), "Extra", nested);
    PlistValue replaced = WallpaperManager::allSpacesValueForMixedSelection(picture.get(), now);
    // The entry is replaced as a whole; the deep item is not cut out of a kept picture.
    EXPECT_EQ(item(replaced.get(), "Extra"), nullptr);
    EXPECT_TRUE(WallpaperManager::foreignProviders(replaced.get()).empty()) << "a new default desktop";
}

TEST(WallpaperStore, ALongChainOfNestedSlotsIsReadInTimeLinearInItsLength)
{
    // Each level's slot holds a picture choice and the next level as "Linked": a walk that visits the
    // slots both as values and by name doubles its work at every level.
    plist_t inner = slot(choice("com.apple.wallpaper.choice.image", "x"));
    // A walk that doubles its work per level would need about 2^64 steps here and never finish.
    // Each round adds only one dictionary level, which keeps the tree within the depth limit.
    for (int i = 0; i < 64; ++i) {
        plist_t outer = slot(choice("com.apple.wallpaper.choice.image", "x"));
        plist_dict_set_item(outer, "Linked", inner);
        inner = outer;
    }
    StoreFixture fixture;
    // The chain goes through the file and the snapshot, so parsing and every walk the snapshot
    // makes are covered.
    fixture.writeStore(dict({{"AllSpacesAndDisplays", dict({{"Linked", inner}, {"Type", str("linked")}})}}));
    const WallpaperConfigurationSnapshot snapshot = fixture.manager.configurationSnapshot();
    EXPECT_FALSE(snapshot.unreadable);
    EXPECT_EQ(snapshot.nonLumaveilProviders, AerialIDSet({QStringLiteral("com.apple.wallpaper.choice.image")}));
}

TEST(WallpaperStore, MixedSelectionKeepsOnlyANonAerialDesktopEverywhere)
{
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    PlistValue picture(pictureDesktop());
    PlistValue kept = WallpaperManager::allSpacesValueForMixedSelection(picture.get(), now);
    // A picture desktop is carried over with nothing added, not even a new time stamp.
    EXPECT_EQ(toBinary(kept.get()), toBinary(picture.get()));

    // An aerial in either form, or an entry without any slot, is not worth keeping and gives way
    // to a default desktop.
    for (plist_t existing : {linked("A"), dict({{"Desktop", slot(aerialChoice("A"))}, {"Type", str("desktop")}}), dict({{"Type", str("x")}})}) {
        PlistValue replaced = WallpaperManager::allSpacesValueForMixedSelection(existing, now);
        EXPECT_EQ(stringValue(item(replaced.get(), "Type")), QStringLiteral("desktop"));
        plist_t content = item(item(replaced.get(), "Desktop"), "Content");
        plist_t defaultChoice = plist_array_get_item(item(content, "Choices"), 0);
        EXPECT_EQ(stringValue(item(defaultChoice, "Provider")), QStringLiteral("default"));
        EXPECT_EQ(dataValue(item(defaultChoice, "Configuration")), QByteArray());
        // The option values are another nested property list, holding an empty "values"
        // dictionary.
        PlistValue options = PlistValue::fromData(dataValue(item(content, "EncodedOptionValues")).value_or(QByteArray()));
        EXPECT_EQ(keysOf(options.get()), QStringList{"values"});
        EXPECT_EQ(dictionarySize(item(options.get(), "values")), 0u);
        // The function does not take over its argument, so the test frees the tree it built.
        plist_free(existing);
    }
    // Where nothing was set, as a "$null" string or an empty dictionary, no default desktop is
    // made up and the result is "$null".
    for (plist_t existing : {str("$null"), plist_new_dict()}) {
        EXPECT_EQ(stringValue(WallpaperManager::allSpacesValueForMixedSelection(existing, now).get()), QStringLiteral("$null"));
        plist_free(existing);
    }
}

TEST(WallpaperStore, WholeStoreWritesDropOtherKeys)
{
    StoreFixture fixture;
    // CustomKey and D1 have to vanish, whereas a write for single displays would keep a key like
    // this.
    fixture.writeStore(dict({{"CustomKey", str("x")}, {"Displays", dict({{"D1", linked("A")}})}}));
    // The setter works asynchronously; waiting for it makes sure the file is complete before it is
    // read.
    ASSERT_TRUE(tovrani::waitFor(fixture.manager.setWallpaperForAllSpacesAndDisplays(QStringLiteral("Z"))));
    PlistValue tree = fixture.storeTree();
    EXPECT_EQ(keysOf(tree.get()), (QStringList{"AllSpacesAndDisplays", "Displays", "Spaces", "SystemDefault"}));
    EXPECT_EQ(WallpaperManager::aerialIDsInEntry(item(tree.get(), "SystemDefault")), ids({"Z"}));
    EXPECT_EQ(dictionarySize(item(tree.get(), "Displays")), 0u);

    tovrani::waitFor(fixture.manager.resetToDefaults());
    const WallpaperConfigurationSnapshot snapshot = fixture.manager.configurationSnapshot();
    EXPECT_TRUE(snapshot.isEmptyOrDefaultShape());
    // The parsed tree is a temporary that lasts until the expression ends, long enough for the
    // string to be read from it.
    EXPECT_EQ(stringValue(item(fixture.storeTree().get(), "AllSpacesAndDisplays")), QStringLiteral("$null"));

    fixture.manager.restartWallpaperAgent();
    // Exactly one process call in total also shows that the store writes above did not restart the
    // agent themselves.
    ASSERT_EQ(fixture.processes.calls().size(), 1);
    EXPECT_EQ(fixture.processes.calls().first().arguments, QStringList{QStringLiteral("WallpaperAgent")});
}

TEST(WallpaperStore, ClassificationRules)
{
    StoreFixture fixture("26.0");
    const DisplayAerialSelection wanted{{QStringLiteral("D1"), QStringLiteral("A")}};
    // Frees the tree once the snapshot is made; the snapshot keeps its own values. The last
    // argument selects the rules from before 27.
    auto snapshotOf = [](plist_t tree) {
        WallpaperConfigurationSnapshot snapshot = WallpaperManager::makeSnapshot(tree, 100, false);
        plist_free(tree);
        return snapshot;
    };
    const auto matching = snapshotOf(dict({{"Displays", dict({{"D1", linked("A")}})}}));
    const auto empty =
        snapshotOf(dict({{"AllSpacesAndDisplays", str("$null")}, {"SystemDefault", dict({})}, {"Displays", dict({})}, {"Spaces", dict({})}}));
    const auto picture = snapshotOf(dict({{"AllSpacesAndDisplays", pictureDesktop()}, {"Displays", dict({{"D1", linked("B")}})}}));
    const auto otherAerial = snapshotOf(dict({{"Displays", dict({{"D1", linked("B")}})}}));
    const auto unreadable = WallpaperConfigurationSnapshot::unreadableSnapshot();

    using C = WallpaperExternalChangeClassification;
    const QString ambiguous = QStringLiteral("Ambiguous external wallpaper change repeated or occurred outside a Lumaveil write window");
    // Each context lists the wanted selection, the staged identifiers and those in the manifest,
    // then four flags. The first flag is true throughout; the others say whether playback is
    // active, whether a write was recent and whether a repair was already made. The rows also fix
    // the precedence: a foreign provider means user intent even right after a write, and in the
    // last row a previous repair outweighs the recent write.
    const struct {
        const char* name;
        WallpaperConfigurationSnapshot snapshot;
        WallpaperChangeContext context;
        C expected;
    } cases[] = {
        {"nothing wanted", otherAerial, {{}, {}, {}, true, true, false, false}, C::expectedState()},
        {"matches", matching, {wanted, {}, {}, true, true, false, false}, C::expectedState()},
        {"inactive", otherAerial, {wanted, {}, {}, true, false, false, false},
            C::likelyUserIntent(QStringLiteral("Lumaveil playback or Lock Screen Support is inactive"))},
        {"unreadable after a write", unreadable, {wanted, {}, {}, true, true, true, false},
            C::likelySystemRewrite(QStringLiteral("Index.plist became unreadable shortly after a Lumaveil write"))},
        {"unreadable otherwise", unreadable, {wanted, {}, {}, true, true, false, false},
            C::likelyUserIntent(QStringLiteral("Index.plist is unreadable outside a recent Lumaveil write window"))},
        {"default shape", empty, {wanted, {}, {}, true, true, false, false},
            C::likelySystemRewrite(QStringLiteral("Index.plist reverted to an empty/default shape"))},
        {"foreign provider", picture, {wanted, {}, {}, true, true, true, false},
            C::likelyUserIntent(QStringLiteral("Wallpaper provider changed outside Lumaveil: com.apple.wallpaper.choice.image"))},
        {"absent from manifest", otherAerial, {wanted, ids({"A"}), ids({"A"}), true, true, false, false},
            C::likelySystemRewrite(QStringLiteral("Index.plist references aerial IDs absent from active manifest: B"))},
        {"staged but unreferenced after a write", otherAerial, {wanted, ids({"A"}), {}, true, true, true, false},
            C::likelySystemRewrite(QStringLiteral("Lumaveil assets are staged but Index.plist stopped referencing them after a recent write"))},
        {"staged but unreferenced", otherAerial, {wanted, ids({"A"}), {}, true, true, false, false}, C::likelyUserIntent(ambiguous)},
        {"stale staged asset", otherAerial, {wanted, ids({"B"}), {}, true, true, false, false},
            C::likelySystemRewrite(QStringLiteral("Index.plist references stale Lumaveil asset IDs"))},
        {"stale after one repair", otherAerial, {wanted, ids({"B"}), {}, true, true, false, true},
            C::likelyUserIntent(QStringLiteral("Index.plist changed away from Lumaveil's desired asset after one repair"))},
        {"ambiguous after a write", otherAerial, {wanted, {}, {}, true, true, true, false},
            C::likelySystemRewrite(QStringLiteral("Ambiguous wallpaper rewrite occurred shortly after a Lumaveil write"))},
        {"ambiguous", otherAerial, {wanted, {}, {}, true, true, true, true}, C::likelyUserIntent(ambiguous)},
    };
    // Comparing the descriptions checks the stated reason as well as the kind of change.
    for (const auto& c : cases)
        EXPECT_EQ(text(fixture.manager.classify(c.snapshot, c.context).description()), text(c.expected.description())) << c.name;
}

TEST(WallpaperStore, MatchRuleFollowsSpacesAndTheSystemVersion)
{
    // Builds the snapshot, applies the rule and frees the tree. The same flag goes to both calls,
    // since the snapshot's content depends on the version too.
    auto matches = [](plist_t tree, const DisplayAerialSelection& expected, bool modern) {
        const bool result = WallpaperManager::matchesExpected(WallpaperManager::makeSnapshot(tree, 1, modern), expected, modern);
        plist_free(tree);
        return result;
    };
    const DisplayAerialSelection both{{QStringLiteral("D1"), QStringLiteral("A")}, {QStringLiteral("D2"), QStringLiteral("A")}};
    const DisplayAerialSelection one{{QStringLiteral("D1"), QStringLiteral("A")}};
    // Under 27 the all-spaces and default entries are enough when both displays want the same
    // aerial, with no display entries needed.
    EXPECT_TRUE(matches(dict({{"AllSpacesAndDisplays", individual("A", "A")}, {"SystemDefault", individual("A", "A")}}), both, true));
    // Correct display entries do not make up for the missing SystemDefault, which the first tree
    // had.
    EXPECT_FALSE(matches(
        dict({{"AllSpacesAndDisplays", individual("A", "A")}, {"Displays", dict({{"D1", individual("A", "A")}, {"D2", individual("A", "A")}})}}),
        both, true));
    EXPECT_TRUE(matches(dict({{"Displays", dict({{"D1", linked("A")}})}}), one, false));
    // The display's own entry is right, but a space that shows B on the same display overrules it.
    EXPECT_FALSE(matches(
        dict({{"Displays", dict({{"D1", linked("A")}})}, {"Spaces", dict({{"S", dict({{"Displays", dict({{"D1", linked("B")}})}})}})}}), one, false));
    // Before 27 a space's Default can stand in for a missing display entry, but then every space
    // must agree: the empty space T in the next check spoils the match.
    EXPECT_TRUE(matches(dict({{"Spaces", dict({{"S", dict({{"Default", linked("A")}})}})}}), one, false));
    EXPECT_FALSE(matches(dict({{"Spaces", dict({{"S", dict({{"Default", linked("A")}})}, {"T", dict({})}})}}), one, false));
    // With nothing expected there is nothing to contradict, so even an unreadable store matches.
    EXPECT_TRUE(WallpaperManager::matchesExpected(WallpaperConfigurationSnapshot::unreadableSnapshot(), {}, true));
}

TEST(WallpaperStore, DiagnosticTexts)
{
    StoreFixture fixture("26.0");
    // Identifiers are listed in sorted order, which keeps the texts stable from run to run.
    EXPECT_EQ(text(WallpaperManager::describeIDs(ids({"b", "a"}))), "a, b");
    EXPECT_EQ(text(WallpaperManager::describeIDs({})), "none");
    // No store has been written yet, so the summary is a single sentence with the path.
    EXPECT_EQ(text(fixture.manager.configurationSummary({})), text(QStringLiteral("Index.plist missing at ") + fixture.manager.storePath()));
    fixture.writeStore(dict({{"Displays", dict({{"D1", linked("A")}})}}));
    // Read from the file, as the byte count depends on the XML that libplist writes.
    const QString size = QString::number(fixture.storeBytes().size());
    // D2 is wanted but has no entry, so it reads actual=none and matches=false, while D1 matches.
    // Each display is judged on its own.
    EXPECT_EQ(text(fixture.manager.configurationSummary({{QStringLiteral("D1"), QStringLiteral("A")}, {QStringLiteral("D2"), QStringLiteral("B")}})),
        text(QStringLiteral("bytes=") + size
             + QStringLiteral(", displayCount=1, spaceCount=0, allSpacesIDs=none, systemDefaultIDs=none, "
                              "nonLumaveilProviders=none, displays=[D1=A], spaces=[], expected=[D1:expected=A,actual=A,spaces=none,matches=true; "
                              "D2:expected=B,actual=none,spaces=none,matches=false]")));
}
