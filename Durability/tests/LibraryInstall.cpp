/*
 * Stages made-up downloads, installs them through a real DataStore and Library, and reads the
 * result back. The steps share no memory, only the naming and content helpers, which derive every
 * path and byte from the generation number; a check in another process can therefore rebuild what
 * an install had to leave. A generation has to be staged before it is installed, since the install
 * only hands paths to the library. The checks open their own DataStore: one goes from rows to
 * files, the other from files back to rows.
 */
#include "Durability/tests/LibraryInstall.h"

#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace lumaveil::durability {

namespace {

struct Part {
    const char* download;
    const char* installed; // under Library/
};
// Installer::install picks entries by index, so reordering this table would hand files to the
// wrong arguments and still compile.
constexpr Part parts[] = {
    {"video", "Assets/%1.mov"},
    {"thumb", "Thumbnails/%1.heic"},
    {"large", "Thumbnails/%1-large.heic"},
    {"preview", "Thumbnails/%1-preview.mov"},
    {"preview-large", "Thumbnails/%1-preview-large.mov"},
};

// Generation 7 gives "dl-7". installedGenerations cuts off the three-character prefix again, so
// both must change together.
QString itemName(qint64 generation)
{
    return QStringLiteral("dl-%1").arg(generation);
}

QString downloadPath(const QString& downloads, qint64 generation, const Part& part)
{
    return downloads + QStringLiteral("/%1-%2").arg(itemName(generation), QString::fromLatin1(part.download));
}

// arg() fills only the pattern, so a "%1" in the directory path stays as it is.
QString installedPath(const QString& directory, const QString& item, const Part& part)
{
    return directory + QStringLiteral("/Library/") + QString::fromLatin1(part.installed).arg(item);
}

// The text names both part and generation, so a truncated file or one from another install
// compares unequal. For generation 7 the video is "video of g7;" 60000 times, 720000 bytes; the
// thumbnail is 50 repeats, 600 bytes.
QByteArray contentOf(qint64 generation, const Part& part)
{
    return QStringLiteral("%1 of g%2;")
        .arg(QString::fromLatin1(part.download))
        .arg(generation)
        .repeated(part.download[0] == 'v' ? 60000 : 50)
        .toUtf8();
}

[[noreturn]] void wrong(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

} // namespace

void stageInstall(const QString& downloads, qint64 generation)
{
    QDir().mkpath(downloads);
    for (const Part& part : parts) {
        QFile file(downloadPath(downloads, generation, part));
        const QByteArray bytes = contentOf(generation, part);
        // write() may only fill QFile's buffer; flush() hands the bytes to the system, so a lack
        // of space shows here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            wrong(QStringLiteral("cannot stage ") + file.fileName());
    }
}

// Members are built in declaration order: settings needs suite, and library needs store, dialogs
// and settings. Library is destroyed first, before what it points to.
struct Installer::State {
    State(const QString& folder, const QString& downloadFolder)
        : directory(folder)
        , downloads(downloadFolder)
        , suite(QStringLiteral("com.tovrani.Lumaveil"), folder + QStringLiteral("/config"))
        , settings(suite)
        , store(DataStore::StorageOption::custom(folder), QStringLiteral("Lumaveil"))
        , library(store, services())
    {
    }
    // Runs from the initializer list while State is still under construction, so it may touch only
    // members declared before library.
    Library::Services services()
    {
        Library::Services services;
        services.analytics = StoreAnalytics{[](const QString&, const QVariantMap&) {}, [](const QVariantMap&) {}};
        services.dialogs = &dialogs;
        services.settings = &settings;
        services.removeFromPlaylists = [](const QString&) {};
        return services;
    }

    QString directory;
    QString downloads;
    platform::UserDefaults suite;
    MainSettings settings;
    tovrani::FakeDialogService dialogs;
    DataStore store;
    Library library;
};

Installer::Installer(const QString& directory, const QString& downloads) : m_state(std::make_unique<State>(directory, downloads)) {}

Installer::~Installer() = default;

void Installer::install(qint64 generation)
{
    // This is the downloads folder, not the library root.
    const QString& directory = m_state->downloads;
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(itemName(generation))));
    record.setTitle(QStringLiteral("Install %1").arg(generation));
    record.setType(QStringLiteral("video"));
    record.setAppVersion(QStringLiteral("3"));
    // The thumbnail is passed before the video, unlike the order in the table.
    tovrani::waitFor(m_state->library.addDownloadedLumaveil(record, downloadPath(directory, generation, parts[1]),
        downloadPath(directory, generation, parts[0]), downloadPath(directory, generation, parts[2]), downloadPath(directory, generation, parts[3]),
        downloadPath(directory, generation, parts[4])));
}

QList<qint64> installedGenerations(const QString& directory)
{
    QList<qint64> generations;
    DataStore store(DataStore::StorageOption::custom(directory), QStringLiteral("Lumaveil"));
    for (const Lumaveil& row : store.allLumaveils()) {
        const QString item = row.identifier.value_or(QString());
        bool ok = false;
        // "dl-12" yields 12. A row without an identifier becomes an empty string and fails the
        // check below.
        const qint64 generation = item.mid(3).toLongLong(&ok);
        if (!item.startsWith(QLatin1String("dl-")) || !ok)
            wrong(QStringLiteral("a row names ") + item);
        for (const Part& part : parts) {
            QFile file(installedPath(directory, item, part));
            if (!file.open(QIODevice::ReadOnly))
                wrong(QStringLiteral("the row %1 has no %2").arg(item, QString::fromLatin1(part.download)));
            if (file.readAll() != contentOf(generation, part))
                wrong(QStringLiteral("the %1 of %2 is not whole").arg(QString::fromLatin1(part.download), item));
        }
        generations.append(generation);
    }
    return generations;
}

QStringList unnamedLibraryFiles(const QString& directory)
{
    QSet<QString> named;
    DataStore store(DataStore::StorageOption::custom(directory), QStringLiteral("Lumaveil"));
    for (const Lumaveil& row : store.allLumaveils())
        for (const Part& part : parts)
            named.insert(installedPath(directory, row.identifier.value_or(QString()), part));
    QStringList unnamed;
    for (const char* folder : {"/Library/Assets", "/Library/Thumbnails"}) {
        const QDir dir(directory + QLatin1String(folder));
        // Without the Hidden filter, leftovers whose names start with a dot would go unnoticed. A
        // folder that does not exist lists nothing.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!named.contains(dir.filePath(name)))
                unnamed.append(dir.filePath(name));
        }
    }
    return unnamed;
}

} // namespace lumaveil::durability
