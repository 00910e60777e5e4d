#include "Platform/Defaults/DefaultsKey.h"
#include "Platform/Defaults/PropertyList.h"
#include "Platform/Defaults/UserDefaults.h"

#include "Platform/Log/LogSink.h"
#include "Testing/FullDisk.h"
#include "Testing/HostilePlists.h"
#include "Testing/PieceWriter.h"
#include "Testing/ReadOnlyFolder.h"
#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <plist/plist.h>

using platform::DefaultsKey;
using platform::UserDefaults;
using tovrani::testing::PieceWriter;
using tovrani::testing::readFile;
using tovrani::testing::writeFile;
using tovrani::testing::writeSettledFile;

TEST(PropertyList, RoundTripsEveryValueKindThroughBinary)
{
    const QVariantMap value{
        {"bool", true},
        {"int", qlonglong(-42)},
        {"big", qlonglong(1) << 40},
        {"real", 0.75},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"text", QStringLiteral("Grüße ×")},
        {"data", QByteArray("\x00\x01", 2)},
        {"date", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC)},
        {"list", QVariantList{1, QStringLiteral("a"), QVariantMap{{"nested", false}}}},
    };
    const QVariant back = platform::PropertyList::parse(platform::PropertyList::toBinary(value));
    EXPECT_EQ(back, QVariant(value));
    EXPECT_EQ(back.toMap().value("int").typeId(), QMetaType::LongLong);
}

TEST(PropertyList, LargeListsUseWideReferencesAndOffsets)
{
    QVariantList list;
    for (int i = 0; i < 70000; ++i)
        list.append(i % 2 ? QVariant(QStringLiteral("item-%1").arg(i)) : QVariant(qlonglong(i) * 100000));
    list.append(QStringLiteral("item-1")); // a repeated string is stored once
    const QVariant back = platform::PropertyList::parse(platform::PropertyList::toBinary(QVariantMap{{"list", list}}));
    EXPECT_EQ(back.toMap().value("list").toList(), list);
}

TEST(PropertyList, ReadsXmlAndRefusesGarbage)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>autoSetWallpaper</key><false/><key>n</key><integer>-3</integer></dict></plist>)";
    const QVariantMap map = platform::PropertyList::parse(xml).toMap();
    EXPECT_EQ(map.value("autoSetWallpaper"), QVariant(false));
    EXPECT_EQ(map.value("n").toLongLong(), -3);

    for (const QByteArray& bad : {QByteArray(), QByteArray("not a plist"), QByteArray("bplist00\x01\x02", 10)})
        EXPECT_THROW(platform::PropertyList::parse(bad), platform::PropertyListError) << bad.toStdString();
    EXPECT_THROW(platform::PropertyList::toBinary(QVariantMap{{"null", QVariant()}}), platform::PropertyListError);
}

namespace {

// A binary property list from its objects (each given as its bytes) with one-byte offsets and refs.
QByteArray bplist(const QList<QByteArray>& objects, quint8 top = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& object : objects) {
        offsets.append(char(out.size()));
        out.append(object);
    }
    const auto tableOffset = quint8(out.size());
    out.append(offsets);
    out.append(QByteArray(6, '\0'));
    out.append(char(1));
    out.append(char(1));
    out.append(QByteArray(7, '\0') + char(objects.size()));
    out.append(QByteArray(7, '\0') + char(top));
    out.append(QByteArray(7, '\0') + char(tableOffset));
    return out;
}

} // namespace

TEST(PropertyList, ReadsLibplistOutputAndRefusesHostileBinaryLists)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "name", plist_new_string("Grüße"));
    plist_dict_set_item(dict, "count", plist_new_uint(uint64_t(-7)));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    const QByteArray fromLibplist(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(dict);
    EXPECT_EQ(platform::PropertyList::parse(fromLibplist), QVariant(QVariantMap{{"name", QStringLiteral("Grüße")}, {"count", qlonglong(-7)}}));

    // Shared references are fine while the tree they stand for stays within bounds: twelve levels of
    // [x, x] are 8,191 values; forty would be a trillion, and whoever walked the result would never end.
    const auto sharedLevels = [](int count) {
        QList<QByteArray> levels;
        for (int i = 0; i < count; ++i)
            levels.append(QByteArray("\xA2", 1) + char(i + 1) + char(i + 1));
        levels.append(QByteArray("\x10\x05", 2));
        return bplist(levels);
    };
    EXPECT_EQ(platform::PropertyList::parse(sharedLevels(12)).toList().size(), 2);
    EXPECT_THROW(platform::PropertyList::parse(sharedLevels(40)), platform::PropertyListError);

    const QList<QByteArray> hostile = {
        bplist({QByteArray("\xA1\x00", 2)}),                                // an array holding itself
        bplist({QByteArray("\xA1\x05", 2)}),                                // a reference past the objects
        bplist({QByteArray("\x5F\x10\x7F", 3) + "abc"}),                    // a string longer than the data
        bplist({QByteArray("\xD1\x01\x01", 3), QByteArray("\x10\x01", 2)}), // a key that is not text
        bplist({QByteArray("\x10\x01", 2)}, 9),                             // a top object that does not exist
        bplist({QByteArray("\x10\x01", 2)}).left(30),                       // cut short
    };
    for (const QByteArray& bad : hostile)
        EXPECT_THROW(platform::PropertyList::parse(bad), platform::PropertyListError) << bad.toHex().toStdString();
}

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("suite.plist"); }
};

TEST_F(UserDefaultsTest, StoresInTheFileAndFallsBackToRegisteredDefaults)
{
    {
        UserDefaults suite("suite", dir.path());
        EXPECT_FALSE(suite.value("a").isValid());
        suite.registerDefaults({{"a", 1}, {"b", true}});
        EXPECT_EQ(suite.value("a").toInt(), 1);
        suite.setValue("a", 5);
        suite.setValue("c", QStringLiteral("x"));
        suite.removeValue("c");
    }
    // Registered defaults are never written; a new suite object reads only what was stored.
    const QVariantMap onDisk = platform::PropertyList::parse(readFile(path())).toMap();
    EXPECT_EQ(onDisk, (QVariantMap{{"a", qlonglong(5)}}));
    UserDefaults reopened("suite", dir.path());
    EXPECT_EQ(reopened.value("a").toInt(), 5);
    EXPECT_FALSE(reopened.value("b").isValid());
}

// The settings file is the user's own: one kept elsewhere and linked in place is written where it is.
TEST_F(UserDefaultsTest, ASettingsFileThatIsALinkIsWrittenThroughTheLink)
{
    QTemporaryDir elsewhere;
    const QString kept = elsewhere.filePath("dotfiles-suite.plist");
    writeFile(kept, platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
    ASSERT_TRUE(QFile::link(kept, path()));
    {
        UserDefaults suite("suite", dir.path());
        EXPECT_EQ(suite.value("a").toInt(), 1);
        ASSERT_TRUE(suite.setValue("a", 2));
    }
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(platform::PropertyList::parse(readFile(kept)).toMap().value("a").toInt(), 2);
}

// The copies of refused files beside the suite's own.
QStringList unreadableCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("suite.unreadable-*.plist")}, QDir::Files | QDir::Hidden);
}

// A file whose content is refused is kept for the user, byte for byte, beside the suite; the suite goes
// on with defaults in the same file, which names the copy, and a second program finds it so too.
TEST_F(UserDefaultsTest, ARefusedFileIsCopiedBesideItAndTheSuiteStartsAfreshInTheSameFile)
{
    const QByteArray damaged("bplist00 damaged beyond repair");
    writeSettledFile(path(), damaged);
    platform::ScopedLogCapture logs;
    UserDefaults suite("suite", dir.path());
    suite.registerDefaults({{"a", 1}});
    EXPECT_TRUE(suite.isPersistent());
    EXPECT_EQ(suite.value("a").toInt(), 1);
    const QStringList copies = unreadableCopies(dir.path());
    ASSERT_EQ(copies.size(), 1);
    const QString copy = dir.filePath(copies.first());
    EXPECT_EQ(readFile(copy), damaged);
    EXPECT_EQ(suite.unreadableCopy(), copy);
    const auto records = logs.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& record) { return record.message.contains("it is kept as " + copy); }));

    ASSERT_TRUE(suite.setValue("a", 2));
    UserDefaults other("suite", dir.path());
    EXPECT_EQ(other.value("a").toInt(), 2);
    EXPECT_EQ(other.unreadableCopy(), copy);
    EXPECT_EQ(unreadableCopies(dir.path()).size(), 1);

    // Told once: the entry goes, and a newer copy's entry is not taken for it.
    other.forgetUnreadableCopy(QStringLiteral("/elsewhere/older.plist"));
    EXPECT_EQ(suite.unreadableCopy(), copy);
    other.forgetUnreadableCopy(copy);
    suite.synchronize();
    EXPECT_TRUE(suite.unreadableCopy().isEmpty());
    EXPECT_EQ(suite.value("a").toInt(), 2);

    // A file damaged while the suite runs: what memory holds is written back.
    writeSettledFile(path(), damaged);
    suite.synchronize();
    EXPECT_EQ(unreadableCopies(dir.path()).size(), 2);
    EXPECT_EQ(UserDefaults("suite", dir.path()).value("a").toInt(), 2);
}

// A file that cannot be copied beside it (a read-only folder) is left as it is; settings stay in memory.
TEST_F(UserDefaultsTest, ARefusedFileThatCannotBeCopiedIsLeftAsItIs)
{
    const QByteArray damaged("bplist00 damaged beyond repair");
    writeSettledFile(path(), damaged);
    tovrani::testing::ReadOnlyFolder folder(dir.path());
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    UserDefaults suite("suite", dir.path());
    EXPECT_FALSE(suite.isPersistent());
    suite.setValue("a", 2);
    EXPECT_EQ(suite.value("a").toInt(), 2);
    EXPECT_EQ(readFile(path()), damaged);
    EXPECT_TRUE(unreadableCopies(dir.path()).isEmpty());
}

// A few hundred bytes whose references expand to billions of values, or one text shared until it is
// gigabytes: refused like any damaged suite (no value read from it, the file kept beside it) instead of
// ending every program that walks or converts a value.
TEST_F(UserDefaultsTest, ASuiteExpandingPastTheBoundIsRefusedAndKept)
{
    using tovrani::testing::sharedBinaryText;
    struct Case {
        const char* name;
        QByteArray bomb;
        const char* text;
    };
    const Case cases[] = {
        {"2^32 values", tovrani::testing::sharedBinaryDictionary("bomb", 32), "more than 2097152 values"},
        {"a 1 MiB text referenced 65 times", sharedBinaryText("bomb", 1 << 20, 65), "more than 67108864 bytes"},
        {"1 MiB of data referenced 65 times", sharedBinaryText("bomb", 1 << 20, 65, true), "more than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            platform::PropertyList::parse(c.bomb);
            ADD_FAILURE() << "the expanding list was read";
        } catch (const platform::PropertyListError& error) {
            EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.text))) << error.localizedDescription().toStdString();
        }
        QTemporaryDir folder;
        writeSettledFile(folder.filePath("suite.plist"), c.bomb);
        UserDefaults suite("suite", folder.path());
        EXPECT_FALSE(suite.value("bomb").isValid());
        const QStringList copies = unreadableCopies(folder.path());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(folder.filePath(copies.first())), c.bomb);
    }

    // Just within the bounds reads; one more reference to the shared list or text does not.
    using tovrani::testing::binaryArray;
    const auto sharing = [](int outer) {
        return tovrani::testing::binaryPlist(
            {binaryArray(QList<quint32>(outer, 1)), binaryArray(QList<quint32>(1447, 2)), QByteArray("\x10\x05", 2)});
    };
    EXPECT_EQ(platform::PropertyList::parse(sharing(1448)).toList().size(), 1448); // 1 + 1448 * 1448 = 2,096,705 values
    EXPECT_THROW(platform::PropertyList::parse(sharing(1449)), platform::PropertyListError);
    EXPECT_EQ(platform::PropertyList::parse(sharedBinaryText("b", 1 << 20, 63)).toMap().value("b").toList().size(), 63);
    EXPECT_THROW(platform::PropertyList::parse(sharedBinaryText("b", 1 << 20, 64)), platform::PropertyListError); // and the key's byte
}

// What the reader would refuse is never written: the file keeps what it held and the change is refused.
TEST_F(UserDefaultsTest, AChangeThatWouldExpandPastTheBoundIsNotStored)
{
    UserDefaults suite("suite", dir.path());
    ASSERT_TRUE(suite.setValue("a", 1));
    const QByteArray before = readFile(path());
    QVariantList inner;
    for (int i = 0; i < 1500; ++i)
        inner.append(i);
    const QVariantList shared(1500, QVariant(inner)); // 2,251,501 values written out
    platform::ScopedLogCapture logs;
    EXPECT_FALSE(suite.setValue("b", shared));
    EXPECT_FALSE(suite.value("b").isValid());
    EXPECT_EQ(readFile(path()), before);
    const auto records = logs.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
        [](const auto& record) { return record.message.contains("Not storing a change") && record.message.contains("2097152"); }));
    // Refused, the change counts as unsaved (the user is told, and asked at Quit) until its key is stored.
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.hasRefusedChanges());
    EXPECT_TRUE(suite.unsavedChangesReason().contains(QLatin1String("2097152"))) << suite.unsavedChangesReason().toStdString();
    EXPECT_FALSE(suite.saveUnsavedChanges());
    EXPECT_TRUE(suite.setValue("other", 1));
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.setValue("b", QVariantList(10, QVariant(inner))));
    EXPECT_EQ(suite.value("b").toList().size(), 10);
    EXPECT_FALSE(suite.hasUnsavedChanges());

    // One text shared past the byte bound, which the writer would store once.
    const QVariantList texts(65, QVariant(QString(1 << 20, QLatin1Char('x'))));
    EXPECT_FALSE(suite.setValue("c", texts));
    EXPECT_FALSE(UserDefaults("suite", dir.path()).value("c").isValid());
    EXPECT_TRUE(suite.hasRefusedChanges());
}

// A full disk must not cost the stored suite: the file keeps its bytes, the change lives in memory (and
// says so), nothing reads the old file back over it, and the first write that fits stores it.
TEST(UserDefaultsFullDiskTest, AFullDiskKeepsTheFileAndTheChangeUntilItFits)
{
    tovrani::testing::FullDisk disk;
    if (!disk.unavailableReason().isEmpty())
        GTEST_SKIP() << disk.unavailableReason().toStdString();
    const QString path = disk.path() + QStringLiteral("/suite.plist");
    const QByteArray stored = platform::PropertyList::toBinary(QVariantMap{{"kept", QStringLiteral("old").repeated(500)}});
    writeFile(path, stored);
    {
        UserDefaults suite("suite", disk.path());
        disk.fill();
        EXPECT_FALSE(suite.setValue("state", QStringLiteral("new").repeated(500)));
        EXPECT_TRUE(suite.hasUnsavedChanges());
        EXPECT_EQ(readFile(path), stored);
        // Reads of the unchanged file keep the change; another suite object sees only what is stored.
        suite.synchronize();
        EXPECT_EQ(suite.value("state").toString().size(), 1500);
        EXPECT_EQ(suite.value("kept").toString().size(), 1500);
        EXPECT_EQ(UserDefaults("suite", disk.path()).persistentDomain().keys(), QStringList{"kept"});
        EXPECT_FALSE(suite.setValue("other", 1));
        EXPECT_EQ(readFile(path), stored);

        disk.release();
        EXPECT_TRUE(suite.setValue("third", 3));
        EXPECT_FALSE(suite.hasUnsavedChanges());
        EXPECT_EQ(platform::PropertyList::parse(readFile(path)).toMap().keys(), (QStringList{"kept", "other", "state", "third"}));

        // A change refused at the end is tried once more when the suite goes away.
        disk.fill();
        EXPECT_FALSE(suite.setValue("last", true));
        disk.release();
    }
    EXPECT_EQ(platform::PropertyList::parse(readFile(path)).toMap().value("last"), QVariant(true));
}

// A FIFO (or any file that is not a regular one) in place of the suite must not block the program: it is
// logged, left alone, and defaults are in effect.
TEST_F(UserDefaultsTest, AFifoInPlaceOfTheFileIsLeftAloneAndDoesNotBlock)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    std::promise<QVariant> opened;
    // A QThread, so the suite's folder watcher may start there.
    std::unique_ptr<QThread> opener(QThread::create([&] {
        UserDefaults suite("suite", dir.path());
        suite.registerDefaults({{"a", 1}});
        suite.setValue("b", 2);
        opened.set_value(suite.isPersistent() ? QVariant() : suite.value("a"));
    }));
    opener->start();
    auto result = opened.get_future();
    const bool isDone = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!isDone) {
        // Lets a blocked reader go, and the next open find no FIFO.
        const int writer = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ::unlink(QFile::encodeName(path()).constData());
        ::close(writer);
    }
    opener->wait();
    ASSERT_TRUE(isDone) << "opening the suite blocked on the FIFO";
    EXPECT_EQ(result.get(), QVariant(1));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(UserDefaultsTest, AnnouncesChangesOnTheMainThreadIncludingOtherWriters)
{
    UserDefaults observer("suite", dir.path());
    UserDefaults writer("suite", dir.path());
    QSignalSpy spy(&observer, &UserDefaults::valueChanged);
    std::vector<UserDefaults::Change> seen;
    auto subscription = observer.changes().sink([&seen](const UserDefaults::Change& c) {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        seen.push_back(c);
    });

    writer.setValue("k", QStringLiteral("v1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "k");
    EXPECT_FALSE(seen[0].oldValue.isValid());
    EXPECT_EQ(seen[0].newValue.toString(), "v1");

    // Writing the value already stored announces nothing; a change does.
    writer.setValue("k", QStringLiteral("v1"));
    observer.setValue("k", QStringLiteral("v2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 2; }));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().oldValue.toString(), "v1");
}

TEST_F(UserDefaultsTest, WritersOfDifferentKeysKeepEachOthersValues)
{
    UserDefaults first("suite", dir.path());
    UserDefaults second("suite", dir.path());
    first.setValue("a", 1);
    second.setValue("b", 2); // second's cache is older than the file; the write reads it afresh
    first.update("a", [](QVariant& v) {
        v = v.toInt() + 1;
        return true;
    });
    UserDefaults check("suite", dir.path());
    EXPECT_EQ(check.value("a").toInt(), 2);
    EXPECT_EQ(check.value("b").toInt(), 2);
}

TEST_F(UserDefaultsTest, TypedKeysUseTheirBridgesAndDefaults)
{
    UserDefaults suite("suite", dir.path());
    DefaultsKey<bool> flag("flag", true, suite);
    DefaultsKey<std::optional<QString>> error("error", std::nullopt, suite);
    DefaultsKey<std::map<QString, double>> speeds("speeds", {}, suite);

    EXPECT_TRUE(flag.value());
    EXPECT_EQ(suite.value("flag"), QVariant(true)); // registered
    EXPECT_FALSE(suite.value("error").isValid());   // none registers nothing

    error.set(QStringLiteral("boom"));
    EXPECT_EQ(error.value(), QStringLiteral("boom"));
    error.set(std::nullopt);
    EXPECT_FALSE(suite.persistentDomain().contains("error"));

    suite.setValue("flag", QStringLiteral("not a bool"));
    EXPECT_TRUE(flag.value());
    suite.setValue("speeds", QVariantMap{{"a", 0.5}, {"b", QStringLiteral("fast")}});
    EXPECT_TRUE(speeds.value().empty());

    QCoreApplication::processEvents(); // deliver the announcements of the writes above
    std::vector<platform::KeyChange<bool>> changes;
    auto subscription = flag.changes(true).sink([&changes](const auto& c) { changes.push_back(c); });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].oldValue);
    flag.set(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }));
    EXPECT_FALSE(changes[1].newValue);
}

namespace {
// Stores any number but 13, which has no stored form.
struct PickyBridge {
    static std::optional<QVariant> serialize(qint64 value) { return value == 13 ? std::nullopt : std::optional<QVariant>(qlonglong(value)); }
    static std::optional<qint64> deserialize(const QVariant& stored) { return platform::DefaultsBridge<qint64>::deserialize(stored); }
};
} // namespace

TEST_F(UserDefaultsTest, AValueWithNoStoredFormKeepsTheStoredValue)
{
    UserDefaults suite("suite", dir.path());
    DefaultsKey<qint64, PickyBridge> count("count", 0, suite);
    DefaultsKey<std::optional<qint64>, platform::detail::OptionalBridge<qint64, PickyBridge>> maybe("maybe", std::nullopt, suite);
    count.set(5);
    maybe.set(7);

    count.set(13);
    maybe.set(13);
    EXPECT_EQ(count.value(), 5);
    EXPECT_EQ(maybe.value(), 7);
    EXPECT_EQ(count.update([](qint64& v) {
        v = 13;
        return true;
    }),
        5);
    EXPECT_EQ(UserDefaults("suite", dir.path()).value("count").toLongLong(), 5);

    // An absent optional is still how an entry is removed.
    EXPECT_EQ(maybe.update([](std::optional<qint64>& v) {
        v.reset();
        return true;
    }),
        std::nullopt);
    EXPECT_FALSE(suite.persistentDomain().contains("maybe"));
}

TEST_F(UserDefaultsTest, AnyThreadMayUseTheSuiteAndNoticesArriveOnTheMainThread)
{
    std::unique_ptr<UserDefaults> suite;
    std::thread maker([&] {
        suite = std::make_unique<UserDefaults>("suite", dir.path());
        suite->setValue("fromWorker", 1);
    });
    maker.join();
    EXPECT_EQ(suite->thread(), QCoreApplication::instance()->thread());
    bool onMain = false;
    int seen = 0;
    auto subscription = suite->changes().sink([&](const UserDefaults::Change&) {
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++seen;
    });
    std::thread writer([&] {
        suite->update("fromWorker", [](QVariant& v) {
            v = v.toInt() + 1;
            return true;
        });
    });
    writer.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen >= 1; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(suite->value("fromWorker").toInt(), 2);
}

TEST(PropertyList, DamagedBinaryListsFailCleanly)
{
    const QByteArray valid = platform::PropertyList::toBinary(QVariantMap{
        {"list", QVariantList{1, -2, 3.5, QStringLiteral("ü"), QByteArray("ab"), QVariantMap{{"k", true}}}},
        {"text", QStringLiteral("a string of some length")},
    });
    // Every single-byte change and every truncation either still parses or is a PropertyListError.
    for (qsizetype i = 0; i < valid.size(); ++i) {
        for (const char value : {char(0x00), char(0xFF), char(valid[i] ^ 0x10), char(0x0F)}) {
            QByteArray damaged = valid;
            damaged[i] = value;
            try {
                platform::PropertyList::parse(damaged);
            } catch (const platform::PropertyListError&) {
            }
        }
        try {
            platform::PropertyList::parse(valid.left(i));
        } catch (const platform::PropertyListError&) {
        }
    }
    EXPECT_EQ(platform::PropertyList::parse(valid).toMap().value("text").toString(), "a string of some length");
}

// Both programs must find the same file whatever their working folders, so only an absolute
// XDG_CONFIG_HOME counts.
TEST(UserDefaultsDirectory, IgnoresAnEmptyOrRelativeConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString fallback = QDir::homePath() + "/.config/lumaveil";
    const struct {
        const char* value;
        QString expected;
    } cases[] = {
        {"/tmp/cfg", "/tmp/cfg/lumaveil"},
        {"", fallback},
        {"relative/cfg", fallback},
        {"./cfg", fallback},
    };
    for (const auto& c : cases) {
        qputenv("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(UserDefaults::defaultDirectory(), c.expected) << c.value;
    }
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

// A read-only settings folder: the change is in effect in memory and says so with the reason, the suite
// keeps trying while it runs, and the first try after the folder is writable again stores it.
TEST_F(UserDefaultsTest, AChangeARead_OnlyFolderRefusesIsReportedAndStoredOnceTheFolderIsWritable)
{
    writeFile(path(), platform::PropertyList::toBinary(QVariantMap{{"kept", 1}}));
    tovrani::testing::ReadOnlyFolder folder(dir.path());
    UserDefaults suite("suite", dir.path());
    QSignalSpy unsaved(&suite, &UserDefaults::unsavedChangesChanged);
    if (const QString reason = folder.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    EXPECT_FALSE(suite.setValue("made", QStringLiteral("while read-only")));
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.unsavedChangesReason().contains(QStringLiteral("Read-only file system"))) << suite.unsavedChangesReason().toStdString();
    EXPECT_EQ(suite.value("made").toString(), QStringLiteral("while read-only"));
    ASSERT_TRUE(unsaved.wait(10000));
    EXPECT_EQ(unsaved.takeFirst().at(0).toBool(), true);
    EXPECT_FALSE(suite.saveUnsavedChanges());
    EXPECT_EQ(UserDefaults("suite", dir.path()).persistentDomain().keys(), QStringList{"kept"});

    // No call of the program's: the suite's own retry stores it.
    folder.makeWritable();
    ASSERT_TRUE(unsaved.wait(20000));
    EXPECT_EQ(unsaved.takeFirst().at(0).toBool(), false);
    EXPECT_FALSE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.unsavedChangesReason().isEmpty());
    EXPECT_EQ(UserDefaults("suite", dir.path()).value("made").toString(), QStringLiteral("while read-only"));
}

// A transaction's updates of several keys reach the file in one replacement, when it ends.
TEST_F(UserDefaultsTest, ATransactionStoresItsUpdatesOfSeveralKeysTogether)
{
    UserDefaults writer("suite", dir.path());
    UserDefaults reader("suite", dir.path());
    writer.setValue("count", 0);
    QVariantMap seenInside;
    writer.transaction([&] {
        writer.update("count", [](QVariant& v) {
            v = v.toInt() + 1;
            return true;
        });
        EXPECT_EQ(writer.value("count").toInt(), 1);
        writer.setValue("list", QVariantList{1, 2});
        seenInside = platform::PropertyList::parse(readFile(path())).toMap();
        writer.transaction([&] { writer.setValue("nested", true); }); // a nested one joins
        EXPECT_EQ(platform::PropertyList::parse(readFile(path())).toMap(), seenInside);
    });
    EXPECT_EQ(seenInside, (QVariantMap{{"count", qlonglong(0)}}));
    const QVariantMap stored = platform::PropertyList::parse(readFile(path())).toMap();
    EXPECT_EQ(stored.value("count").toInt(), 1);
    EXPECT_EQ(stored.value("list").toList().size(), 2);
    EXPECT_EQ(stored.value("nested"), QVariant(true));
    EXPECT_EQ(UserDefaults("suite", dir.path()).value("count").toInt(), 1);
}

namespace {

// A dictionary {"t": one text} in the binary form, the text of `type` (0x5 one byte a character, 0x7 UTF-8).
QByteArray binaryText(const QByteArray& bytes, int type = 0x5)
{
    using namespace tovrani::testing;
    return binaryPlist(
        {QByteArray(1, char(0xD1)) + QByteArray("\0\0\0\x01\0\0\0\x02", 8), binaryAscii("t"), binaryMarker(type, quint32(bytes.size())) + bytes});
}

QVariant nestedLists(int levels)
{
    QVariant value = QVariantList();
    for (int i = 1; i < levels; ++i)
        value = QVariantList{value};
    return value;
}

} // namespace

// What the reader takes, the writer can store again, and what the writer stores, the reader takes: a text
// counts as the binary form stores it (one byte a character only when all are ASCII), and both stop at
// the same depth. A suite past that is refused when read, not read and then never written again.
TEST(PropertyList, WhatTheReaderTakesTheWriterStoresAgain)
{
    const qsizetype size = qsizetype(33) << 20;
    const QByteArray xmlHead("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>t</key><string>");
    const QByteArray xmlTail("</string></dict></plist>\n");
    const struct {
        const char* name;
        QByteArray data;
        bool isRead;
    } cases[] = {
        {"33 MiB of ASCII in a one-byte text", binaryText(QByteArray(size, 'x')), true},
        {"33 MiB of bytes past 0x7F in a one-byte text", binaryText(QByteArray(size, '\xE9')), false},
        {"one byte past 0x7F after 33 MiB of ASCII", binaryText(QByteArray(size - 1, 'x') + '\xE9'), false},
        {"33 MiB of UTF-8 with one accented letter", binaryText(QByteArray(size - 2, 'x') + "\xC3\xA9", 0x7), false},
        {"40 MiB of ASCII in XML", xmlHead + QByteArray(40 << 20, 'x') + xmlTail, true},
        {"one accented letter in 40 MiB of XML", xmlHead + QByteArray(40 << 20, 'x') + "\xC3\xA9" + xmlTail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariant value;
        try {
            value = platform::PropertyList::parse(c.data);
        } catch (const platform::PropertyListError& error) {
            EXPECT_FALSE(c.isRead) << error.localizedDescription().toStdString();
            EXPECT_TRUE(error.localizedDescription().contains(QLatin1String("67108864 bytes"))) << error.localizedDescription().toStdString();
            continue;
        }
        ASSERT_TRUE(c.isRead);
        EXPECT_FALSE(platform::PropertyList::expansion(value).exceedsBounds());
        EXPECT_EQ(platform::PropertyList::parse(platform::PropertyList::toBinary(value)), value);
    }

    // Refused as a suite: set aside at once (it has not changed for a while), defaults apply.
    QTemporaryDir folder;
    writeSettledFile(folder.filePath("suite.plist"), binaryText(QByteArray(size, '\xE9')));
    UserDefaults suite("suite", folder.path());
    EXPECT_FALSE(suite.value("t").isValid());
    EXPECT_FALSE(suite.unreadableCopy().isEmpty());
    EXPECT_TRUE(suite.setValue("a", 1));

    // 512 nested lists are written and read; 513 are read by neither.
    EXPECT_EQ(platform::PropertyList::parse(platform::PropertyList::toBinary(nestedLists(512))), nestedLists(512));
    EXPECT_THROW(platform::PropertyList::toBinary(nestedLists(513)), platform::PropertyListError);
    EXPECT_THROW(platform::PropertyList::parse(tovrani::testing::deepBinaryPlist(513)), platform::PropertyListError);
}

// Another program deletes the suite and writes a backup in its place, taking its time: the suite takes
// what was written once it is whole, never sets the half-written file aside, and does not write over it
// meanwhile. The changes this program made meanwhile count as not yet saved; they are put on top of the
// file's content once it is taken, and stored. A file still refused once it has been left alone is set
// aside as usual.
TEST_F(UserDefaultsTest, AFileBeingWrittenByAnotherProgramIsTakenOnceWholeAndNeverSetAside)
{
    writeSettledFile(path(), platform::PropertyList::toBinary(QVariantMap{{"a", 1}, {"gone", 1}}));
    UserDefaults suite("suite", dir.path());
    ASSERT_EQ(suite.value("a").toInt(), 1);

    const QString kept = QStringLiteral("backup ").repeated(300);
    const QByteArray backup = platform::PropertyList::toBinary(QVariantMap{{"a", 2}, {"gone", 2}, {"kept", kept}, {"other", 4}});
    {
        PieceWriter writer(path(), backup);
        ASSERT_TRUE(writer.isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return writer.hasBegun(); }, 30000));
        EXPECT_FALSE(suite.setValue("b", 3));
        EXPECT_FALSE(suite.setValue("a", 7));
        EXPECT_FALSE(suite.removeValue("gone"));
        EXPECT_EQ(suite.value("b").toInt(), 3);
        EXPECT_TRUE(suite.hasUnsavedChanges());
        EXPECT_TRUE(suite.isWaitingForFile());
        EXPECT_EQ(readFile(path()), backup.left(backup.size() / 2));
        ASSERT_TRUE(writer.finish());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return suite.value("kept").toString() == kept && !suite.hasUnsavedChanges(); }, 20000));
    EXPECT_FALSE(suite.isWaitingForFile());
    const auto expectStored = [&](const UserDefaults& reader) {
        EXPECT_EQ(reader.value("a").toInt(), 7);
        EXPECT_EQ(reader.value("b").toInt(), 3);
        EXPECT_FALSE(reader.value("gone").isValid());
        EXPECT_EQ(reader.value("kept").toString(), kept);
        EXPECT_EQ(reader.value("other").toInt(), 4);
    };
    expectStored(suite);
    expectStored(UserDefaults("suite", dir.path()));
    EXPECT_TRUE(unreadableCopies(dir.path()).isEmpty());
    EXPECT_TRUE(suite.unreadableCopy().isEmpty());

    // Damaged for good: once left alone, it is kept aside and replaced by what memory holds.
    const QByteArray damaged = QByteArray("bplist00 damaged beyond repair ").repeated(20);
    {
        PieceWriter damager(path(), damaged);
        ASSERT_TRUE(damager.isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return damager.hasBegun(); }, 30000));
        ASSERT_TRUE(damager.finish());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return unreadableCopies(dir.path()).size() == 1; }, 20000));
    EXPECT_EQ(readFile(dir.filePath(unreadableCopies(dir.path()).first())), damaged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suite.unreadableCopy().isEmpty(); }, 20000));
    expectStored(UserDefaults("suite", dir.path()));
}

// The program quits (here the suite is destroyed) while a file another program writes is not yet judged:
// the file is judged as it is then, without waiting for it, and a change made meanwhile is stored, on top
// of the file's content when the file is whole, or in the file that replaces a refused one. A file
// still being written is kept aside under a second name, so what its writer goes on writing is kept too.
TEST_F(UserDefaultsTest, AChangeMadeWhileAFileIsBeingWrittenIsStoredAtQuit)
{
    const QByteArray backup = platform::PropertyList::toBinary(QVariantMap{{"a", 2}, {"kept", QStringLiteral("backup ").repeated(300)}});
    const QByteArray damaged = QByteArray("bplist00 damaged beyond repair ").repeated(20);
    const struct {
        const char* name;
        QByteArray written;
        bool finishesFirst;
        bool isTaken;
    } cases[] = {
        {"a valid file written whole", backup, true, true},
        {"a damaged file written whole", damaged, true, false},
        {"a file still being written", backup, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath("suite.plist");
        writeSettledFile(file, platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
        std::optional<PieceWriter> writer;
        {
            UserDefaults suite("suite", folder.path());
            ASSERT_EQ(suite.value("a").toInt(), 1);
            writer.emplace(file, c.written);
            ASSERT_TRUE(writer->isRunning());
            ASSERT_TRUE(QTest::qWaitFor([&] { return writer->hasBegun(); }, 30000));
            EXPECT_FALSE(suite.setValue("b", 3));
            EXPECT_TRUE(suite.hasUnsavedChanges());
            if (c.finishesFirst) {
                ASSERT_TRUE(writer->finish());
            }
        }
        ASSERT_TRUE(writer->finish());
        UserDefaults after("suite", folder.path());
        EXPECT_EQ(after.value("b").toInt(), 3);
        const QStringList copies = unreadableCopies(folder.path());
        if (c.isTaken) {
            EXPECT_EQ(after.value("a").toInt(), 2);
            EXPECT_EQ(after.value("kept").toString(), QStringLiteral("backup ").repeated(300));
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(after.unreadableCopy().isEmpty());
        } else {
            EXPECT_EQ(after.value("a").toInt(), 1);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(after.unreadableCopy(), folder.filePath(copies.first()));
            EXPECT_EQ(readFile(folder.filePath(copies.first())), c.written);
        }
    }
}

// A refused file is kept under a second name: no byte is copied, however large it claims to be. Where the
// folder cannot hold a second name for it (a link to a file on another file system), it is copied, but
// never past the reader's size bound: a larger one is left as it is, and the suite says why.
TEST_F(UserDefaultsTest, ARefusedFileIsKeptWithoutCopyingItsBytes)
{
    constexpr qint64 sparseBytes = qint64(200) << 20;
    const auto makeSparse = [](const QString& file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, sparseBytes), 0);
        ::close(fd);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    const auto inode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    };
    makeSparse(path());
    const quint64 refused = inode(path());
    {
        UserDefaults suite("suite", dir.path());
        const QString copy = suite.unreadableCopy();
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(inode(copy), refused);
        EXPECT_EQ(QFileInfo(copy).size(), sparseBytes);
        EXPECT_TRUE(suite.isPersistent());
        EXPECT_TRUE(suite.setValue("a", 1));
    }

    tovrani::testing::FullDisk elsewhere;
    if (!elsewhere.unavailableReason().isEmpty())
        GTEST_SKIP() << elsewhere.unavailableReason().toStdString();
    const auto device = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? quint64(info.st_dev) : 0;
    };
    // Where no other file system could be mounted, the folder is on this one and takes a second name.
    if (device(elsewhere.path()) == device(dir.path()))
        GTEST_SKIP() << "no folder on another file system";
    const struct {
        const char* name;
        bool isSparse;
    } cases[] = {{"a small damaged file", false}, {"a file larger than the reader takes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString target = elsewhere.path() + QStringLiteral("/linked.plist");
        const QByteArray damaged("bplist00 damaged beyond repair");
        if (c.isSparse)
            makeSparse(target);
        else
            writeSettledFile(target, damaged);
        ASSERT_TRUE(QFile::link(target, folder.filePath("suite.plist")));
        UserDefaults suite("suite", folder.path());
        const QStringList copies = unreadableCopies(folder.path());
        if (c.isSparse) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_FALSE(suite.isPersistent());
            EXPECT_TRUE(suite.unreadableReason().contains(QLatin1String("larger than"))) << suite.unreadableReason().toStdString();
            EXPECT_EQ(QFileInfo(target).size(), sparseBytes);
        } else {
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(readFile(folder.filePath(copies.first())), damaged);
            EXPECT_TRUE(suite.isPersistent());
            EXPECT_TRUE(QFileInfo(folder.filePath("suite.plist")).isSymLink());
        }
        QFile::remove(target);
    }
}

// Near the bounds, what a set-aside writes still passes the other program's reader (or the two would
// set each other's file aside for ever), and a transaction whose changes cannot be stored leaves memory
// as it was: nothing later writes them.
TEST_F(UserDefaultsTest, WhatTheSuiteWritesNearTheBoundIsReadByTheOtherProgram)
{
    UserDefaults suite("suite", dir.path());
    // The root, the key, the list and its items: exactly as many values as the reader takes.
    const QVariantList items(platform::PropertyList::maxValues - 3, QVariant(1));
    ASSERT_TRUE(suite.setValue("big", items));
    writeSettledFile(path(), "bplist00 damaged beyond repair");
    suite.synchronize();
    ASSERT_EQ(unreadableCopies(dir.path()).size(), 1);
    EXPECT_EQ(suite.unreadableCopy(), dir.filePath(unreadableCopies(dir.path()).first()));
    UserDefaults other("suite", dir.path());
    EXPECT_EQ(other.value("big").toList().size(), items.size());
    EXPECT_EQ(unreadableCopies(dir.path()).size(), 1);

    QSignalSpy unsaved(&suite, &UserDefaults::unsavedChangesChanged);
    const QByteArray stored = readFile(path());
    suite.transaction([&] {
        suite.setValue("small", 1);
        suite.setValue("more", QVariantList{1, 2, 3});
    });
    EXPECT_FALSE(suite.value("small").isValid());
    EXPECT_FALSE(suite.value("more").isValid());
    EXPECT_EQ(readFile(path()), stored);
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_TRUE(suite.hasRefusedChanges());
    ASSERT_TRUE(unsaved.wait(10000));
    EXPECT_TRUE(unsaved.takeFirst().at(0).toBool());
    // Damaged again: what is written in its place is still within bounds.
    writeSettledFile(path(), "bplist00 damaged again");
    suite.synchronize();
    EXPECT_EQ(UserDefaults("suite", dir.path()).value("big").toList().size(), items.size());
    EXPECT_EQ(unreadableCopies(dir.path()).size(), 2);
}

// A file that can be neither read nor set aside: the suite says why, and changes made meanwhile count as
// unsaved (in memory only), so that the program can tell the user and ask before quitting.
TEST_F(UserDefaultsTest, AFileThatCanBeNeitherReadNorSetAsideSaysWhyAndChangesCountAsUnsaved)
{
    const struct {
        const char* name;
        bool isFolder;
        const char* reason;
    } cases[] = {
        {"a folder in place of the file", true, "not a regular file"}, {"a refused file in a read-only folder", false, "Read-only file system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath("suite.plist");
        tovrani::testing::ReadOnlyFolder readOnly(folder.path());
        if (c.isFolder) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            writeSettledFile(file, "bplist00 damaged beyond repair");
            if (const QString reason = readOnly.makeReadOnly(); !reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        }
        UserDefaults suite("suite", folder.path());
        QSignalSpy unreadable(&suite, &UserDefaults::unreadableChanged);
        QSignalSpy unsaved(&suite, &UserDefaults::unsavedChangesChanged);
        EXPECT_FALSE(suite.isPersistent());
        EXPECT_TRUE(suite.unreadableReason().contains(QLatin1String(c.reason))) << suite.unreadableReason().toStdString();
        ASSERT_TRUE(unreadable.wait(10000));
        EXPECT_TRUE(unreadable.takeFirst().at(0).toBool());
        EXPECT_FALSE(suite.hasUnsavedChanges());

        EXPECT_FALSE(suite.setValue("a", 2));
        EXPECT_EQ(suite.value("a").toInt(), 2);
        EXPECT_TRUE(suite.hasUnsavedChanges());
        EXPECT_FALSE(suite.hasRefusedChanges());
        EXPECT_TRUE(suite.unsavedChangesReason().contains(QLatin1String(c.reason))) << suite.unsavedChangesReason().toStdString();
        EXPECT_FALSE(suite.saveUnsavedChanges());
        ASSERT_TRUE(unsaved.wait(10000));
        EXPECT_TRUE(unsaved.takeFirst().at(0).toBool());
        EXPECT_TRUE(unreadableCopies(folder.path()).isEmpty());
    }
}

namespace {

// How many times the records tell of a try to set the suite's refused file aside that failed.
qsizetype failedSetAsides(const platform::ScopedLogCapture& logs)
{
    const auto records = logs.records();
    return std::count_if(records.begin(), records.end(), [](const auto& record) {
        return record.message.contains(QLatin1String("Cannot replace the unreadable settings file"))
               || record.message.contains(QLatin1String("Cannot keep a copy of the unreadable settings file"));
    });
}

} // namespace

// A refused file that cannot be set aside is tried once in each state, by each program: the try's own
// link and unlink (here or in the other program) change only the file's status time, which is no new
// state, so reads neither try again nor log again. Once its folder changes (space freed, writable
// again), the next read tries again and sets it aside.
TEST_F(UserDefaultsTest, ARefusedFileThatCannotBeSetAsideIsTriedOncePerStateUntilItsFolderChanges)
{
    const QByteArray damaged("bplist00 damaged beyond repair");
    const struct {
        const char* name;
        bool isFullDisk;
    } cases[] = {{"a full disk", true}, {"a link to a damaged file in a read-only folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<tovrani::testing::FullDisk> disk;
        QTemporaryDir suiteFolder;
        QTemporaryDir targetFolder;
        std::optional<tovrani::testing::ReadOnlyFolder> readOnly;
        QString folder = suiteFolder.path();
        if (c.isFullDisk) {
            disk.emplace();
            // A file-size limit in place of a full file system frees no space the folder can show.
            if (!disk->isMounted())
                GTEST_SKIP() << "no file system to fill: " << disk->unavailableReason().toStdString();
            folder = disk->path();
            writeSettledFile(folder + QStringLiteral("/suite.plist"), damaged);
            disk->fill();
        } else {
            const QString target = targetFolder.filePath("kept.plist");
            writeSettledFile(target, damaged);
            ASSERT_TRUE(QFile::link(target, suiteFolder.filePath("suite.plist")));
            readOnly.emplace(targetFolder.path());
            if (const QString reason = readOnly->makeReadOnly(); !reason.isEmpty())
                GTEST_SKIP() << reason.toStdString();
        }
        platform::ScopedLogCapture logs;
        UserDefaults first("suite", folder);
        UserDefaults second("suite", folder);
        EXPECT_FALSE(first.isPersistent());
        EXPECT_FALSE(second.isPersistent());
        const qsizetype logged = logs.records().size();
        EXPECT_EQ(failedSetAsides(logs), 2);
        for (int i = 0; i < 20; ++i) {
            first.value("a");
            second.synchronize();
            first.setValue("a", i);
            second.persistentDomain();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(failedSetAsides(logs), 2);
        EXPECT_EQ(logs.records().size(), logged);
        EXPECT_TRUE(unreadableCopies(folder).isEmpty());
        EXPECT_EQ(first.value("a").toInt(), 19);

        if (c.isFullDisk)
            disk->release();
        else
            readOnly->makeWritable();
        EXPECT_EQ(first.value("a").toInt(), 19);
        EXPECT_TRUE(first.isPersistent());
        ASSERT_EQ(unreadableCopies(folder).size(), 1);
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + unreadableCopies(folder).first()), damaged);
        EXPECT_EQ(second.value("a").toInt(), 19);
        EXPECT_TRUE(second.isPersistent());
    }
}

// Another program restores the file, taking its time, while this one's updates run on memory's stale
// record (a queue advanced, a pause, a volume changed; the file holds another volume). Once the file is
// whole, what each update changed is changed likewise in what was restored, in order; an entry the
// restore set otherwise keeps the restore's value, and a value set outright is set again.
TEST_F(UserDefaultsTest, UpdatesMadeWhileAnotherProgramWritesTheFileAreRunAgainOnWhatItWrote)
{
    const QVariantMap stale{{"state", QStringLiteral("playing")}, {"index", 0}, {"volume", 0.5}, {"items", QVariantList{"a", "b"}}};
    writeSettledFile(path(), platform::PropertyList::toBinary(QVariantMap{{"config", stale}, {"set", 1}}));
    UserDefaults suite("suite", dir.path());
    ASSERT_EQ(suite.value("config").toMap().value("items").toList().size(), 2);

    const QVariantList restoredItems{"r1", "r2", "r3"};
    const QVariantMap restored{
        {"state", QStringLiteral("playing")}, {"index", 0}, {"volume", 0.9}, {"items", restoredItems}, {"source", QStringLiteral("backup")}};
    const QString kept = QStringLiteral("backup ").repeated(300);
    const QByteArray backup = platform::PropertyList::toBinary(QVariantMap{{"config", restored}, {"set", 5}, {"kept", kept}});
    const auto change = [&suite](const char* field, const std::function<QVariant(const QVariant&)>& next) {
        suite.update("config", [&](QVariant& value) {
            QVariantMap config = value.toMap();
            config.insert(field, next(config.value(field)));
            value = config;
            return true;
        });
    };
    {
        PieceWriter writer(path(), backup);
        ASSERT_TRUE(writer.isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return writer.hasBegun(); }, 30000));
        change("index", [](const QVariant& index) { return index.toInt() + 1; });
        change("state", [](const QVariant&) { return QStringLiteral("paused"); });
        change("volume", [](const QVariant&) { return 0.2; });
        change("index", [](const QVariant& index) { return index.toInt() + 1; });
        suite.setValue("set", 3);
        const QVariantMap inMemory = suite.value("config").toMap();
        EXPECT_EQ(inMemory.value("index").toInt(), 2);
        EXPECT_EQ(inMemory.value("items").toList().size(), 2);
        EXPECT_TRUE(suite.isWaitingForFile());
        ASSERT_TRUE(writer.finish());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return suite.value("kept").toString() == kept && !suite.hasUnsavedChanges(); }, 20000));
    const auto expectStored = [&](const UserDefaults& reader) {
        const QVariantMap config = reader.value("config").toMap();
        EXPECT_EQ(config.value("items").toList(), restoredItems);
        EXPECT_EQ(config.value("source").toString(), QStringLiteral("backup"));
        EXPECT_EQ(config.value("index").toInt(), 2);
        EXPECT_EQ(config.value("state").toString(), QStringLiteral("paused"));
        EXPECT_EQ(config.value("volume").toDouble(), 0.9);
        EXPECT_EQ(reader.value("set").toInt(), 3);
        EXPECT_EQ(reader.value("kept").toString(), kept);
    };
    expectStored(suite);
    expectStored(UserDefaults("suite", dir.path()));
    EXPECT_TRUE(unreadableCopies(dir.path()).isEmpty());
}

// A change made while the file cannot be read at all is kept in memory, as the user is told; once the
// file can be read again it goes on top of what the file holds and is stored, not dropped.
TEST_F(UserDefaultsTest, AChangeMadeWhileTheFileCannotBeReadIsStoredOnceItCanBe)
{
    const QByteArray stored = platform::PropertyList::toBinary(QVariantMap{{"a", 1}, {"other", 5}});
    const struct {
        const char* name;
        bool isFolder;
    } cases[] = {{"a folder in its place", true}, {"no permission to read it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath("suite.plist");
        writeSettledFile(file, platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
        UserDefaults suite("suite", folder.path());
        ASSERT_EQ(suite.value("a").toInt(), 1);
        if (c.isFolder) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
            // Root reads it anyway: nothing to test there.
            if (const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                ::close(fd);
                continue;
            }
        }
        EXPECT_FALSE(suite.setValue("b", 2));
        EXPECT_FALSE(suite.isPersistent());
        EXPECT_TRUE(suite.hasUnsavedChanges());

        if (c.isFolder) {
            ASSERT_TRUE(QDir(file).removeRecursively());
            writeSettledFile(file, stored);
        } else {
            // Written by another program meanwhile, then readable again.
            ::chmod(QFile::encodeName(file).constData(), 0600);
            writeSettledFile(file, stored);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return suite.isPersistent() && !suite.hasUnsavedChanges(); }, 20000));
        UserDefaults other("suite", folder.path());
        EXPECT_EQ(other.value("b").toInt(), 2);
        EXPECT_EQ(other.value("other").toInt(), 5);
        EXPECT_EQ(suite.value("b").toInt(), 2);
    }
}

// A writer that pauses long in the middle of its write: the half-written file is set aside, under a
// second name. Once the writer ends it whole, that copy is taken after all: its settings are in effect
// (but for one changed since), and the entry naming the copy goes, so nobody is told of it.
TEST_F(UserDefaultsTest, ACopyThatTurnsOutWholeIsTakenAndNoLongerNamed)
{
    writeSettledFile(path(), platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
    UserDefaults suite("suite", dir.path());
    ASSERT_EQ(suite.value("a").toInt(), 1);
    const QString kept = QStringLiteral("backup ").repeated(300);
    const QByteArray backup = platform::PropertyList::toBinary(QVariantMap{{"a", 2}, {"b", 2}, {"kept", kept}});
    PieceWriter writer(path(), backup, PieceWriter::Pause::still);
    ASSERT_TRUE(writer.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.hasBegun(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suite.unreadableCopy().isEmpty(); }, 20000));
    const QString copy = suite.unreadableCopy();
    EXPECT_EQ(suite.value("a").toInt(), 1);
    ASSERT_TRUE(suite.setValue("b", 3));

    ASSERT_TRUE(writer.finish());
    ASSERT_TRUE(QTest::qWaitFor([&] { return suite.value("kept").toString() == kept; }, 20000));
    EXPECT_TRUE(suite.unreadableCopy().isEmpty());
    EXPECT_FALSE(suite.hasUnsavedChanges());
    UserDefaults other("suite", dir.path());
    EXPECT_EQ(other.value("a").toInt(), 2);
    EXPECT_EQ(other.value("b").toInt(), 3);
    EXPECT_TRUE(other.unreadableCopy().isEmpty());
    EXPECT_EQ(readFile(copy), backup); // the copy is left for the user
}

// A suite dated in the future was not just written: once its status time is a moment old, reads take it
// from memory instead of reading the file each time.
TEST_F(UserDefaultsTest, ASuiteDatedInTheFutureIsNotReadAgainAtEveryRead)
{
    writeFile(path(), platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
    const struct timespec future[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), future, 0), 0);
    UserDefaults suite("suite", dir.path());
    ASSERT_EQ(suite.value("a").toInt(), 1);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path()).constData(), IN_OPEN), 0);
    const auto readsWithoutOpening = [&] {
        char events[4096];
        while (::read(watch, events, sizeof events) > 0) {
        }
        suite.value("a");
        return ::read(watch, events, sizeof events) < 0;
    };
    EXPECT_TRUE(QTest::qWaitFor(readsWithoutOpening, 20000));
    EXPECT_TRUE(readsWithoutOpening());
    ::close(watch);
}

// Another program holds the lock (stopped, or slow): a write waits a bounded time, then keeps its change
// in memory and says why. Once the lock is free the change is run again on what the holder wrote and
// stored, with no call of the program's.
TEST_F(UserDefaultsTest, AWriteWaitsABoundedTimeForALockAnotherProgramHolds)
{
    writeSettledFile(path(), platform::PropertyList::toBinary(QVariantMap{{"a", 1}}));
    UserDefaults suite("suite", dir.path());
    ASSERT_EQ(suite.value("a").toInt(), 1);
    QSignalSpy unsaved(&suite, &UserDefaults::unsavedChangesChanged);
    const int holder = ::open(QFile::encodeName(path() + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    std::promise<bool> wrote;
    std::thread writer([&] { wrote.set_value(suite.setValue("b", 2)); });
    auto result = wrote.get_future();
    const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned)
        ::flock(holder, LOCK_UN); // lets the blocked write go
    writer.join();
    ASSERT_TRUE(returned) << "the write waited for the lock without bound";
    EXPECT_FALSE(result.get());
    EXPECT_TRUE(suite.hasUnsavedChanges());
    EXPECT_FALSE(suite.isWaitingForFile());
    EXPECT_TRUE(suite.unsavedChangesReason().contains(QLatin1String("locked"))) << suite.unsavedChangesReason().toStdString();
    EXPECT_EQ(suite.value("b").toInt(), 2);
    ASSERT_TRUE(unsaved.wait(10000));
    EXPECT_TRUE(unsaved.takeFirst().at(0).toBool());
    EXPECT_EQ(platform::PropertyList::parse(readFile(path())).toMap().keys(), QStringList{"a"});

    // The holder writes, then lets the lock go.
    writeFile(path(), platform::PropertyList::toBinary(QVariantMap{{"a", 5}}));
    ::close(holder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !suite.hasUnsavedChanges(); }, 20000));
    UserDefaults other("suite", dir.path());
    EXPECT_EQ(other.value("a").toInt(), 5);
    EXPECT_EQ(other.value("b").toInt(), 2);
}
