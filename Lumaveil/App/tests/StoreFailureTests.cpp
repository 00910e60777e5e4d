// A local store that cannot be used at start: the store refuses it without writing to it, and the
// application shows what is wrong, where the file is and that nothing was changed, in the dialog
// service's alert over a window of its own, with "Open Folder" and "Quit".
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/DataStore.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumaveil;

namespace {

// Gives empty bytes when the file can't be opened, the same as for an empty file, so a caller
// can't tell the two apart.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when every byte was taken, so a short write fails the caller's damage step instead of
// passing for a finished one. Truncating first matters when the new content is shorter: half the
// bytes written back must leave a file half as long.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A store of the current schema holding a catalog over many pages, closed (its log folded in).
void makeStore(const QString& folder)
{
    // A local, so the store is closed on return and the damage functions work on a file no one
    // holds open.
    DataStore store(DataStore::StorageOption::custom(folder), QStringLiteral("Lumaveil"));
    Catalog catalog;
    catalog.recordID = QStringLiteral("main_discover_v2");
    // 8 pages of 40 sections make 320 rows, the count the sound store is checked against below;
    // change the two together.
    for (int p = 0; p < 8; ++p) {
        CatalogPage page;
        page.recordID = QStringLiteral("page-%1").arg(p);
        for (int s = 0; s < 40; ++s) {
            ShelfSection section;
            // Page and shelf number keep each ID distinct, and the 120 filler characters add bulk.
            // With its title a section carries about 185 characters, so 320 of them come to some
            // 59,000, well over the 32,768 bytes the truncated case asks for.
            section.recordID = QStringLiteral("section-%1-%2-").arg(p).arg(s) + QString(120, QLatin1Char('x'));
            section.title = QStringLiteral("A shelf with a long enough title to fill the pages %1").arg(s);
            page.sections.push_back(section);
        }
        catalog.pages.push_back(page);
    }
    store.insertCatalog(catalog);
}

// One way a store can be unusable, with the error the store must throw for it and the words the
// alert must show. Both tests run over the same cases.
struct FailureCase {
    // Labels the failure trace and, with spaces turned to hyphens, names the saved picture: "a
    // damaged page" gives store-failure-a-damaged-page.png.
    const char* name;
    DataStoreError::Reason reason;
    // Only a part of the alert's informative text; it is looked for with contains().
    QString shownReason;
    // Damages the closed store file.
    std::function<bool(const QString& file)> damage;
};

std::vector<FailureCase> failureCases()
{
    return {
        {"not a database", DataStoreError::Reason::notADatabase, QStringLiteral("is damaged or is not a Lumaveil library"),
            [](const QString& file) {
                QByteArray bytes = readAll(file);
                // An SQLite file begins with a 100-byte header that opens with its format string.
                // With that gone the file isn't recognised as a database at all, whatever follows.
                bytes.replace(0, 100, QByteArray(100, 'x'));
                return writeAll(file, bytes);
            }},
        {"truncated", DataStoreError::Reason::damaged, QStringLiteral("is damaged: part of it can't be read"),
            [](const QString& file) {
                const QByteArray bytes = readAll(file);
                // The header survives, so the file still passes for a database, but pages it
                // refers to are gone. A file of 32,768 bytes or less is turned down, as it would
                // hold too little for the cut to be a fair trial.
                return bytes.size() > 8 * 4096 && writeAll(file, bytes.left(bytes.size() / 2));
            }},
        {"a damaged page", DataStoreError::Reason::damaged, QStringLiteral("is damaged: part of it can't be read"),
            [](const QString& file) {
                QByteArray bytes = readAll(file);
                const qsizetype pages = bytes.size() / 4096;
                if (pages < 8)
                    return false;
                // Overwrites one whole page in the middle and keeps the file's length. With 20
                // pages that is index 10, bytes 40960 to 45055. At least 8 pages puts the index at
                // 4 or above, so the header in the first page is never touched.
                bytes.replace((pages / 2) * 4096, 4096, QByteArray(4096, char(0xA5)));
                return writeAll(file, bytes);
            }},
        {"newer", DataStoreError::Reason::newerVersion, QStringLiteral("was saved by a newer version of Lumaveil"),
            [](const QString& file) {
                SQLite::Database database(file.toStdString(), SQLite::OPEN_READWRITE);
                // user_version is a number SQLite keeps in the file for the application's use, so
                // the content stays sound and only the version is out of reach. The connection
                // closes on return, before the caller reads the file; an SQL failure throws
                // instead of returning false.
                database.exec("PRAGMA user_version=99");
                return true;
            }},
        {"read-only", DataStoreError::Reason::readOnly, QStringLiteral("is read-only"),
            [](const QString& file) { return QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther); }},
    };
}

bool canMakeReadOnlyFiles()
{
    // The superuser writes to read-only files.
    return ::geteuid() != 0;
}

} // namespace

TEST(StoreFailure, AnUnusableStoreIsRefusedWithItsReasonAndLeftAsItWas)
{
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        // Passes over this case alone; GTEST_SKIP would end the whole test and the remaining cases
        // with it.
        if (c.reason == DataStoreError::Reason::readOnly && !canMakeReadOnlyFiles())
            continue;
        QTemporaryDir folder;
        makeStore(folder.path());
        const QString file = folder.filePath(QStringLiteral("Lumaveil.sqlite"));
        ASSERT_TRUE(c.damage(file));
        // Taken after the damage, so a later difference can only come from the attempt to open the
        // store.
        const QByteArray before = readAll(file);
        try {
            DataStore store(DataStore::StorageOption::custom(folder.path()), QStringLiteral("Lumaveil"));
            // Reached only when the constructor didn't throw. The failure isn't fatal, so the
            // other cases still run.
            ADD_FAILURE() << "the store opened";
        } catch (const DataStoreError& error) {
            EXPECT_EQ(error.reason(), c.reason) << error.localizedDescription().toStdString();
            EXPECT_EQ(error.storePath(), file);
        }
        EXPECT_EQ(readAll(file), before) << "the refused store was written to";
    }

    // A sound store opens, and again after it was closed.
    QTemporaryDir folder;
    makeStore(folder.path());
    DataStore store(DataStore::StorageOption::custom(folder.path()), QStringLiteral("Lumaveil"));
    EXPECT_EQ(store.rowCount("catalog_sections"), 8 * 40);
}

// The application's start on each store: the alert over its own window says what, where and that nothing
// changed; "Open Folder" shows the file and the alert again, "Quit" ends the start with status 1.
TEST(StoreFailure, TheApplicationShowsTheAlertOpensTheFolderAndQuits)
{
    QTemporaryDir home;
    // Set before any AppServices is built, so folders looked up through these variables lie in the
    // temporary home.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
    tovrani::QuickDialogService dialogs;
    tovrani::DialogService::setShared(&dialogs);
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        if (c.reason == DataStoreError::Reason::readOnly && !canMakeReadOnlyFiles())
            continue;
        QTemporaryDir folder;
        makeStore(folder.path());
        const QString file = folder.filePath(QStringLiteral("Lumaveil.sqlite"));
        ASSERT_TRUE(c.damage(file));
        const QByteArray before = readAll(file);

        // The user answers the alert as it comes: first "Open Folder", then "Quit".
        QStringList shownTitles;
        QStringList shownTexts;
        QList<QUrl> revealed;
        QTimer user;
        user.setInterval(20);
        // Stands in for the user while the AppServices constructor below is still running: the
        // ticks arrive from the event loop that runs while the alert waits for its answer.
        QObject::connect(&user, &QTimer::timeout, [&] {
            QQuickWindow* window = nullptr;
            for (QWindow* candidate : QGuiApplication::topLevelWindows())
                if (candidate->objectName() == QLatin1String("startUpFailureWindow") && candidate->isVisible())
                    window = qobject_cast<QQuickWindow*>(candidate);
            QObject* dialog = window ? window->findChild<QObject*>(QStringLiteral("alertDialog")) : nullptr;
            // A property never set reads as false, so a new alert starts unanswered, while one
            // already clicked but not yet gone is passed over.
            if (!dialog || dialog->property("answeredByTest").toBool() || !dialog->property("opened").toBool())
                return;
            // No title recorded yet means this is the first alert, answered with button 1, "Open
            // Folder"; the next gets button 0, "Quit".
            auto* button = tovrani::QuickHarness::findItem(window->contentItem(), shownTitles.isEmpty() ? "alertButton1" : "alertButton0");
            if (!button || !tovrani::QuickHarness::isShown(button))
                return;
            // A few ticks after it opened, as a hand would answer (and its layout has settled for the grab).
            const int ticks = dialog->property("ticksOpen").toInt() + 1;
            dialog->setProperty("ticksOpen", ticks);
            if (ticks < 5)
                return;
            // Marked before the grab and the click, so a later tick that still finds this dialog
            // can't answer it twice.
            dialog->setProperty("answeredByTest", true);
            if (const QString output = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"); !output.isEmpty() && shownTitles.isEmpty())
                window->grabWindow().save(
                    QStringLiteral("%1/store-failure-%2.png").arg(output, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
            // Read before the click, since the answer may take the dialog away.
            shownTitles << dialog->property("messageText").toString();
            shownTexts << dialog->property("informativeText").toString();
            const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        });
        user.start();

        // Empty until exit is called, which tells "never called" from a status of 0.
        std::optional<int> exitStatus;
        AppServices::Dependencies d;
        d.superviseAgent = false;
        d.makeCatalogManager = false;
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [](const QString&, const std::optional<QVariantMap>&) {};
        d.setExternalIdentity = [](const std::optional<QString>&) {};
        d.storeFolder = folder.path();
        // Records the status and returns, so the test process lives on; the constructor must then
        // leave by throwing, as expected below.
        d.exit = [&](int status) { exitStatus = status; };
        d.openFolder = [&](const QUrl& url) { revealed << url; };
        EXPECT_THROW(AppServices services(d), DataStoreError);
        user.stop();

        EXPECT_EQ(exitStatus, std::optional(1));
        // Exactly one entry, and it names the store file itself, not its folder.
        EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(file)});
        // Two equal titles show that the alert came back after "Open Folder". Fatal, because
        // front() below needs a filled list.
        ASSERT_EQ(shownTitles, (QStringList{QStringLiteral("Lumaveil can't open its library"), QStringLiteral("Lumaveil can't open its library")}));
        EXPECT_TRUE(shownTexts.front().contains(c.shownReason)) << shownTexts.front().toStdString();
        EXPECT_TRUE(shownTexts.front().contains(QStringLiteral("File: ") + file)) << shownTexts.front().toStdString();
        EXPECT_TRUE(shownTexts.front().contains(QStringLiteral("Nothing was changed"))) << shownTexts.front().toStdString();
        EXPECT_EQ(readAll(file), before);
        // Objects handed to deleteLater() are deleted now, as no event loop runs between cases;
        // the next case then doesn't meet this one's leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The service is a local of this test, so the shared pointer to it is cleared before it goes.
    tovrani::DialogService::setShared(nullptr);
}
