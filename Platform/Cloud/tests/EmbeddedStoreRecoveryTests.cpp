// The embedded store after a write that its process never finished, and a store folder that cannot be
// used for a reason on this computer.

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/EmbeddedRecordStore.h"

#include "AwaitTask.h"
#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::CloudAsset;
using platform::CloudError;
using platform::EmbeddedCloudDatabase;
using platform::FieldValue;
using platform::RecordID;
using platform::embedded::RecordStore;
using platform::embedded::StoredRow;
using tovrani::testing::writeFile;

namespace {

QStringList assetFiles(const QString& root)
{
    return QDir(root + "/Assets").entryList(QDir::Files | QDir::Hidden);
}

// Runs `work` in a child process that ends without any cleanup, as a killed one would.
void inAProcessThatDies(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

TEST(EmbeddedStoreRecovery, TheCopiesOfAWriteWhoseProcessEndedAreRemovedUnlessARecordNamesThem)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("store");
    const QString source = dir.filePath("video.mp4");
    writeFile(source, "video");
    {
        RecordStore made(root);
    }

    // A seed killed three files in: the copies are in, the records never were.
    inAProcessThatDies([&] {
        auto& store = *new RecordStore(root); // never destroyed, as in a process that is killed
        store.begin();
        store.assets().beginBatch();
        std::vector<QString> names;
        for (int i = 0; i < 3; ++i)
            store.assets().store(FieldValue(CloudAsset{source}), names);
    });
    ASSERT_EQ(assetFiles(root).size(), 3);
    // A write killed after its commit: its copy is a record's. The store it opens has removed the others.
    QString kept;
    inAProcessThatDies([&] {
        auto& store = *new RecordStore(root);
        store.begin();
        store.assets().beginBatch();
        std::vector<QString> names;
        StoredRow row;
        row.type = "Item";
        row.recordID = RecordID("committed");
        row.creator = row.modifier = "_me";
        row.changeTag = "1";
        row.fields.emplace("asset", store.assets().store(FieldValue(CloudAsset{source}), names));
        store.writeRow(row, false);
        store.commit();
    });
    ASSERT_EQ(assetFiles(root).size(), 1);
    ASSERT_EQ(QDir(root + "/Batches").entryList(QDir::Files).size(), 1) << "its note is left";
    {
        RecordStore reopened(root);
        const auto row = reopened.find(RecordID("committed"));
        ASSERT_TRUE(row.has_value());
        kept = row->fields.at("asset").get<CloudAsset>()->fileURL;
    }
    EXPECT_EQ(assetFiles(root), QStringList{kept});
    EXPECT_TRUE(QDir(root + "/Batches").entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A running write's copies are left alone by a store opening meanwhile.
    RecordStore writer(root);
    writer.assets().beginBatch();
    std::vector<QString> names;
    writer.assets().store(FieldValue(CloudAsset{source}), names);
    {
        RecordStore other(root);
    }
    EXPECT_EQ(assetFiles(root).size(), 2);
    writer.assets().endBatch();
}

TEST(EmbeddedStoreRecovery, AStoreFolderThatCannotBeUsedHereSaysWhatIsWrongAndWhere)
{
    struct Case {
        const char* label;
        std::function<void(const QString& root, const QString& dir)> make;
        const char* says;
        bool needsOrdinaryUser;
    };
    const Case cases[] = {
        {"a dangling link", [](const QString& root, const QString& dir) { QFile::link(dir + "/moved-away", root); }, "which does not exist", false},
        {"a loop", [](const QString& root, const QString&) { QFile::link(root, root); }, "leads back to itself", false},
        {"a read-only folder",
            [](const QString& root, const QString&) {
                QDir().mkpath(root);
                ::chmod(QFile::encodeName(root).constData(), 0555);
            },
            "is read-only", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsOrdinaryUser && ::geteuid() == 0)
            continue; // root writes into any folder
        QTemporaryDir dir;
        const QString root = dir.filePath("com.tovrani.Lumaveil");
        c.make(root, dir.path());
        auto database = std::make_shared<EmbeddedCloudDatabase>(root, [] { return std::optional<QString>("_me"); });
        try {
            cloudtest::await(database->record(RecordID("any")));
            ADD_FAILURE() << "the store opened";
        } catch (const CloudError& error) {
            EXPECT_TRUE(error.isLocalStoreProblem());
            EXPECT_TRUE(error.localizedDescription().contains(root)) << error.localizedDescription().toStdString();
            EXPECT_TRUE(error.localizedDescription().contains(QString::fromUtf8(c.says))) << error.localizedDescription().toStdString();
        }
        ::chmod(QFile::encodeName(root).constData(), 0755);
    }
}
