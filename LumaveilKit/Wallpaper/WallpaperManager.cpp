/*
 * Builds, reads and judges the system's wallpaper store, a property list that says which aerial
 * each display and space shows. A write assembles a whole tree, either from nothing or by editing
 * the stored one, and replaces the file with it; the public tasks run this off the main thread.
 * Checks read the file anew, reduce it to a snapshot of ID sets and compare that with the expected
 * selection, and a mismatch can then be classified as a system rewrite or a user's change. The
 * system version picks entry shapes and reading rules, so writer and reader must agree on it.
 */
#include "LumaveilKit/Wallpaper/WallpaperManager.h"

#include "LumaveilKit/Wallpaper/WallpaperError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/System/SystemVersion.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "Platform/Defaults/PlistNesting.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaveil {

using namespace wallpaperplist;

namespace {

// From this version on, an entry for a display has separate Desktop and Idle slots instead of one
// Linked slot.
constexpr platform::OperatingSystemVersion modernVersion{27, 0, 0};

// Takes the first set by value so that a caller can move its running total in and avoid copying it
// at every step.
AerialIDSet unite(AerialIDSet a, const AerialIDSet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// False when either set is empty.
bool hasCommonElement(const AerialIDSet& a, const AerialIDSet& b)
{
    for (const QString& value : a) {
        if (b.count(value))
            return true;
    }
    return false;
}

// An empty subset is contained in everything, so a caller that needs a real match has to rule that
// case out first; matchesExpected does so by returning early on an empty selection.
bool isSubset(const AerialIDSet& subset, const AerialIDSet& set)
{
    for (const QString& value : subset) {
        if (!set.count(value))
            return false;
    }
    return true;
}

// "Choices" as a list of dictionaries; none when it is missing or holds anything else.
std::optional<std::vector<plist_t>> choiceDictionaries(plist_t content)
{
    plist_t choices = item(content, "Choices");
    if (!isArray(choices))
        return std::nullopt;
    // One element that is no dictionary voids the whole list, so callers get all choices or none.
    // An empty array still gives an empty list. The nodes belong to the content's tree and must
    // not be used after it is freed.
    std::vector<plist_t> result = elements(choices);
    for (plist_t choice : result) {
        if (!isDictionary(choice))
            return std::nullopt;
    }
    return result;
}

// Levels below this are not walked: a parsed tree that deep holds nothing the store's shapes use, and
// each level costs a frame of the stack.
constexpr int maxWalkDepth = tovrani::NestingCheck::maxDepth;

using TreeWalk = AerialIDSet (*)(plist_t, int);

// `walk` applied to every element of an array or every value of a dictionary, united with what `own`
// finds in the dictionary itself; anything else holds nothing.
AerialIDSet uniteOverTree(plist_t value, int depth, TreeWalk walk, const std::function<AerialIDSet(plist_t)>& own = {})
{
    AerialIDSet ids;
    // Anything deeper counts as holding nothing; the walk goes on with the other branches and does
    // not fail.
    if (depth > maxWalkDepth)
        return ids;
    if (isArray(value)) {
        for (plist_t element : elements(value))
            ids = unite(std::move(ids), walk(element, depth + 1));
        return ids;
    }
    if (!isDictionary(value))
        return ids;
    // The dictionary is looked at as a whole before its values are walked one by one. A walk
    // without this step finds IDs only where it stops by itself, as legacySpaceAerialIDsBelow does
    // at an entry.
    if (own)
        ids = own(value);
    for (const auto& [key, child] : entries(value))
        ids = unite(std::move(ids), walk(child, depth + 1));
    return ids;
}

// Collects the IDs in the container's own Content and follows only its Linked, Desktop and Idle
// dictionaries, so an ID under any other key is not found. With A in Content and B below Idle the
// result is {A, B}; the stricter rule that both slots must agree is applied in aerialIDsInEntry.
AerialIDSet containerAerialIDs(plist_t container, int depth)
{
    AerialIDSet ids;
    if (depth > maxWalkDepth || !isDictionary(container))
        return ids;
    if (plist_t content = dictionaryItem(container, "Content"))
        ids = WallpaperManager::aerialAssetIDs(content);
    for (const char* key : {"Linked", "Desktop", "Idle"}) {
        if (plist_t nested = dictionaryItem(container, key))
            ids = unite(std::move(ids), containerAerialIDs(nested, depth + 1));
    }
    return ids;
}

AerialIDSet foreignProvidersBelow(plist_t value, int depth)
{
    // The "Linked", "Desktop" and "Idle" dictionaries are values of the dictionary, so the walk over
    // every value sees their choices; walking them once more would double the work at every level.
    return uniteOverTree(value, depth, &foreignProvidersBelow, [](plist_t dictionary) {
        AerialIDSet providers;
        if (const auto choices = choiceDictionaries(dictionaryItem(dictionary, "Content"))) {
            for (plist_t choice : *choices) {
                if (dictionarySize(choice) == 0)
                    continue;
                // The aerials provider and "default" are the ones this code writes itself, so only
                // another name counts as foreign. A choice without a provider string is passed
                // over.
                const auto provider = stringValue(item(choice, "Provider"));
                if (provider && *provider != QLatin1String(WallpaperManager::aerialsProvider) && *provider != QLatin1String("default"))
                    providers.insert(*provider);
            }
        }
        return providers;
    });
}

// Finds IDs wherever a container sits, for example under the Displays of a space. Nested
// containers are reached more than once, from several levels above them, and the set merges the
// repeats. Passing the depth on keeps the inner walk within the same limit as the outer one.
AerialIDSet referencedAerialIDsBelow(plist_t value, int depth)
{
    return uniteOverTree(value, depth, &referencedAerialIDsBelow, [depth](plist_t dictionary) { return containerAerialIDs(dictionary, depth); });
}

AerialIDSet legacySpaceAerialIDsBelow(plist_t value, int depth)
{
    // A dictionary with a "Type" is an entry; any other is searched for entries.
    if (isDictionary(value) && item(value, "Type"))
        return WallpaperManager::aerialIDsInEntry(value);
    // Arrays and untyped dictionaries, such as a space with Default and Displays, only lead on to
    // the entries in them.
    return uniteOverTree(value, depth, &legacySpaceAerialIDsBelow);
}

// The store's bytes as a tree; nothing when they are no property list, or one nested beyond what the
// readers walk (such a file is left as it is).
PlistValue parseStore(const QByteArray& data, QString* refusal = nullptr)
{
    // Tested on the raw bytes, so a list beyond the limits never becomes a tree that later walks
    // and copies would recurse into.
    if (platform::plistNestingProblem(data, platform::storedPlistLimits)) {
        if (refusal)
            *refusal = QStringLiteral("the property list is nested too deeply");
        return {};
    }
    // On success the refusal text keeps whatever it held before, so it means something only when
    // no tree comes back.
    PlistValue root = PlistValue::fromData(data);
    if (!root && refusal)
        *refusal = QStringLiteral("the data is not a property list");
    return root;
}

// Takes over the content and returns a node nobody owns yet: the caller must put it into a tree,
// or it leaks. A new slot counts as set and used at the same moment.
plist_t newSlot(plist_t content, const QDateTime& timestamp)
{
    plist_t slot = plist_new_dict();
    set(slot, QStringLiteral("Content"), content);
    set(slot, QStringLiteral("LastSet"), newDate(timestamp));
    set(slot, QStringLiteral("LastUse"), newDate(timestamp));
    return slot;
}

int countOf(plist_t root, const char* key)
{
    return int(dictionarySize(dictionaryItem(root, key)));
}

} // namespace

WallpaperManager::WallpaperManager(
    std::optional<QString> storePathOverride, platform::SystemRoot systemRoot, platform::ProcessControl& processControl, tovrani::Clock& clock)
    : m_storePathOverride(std::move(storePathOverride))
    , m_systemRoot(std::move(systemRoot))
    , m_processControl(processControl)
    , m_clock(clock)
{
    tovrani::registerLogEmoji(QStringLiteral("\U0001F5BC\uFE0F"));
    // With a store path of the caller's own, the constructor leaves the system's location alone.
    if (!m_storePathOverride)
        moveEarlierStore();
}

void WallpaperManager::moveEarlierStore() const
{
    const QString earlier = m_systemRoot.resolve(QString::fromLatin1(earlierStoreSystemPath));
    struct stat info {};
    // lstat does not follow links, so a symbolic link under the earlier name stays where it is, as
    // does anything else that is not a regular file.
    if (::lstat(QFile::encodeName(earlier).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const QString current = storePath();
    // The rename needs the target's folder to exist. The result is not looked at, because a
    // failure here makes the rename fail and be logged.
    QDir().mkpath(QFileInfo(current).path());
    // No replacing: an index already in place is the current one.
    if (::renameat2(AT_FDCWD, QFile::encodeName(earlier).constData(), AT_FDCWD, QFile::encodeName(current).constData(), RENAME_NOREPLACE) != 0) {
        // An index already present at the current path ends here too; the earlier file then stays
        // in place.
        tovrani::logWarn(QStringLiteral("The earlier wallpaper store index %1 was not moved to %2: %3")
                             .arg(earlier, current, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    tovrani::logInfo(QStringLiteral("Moved the wallpaper store index from %1 to %2").arg(earlier, current));
    // Only empty folders go (rmdir), up to the vendor-named one.
    QString folder = QFileInfo(earlier).path();
    // At most two folders go, the one that held the index and its parent; a folder that still
    // holds something ends the loop before its parent is tried.
    for (int level = 0; level < 2 && ::rmdir(QFile::encodeName(folder).constData()) == 0; ++level)
        folder = QFileInfo(folder).path();
}

QString WallpaperManager::storePath() const
{
    // An override is used as it is and is not placed under the system root.
    if (m_storePathOverride)
        return *m_storePathOverride;
    return m_systemRoot.resolve(QString::fromLatin1(storeSystemPath));
}

QUrl WallpaperManager::storeURL() const
{
    return QUrl::fromLocalFile(storePath());
}

QUrl WallpaperManager::storeDirectoryURL() const
{
    return QUrl::fromLocalFile(QFileInfo(storePath()).path());
}

// The answer selects the shape written for displays and the rules by which makeSnapshot and
// matchesExpected read. Code that calls both should ask once and pass the same value to each, as
// isConfiguredForAerials does.
bool WallpaperManager::isModernSystem() const
{
    return platform::SystemVersion::isAtLeast(m_systemRoot, modernVersion);
}

// MARK: Shapes

PlistValue WallpaperManager::makeAerialChoice(const QString& assetID)
{
    // The asset ID is wrapped twice: a dictionary holding it is turned into a binary property
    // list, and those bytes become the Configuration data of the choice. aerialAssetIDs unwraps it
    // the same way in reverse, so the key and the nesting have to change in both places together.
    PlistValue configuration(plist_new_dict());
    set(configuration.get(), QStringLiteral("assetID"), newString(assetID));
    const QByteArray encoded = toBinary(configuration.get());
    PlistValue choice(plist_new_dict());
    set(choice.get(), QStringLiteral("Provider"), newString(QString::fromLatin1(aerialsProvider)));
    set(choice.get(), QStringLiteral("Files"), plist_new_array());
    set(choice.get(), QStringLiteral("Configuration"), newData(encoded));
    return choice;
}

PlistValue WallpaperManager::makeAerialEntry(const QString& aerialID, const QDateTime& timestamp, bool modern)
{
    // The modern shape carries the same aerial in two slots, Desktop and Idle, under the type
    // "individual"; the earlier one has a single Linked slot. aerialIDsInEntry accepts an ID of an
    // individual entry only when both slots show it, so filling just one would read back as no
    // aerial at all.
    PlistValue choice = makeAerialChoice(aerialID);
    auto makeContent = [&](bool withOptionValues) {
        plist_t content = plist_new_dict();
        plist_t choices = plist_new_array();
        // A node has one parent, which frees it, and the modern shape needs the choice twice. Each
        // content therefore gets its own copy, and the original is freed with its owner at the end
        // of the method.
        plist_array_append_item(choices, plist_copy(choice.get()));
        set(content, QStringLiteral("Choices"), choices);
        if (withOptionValues)
            set(content, QStringLiteral("EncodedOptionValues"), newString(QString::fromLatin1(nullPlaceholder)));
        set(content, QStringLiteral("Shuffle"), newString(QString::fromLatin1(nullPlaceholder)));
        return content;
    };
    PlistValue entry(plist_new_dict());
    if (modern) {
        set(entry.get(), QStringLiteral("Desktop"), newSlot(makeContent(true), timestamp));
        set(entry.get(), QStringLiteral("Idle"), newSlot(makeContent(true), timestamp));
        set(entry.get(), QStringLiteral("Type"), newString(QStringLiteral("individual")));
    } else {
        set(entry.get(), QStringLiteral("Linked"), newSlot(makeContent(false), timestamp));
        set(entry.get(), QStringLiteral("Type"), newString(QStringLiteral("linked")));
    }
    return entry;
}

PlistValue WallpaperManager::makeDefaultDesktopEntry(const QDateTime& timestamp)
{
    // The option values are a property list encoded into data as well, here one whose "values"
    // dictionary is empty.
    PlistValue optionValues(plist_new_dict());
    set(optionValues.get(), QStringLiteral("values"), plist_new_dict());
    const QByteArray encoded = toBinary(optionValues.get());

    // foreignProvidersBelow leaves the provider "default" out, so this entry does not later look
    // like a wallpaper the user picked.
    plist_t choice = plist_new_dict();
    set(choice, QStringLiteral("Provider"), newString(QStringLiteral("default")));
    set(choice, QStringLiteral("Files"), plist_new_array());
    set(choice, QStringLiteral("Configuration"), newData(QByteArray()));
    plist_t choices = plist_new_array();
    // The raw nodes need no cleanup of their own: each is handed to the node above it, and the
    // entry owns them all in the end.
    plist_array_append_item(choices, choice);
    plist_t content = plist_new_dict();
    set(content, QStringLiteral("Choices"), choices);
    set(content, QStringLiteral("EncodedOptionValues"), newData(encoded));
    set(content, QStringLiteral("Shuffle"), newString(QString::fromLatin1(nullPlaceholder)));

    PlistValue entry(plist_new_dict());
    set(entry.get(), QStringLiteral("Desktop"), newSlot(content, timestamp));
    set(entry.get(), QStringLiteral("Type"), newString(QStringLiteral("desktop")));
    return entry;
}

PlistValue WallpaperManager::makeDefaultTree()
{
    // AllSpacesAndDisplays gets a placeholder string and not a dictionary, so aerialIDsInEntry
    // reads no aerial from it. The tree serves both as the reset state and as the starting point
    // for a display write when no store exists.
    PlistValue tree(plist_new_dict());
    set(tree.get(), QStringLiteral("AllSpacesAndDisplays"), newString(QString::fromLatin1(nullPlaceholder)));
    set(tree.get(), QStringLiteral("SystemDefault"), plist_new_dict());
    set(tree.get(), QStringLiteral("Spaces"), plist_new_dict());
    set(tree.get(), QStringLiteral("Displays"), plist_new_dict());
    return tree;
}

// True only when at least one choice names a provider and none of them is the aerials one. A lone
// "default" gives true, "default" beside the aerials provider gives false, and so does a desktop
// without content, valid choices or any provider name.
bool WallpaperManager::isNonAerialDesktop(plist_t desktop)
{
    if (dictionarySize(desktop) == 0)
        return false;
    plist_t content = dictionaryItem(desktop, "Content");
    if (dictionarySize(content) == 0)
        return false;
    const auto choices = choiceDictionaries(content);
    if (!choices)
        return false;
    QStringList providers;
    for (plist_t choice : *choices) {
        if (dictionarySize(choice) == 0)
            continue;
        if (auto provider = stringValue(item(choice, "Provider")))
            providers << *provider;
    }
    return !providers.isEmpty() && !providers.contains(QString::fromLatin1(aerialsProvider));
}

// Decides what the shared entry becomes when the displays do not all show one aerial. An empty
// entry turns into the placeholder, a desktop entry of another provider is kept, and the rest,
// such as an aerial entry from an earlier write, is replaced by the default desktop.
PlistValue WallpaperManager::allSpacesValueForMixedSelection(plist_t existing, const QDateTime& timestamp)
{
    if (dictionarySize(existing) == 0)
        return PlistValue(newString(QString::fromLatin1(nullPlaceholder)));
    // A tree nested deeper than a store may be is not copied (libplist's copy recurses once per level).
    if (stringValue(item(existing, "Type")) == QStringLiteral("desktop") && isNonAerialDesktop(dictionaryItem(existing, "Desktop"))
        && nestsAtMost(existing, maxWalkDepth))
        return PlistValue(plist_copy(existing));
    return makeDefaultDesktopEntry(timestamp);
}

// MARK: Readers

AerialIDSet WallpaperManager::aerialAssetIDs(plist_t content)
{
    AerialIDSet ids;
    const auto choices = choiceDictionaries(content);
    if (!choices)
        return ids;
    for (plist_t choice : *choices) {
        if (dictionarySize(choice) == 0 || stringValue(item(choice, "Provider")) != QString::fromLatin1(aerialsProvider))
            continue;
        const auto configuration = dataValue(item(choice, "Configuration"));
        if (!configuration)
            continue;
        // The Configuration data is a property list of its own, so it is parsed under the same
        // nesting limit as the store. A choice whose data yields no string asset ID adds nothing,
        // and the remaining choices still count.
        PlistValue decoded = parseStore(*configuration);
        if (auto assetID = stringValue(item(decoded.get(), "assetID")))
            ids.insert(*assetID);
    }
    return ids;
}

AerialIDSet WallpaperManager::aerialIDsInContainer(plist_t container)
{
    return containerAerialIDs(container, 0);
}

// An individual entry shows an aerial only if Desktop and Idle both do: {A} with {A, B} gives {A},
// while {A} with {B} or a missing slot gives nothing. Any other entry is read through its Linked
// slot if there is one, else through Desktop, and only then as a container in its own right.
AerialIDSet WallpaperManager::aerialIDsInEntry(plist_t entry)
{
    if (!isDictionary(entry))
        return {};
    if (stringValue(item(entry, "Type")) == QStringLiteral("individual")) {
        plist_t desktop = dictionaryItem(entry, "Desktop");
        plist_t idle = dictionaryItem(entry, "Idle");
        if (!desktop || !idle)
            return {};
        const AerialIDSet desktopIDs = aerialIDsInContainer(desktop);
        const AerialIDSet idleIDs = aerialIDsInContainer(idle);
        AerialIDSet both;
        for (const QString& id : desktopIDs) {
            if (idleIDs.count(id))
                both.insert(id);
        }
        return both;
    }
    if (plist_t linked = dictionaryItem(entry, "Linked"))
        return aerialIDsInContainer(linked);
    if (plist_t desktop = dictionaryItem(entry, "Desktop"))
        return aerialIDsInContainer(desktop);
    return aerialIDsInContainer(entry);
}

AerialIDSet WallpaperManager::foreignProviders(plist_t value)
{
    return foreignProvidersBelow(value, 0);
}

AerialIDSet WallpaperManager::referencedAerialIDs(plist_t value)
{
    return referencedAerialIDsBelow(value, 0);
}

AerialIDSet WallpaperManager::legacySpaceAerialIDs(plist_t value)
{
    return legacySpaceAerialIDsBelow(value, 0);
}

// MARK: Reading the store

WallpaperManager::StoreContents WallpaperManager::readStore() const
{
    // Failures come back as a state and a text instead of exceptions, so the checks can log them
    // and still answer. writeWallpapersForDisplays reads the file by itself, because there a
    // failed read has to stop the write.
    StoreContents contents;
    const QString path = storePath();
    if (!QFileInfo::exists(path))
        return contents;
    QFile file(path);
    // A device or pipe under the store's name would never end.
    if (!QFileInfo(path).isFile()) {
        contents.state = StoreContents::State::unreadable;
        contents.errorText = QStringLiteral("FileOperationError(read): not a regular file");
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.state = StoreContents::State::unreadable;
        contents.errorText = QStringLiteral("FileOperationError(read): ") + file.errorString();
        return contents;
    }
    const QByteArray data = file.readAll();
    QString refusal;
    PlistValue root = parseStore(data, &refusal);
    if (!root) {
        contents.state = StoreContents::State::unreadable;
        contents.errorText = QStringLiteral("PropertyListError(decode): ") + refusal;
        return contents;
    }
    contents.state = StoreContents::State::readable;
    contents.dataSize = int(data.size());
    // A property list of another kind, such as an array, counts as readable but empty, so the code
    // after this can rely on a dictionary as root.
    contents.root = isDictionary(root.get()) ? std::move(root) : PlistValue(plist_new_dict());
    return contents;
}

// MARK: Writes

void WallpaperManager::writeTree(plist_t tree, bool logTemporaryPath)
{
    // The tree is only serialised here and still belongs to the caller.
    const QByteArray data = toBinary(tree);
    const QString path = storePath();
    if (logTemporaryPath)
        tovrani::logInfo(QStringLiteral("Writing plist to a temp file beside: ") + path);
    else
        tovrani::logInfo(QStringLiteral("Writing default plist to temp file"));

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileOperationError(QStringLiteral("Could not create the folder %1").arg(folder));
    tovrani::logInfo(QStringLiteral("Replacing plist file"));
    try {
        platform::writeFileAtomically(path, data);
    } catch (const platform::FileWriteError& error) {
        // Rethrown as a FileOperationError, which is a tovrani::Error, so that the catch blocks of
        // the write methods log it with the path and the system's reason.
        throw FileOperationError(QStringLiteral("Could not replace %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error.posixCode()))));
    }

    // Opening the new file again is part of the write: if that fails, the write fails. The size
    // only goes to the log.
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw FileOperationError(QStringLiteral("Could not read %1: %2").arg(path, written.errorString()));
    const qint64 size = written.readAll().size();
    tovrani::logInfo(QStringLiteral("Verified plist file size: %1 bytes").arg(size));
}

// Starts from an empty tree, so per-display and per-space entries of the old store are dropped,
// whereas writeWallpapersForDisplays edits the stored tree. It returns true or throws, never
// false.
bool WallpaperManager::writeWallpaperForAllSpacesAndDisplays(const QString& aerialID)
{
    try {
        tovrani::logInfo(QStringLiteral("Setting aerial wallpaper: ") + aerialID);
        const QDateTime timestamp = m_clock.currentDateTime();
        tovrani::logInfo(QStringLiteral("Creating fresh plist with timestamp: ") + timestamp.toString(Qt::ISODateWithMs));
        PlistValue entry = makeAerialEntry(aerialID, timestamp);
        // The entry is needed under two keys, but a node can sit in one place only: the first key
        // gets a copy and the second the entry itself. The release has to come second, as the
        // owner is empty after it.
        PlistValue tree(plist_new_dict());
        set(tree.get(), QStringLiteral("AllSpacesAndDisplays"), plist_copy(entry.get()));
        set(tree.get(), QStringLiteral("SystemDefault"), entry.release());
        set(tree.get(), QStringLiteral("Spaces"), plist_new_dict());
        set(tree.get(), QStringLiteral("Displays"), plist_new_dict());
        tovrani::logInfo(QStringLiteral("Created fresh plist with AllSpacesAndDisplays and SystemDefault"));
        writeTree(tree.get(), true);
        tovrani::logInfo(QStringLiteral("Successfully set wallpaper with aerial ID: ") + aerialID);
        return true;
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("Failed to set wallpaper: ") + error.localizedDescription());
        throw;
    }
}

// Works in a fixed order: load the tree, set the shared entries, set each selected display at the
// top level and in the spaces that list it, drop spaces without displays, then write. Nothing
// reaches the disk before writeTree, so an exception on the way there leaves the store as it was.
bool WallpaperManager::writeWallpapersForDisplays(const DisplayAerialSelection& selection)
{
    try {
        const int selectionCount = int(selection.size());
        tovrani::logInfo(QStringLiteral("Setting aerial wallpapers for %1 displays").arg(selectionCount));

        PlistValue root;
        const QString path = storePath();
        // A missing store is a fresh start, but one that cannot be read or parsed raises an error.
        // Going on with an empty tree would overwrite whatever entries the file still holds for
        // other displays and spaces.
        if (!QFileInfo::exists(path)) {
            root = makeDefaultTree();
            tovrani::logInfo(QStringLiteral("Wallpaper plist did not exist before display update; creating new plist"));
        } else {
            QFile file(path);
            if (!QFileInfo(path).isFile())
                throw FileOperationError(QStringLiteral("Could not read %1: it is not a regular file").arg(path));
            if (!file.open(QIODevice::ReadOnly))
                throw FileOperationError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
            const QByteArray data = file.readAll();
            if (platform::plistNestingProblem(data, platform::storedPlistLimits))
                throw PropertyListError(QStringLiteral("The wallpaper store %1 is nested too deeply to be read; it was left as it is.").arg(path));
            PlistValue parsed = PlistValue::fromData(data);
            if (!parsed)
                throw PropertyListError(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
            // A root that is no dictionary has no keys to keep, so the edit starts from an empty
            // one.
            root = isDictionary(parsed.get()) ? std::move(parsed) : PlistValue(plist_new_dict());
            tovrani::logInfo(QStringLiteral("Loaded existing wallpaper plist before display update: bytes=%1, displayCount=%2, spaceCount=%3")
                                 .arg(data.size())
                                 .arg(countOf(root.get(), "Displays"))
                                 .arg(countOf(root.get(), "Spaces")));
        }

        // One timestamp and one version answer serve the whole write, so all entries made below
        // agree in date and shape.
        const QDateTime timestamp = m_clock.currentDateTime();
        const bool modern = isModernSystem();
        AerialIDSet distinctAerials;
        for (const auto& [display, aerial] : selection)
            distinctAerials.insert(aerial);

        // There are three cases. An earlier system gets the placeholder. On a modern one {D1: A,
        // D2: A} has a single distinct aerial, so AllSpacesAndDisplays and SystemDefault both show
        // A, which is what matchesExpected asks for. {D1: A, D2: B} has two, so the shared entry
        // is chosen by allSpacesValueForMixedSelection and SystemDefault stays as it was.
        if (!modern) {
            set(root.get(), QStringLiteral("AllSpacesAndDisplays"), newString(QString::fromLatin1(nullPlaceholder)));
        } else if (distinctAerials.size() == 1) {
            const QString aerial = *distinctAerials.begin();
            set(root.get(), QStringLiteral("AllSpacesAndDisplays"), makeAerialEntry(aerial, timestamp, true).release());
            set(root.get(), QStringLiteral("SystemDefault"), makeAerialEntry(aerial, timestamp, true).release());
        } else {
            // The result is a value of its own and never the existing node, because putting it
            // into the root replaces, and so frees, the node it was derived from.
            PlistValue allSpaces = allSpacesValueForMixedSelection(item(root.get(), "AllSpacesAndDisplays"), timestamp);
            set(root.get(), QStringLiteral("AllSpacesAndDisplays"), allSpaces.release());
        }

        plist_t existingDisplays = dictionaryItem(root.get(), "Displays");
        // Both sections are edited as copies and take the place of the stored ones after the
        // loops. The nesting test above limits how deep plist_copy recurses here.
        PlistValue displays(existingDisplays ? plist_copy(existingDisplays) : plist_new_dict());
        plist_t existingSpaces = dictionaryItem(root.get(), "Spaces");
        PlistValue spaces(existingSpaces ? plist_copy(existingSpaces) : plist_new_dict());

        // The selection is ordered by display identifier, so a space naming several selected displays
        // always ends with the entry of the last of them as its Default.
        for (const auto& [display, aerial] : selection) {
            tovrani::logInfo(QStringLiteral("Setting aerial ") + aerial + QStringLiteral(" for display ") + display);
            set(displays.get(), display, makeAerialEntry(aerial, timestamp, modern).release());
            for (const auto& [spaceID, space] : entries(spaces.get())) {
                // Only a space that already lists the display is changed; no display is ever added
                // to a space. With D1: A, D2: B and a space listing both, the first pass sets its
                // Default to A and the second to B, while its Displays keep one of each.
                if (dictionarySize(space) == 0)
                    continue;
                plist_t spaceDisplays = dictionaryItem(space, "Displays");
                if (dictionarySize(spaceDisplays) == 0 || !item(spaceDisplays, display.toUtf8().constData()))
                    continue;
                set(spaceDisplays, display, makeAerialEntry(aerial, timestamp, modern).release());
                set(space, QStringLiteral("Default"), makeAerialEntry(aerial, timestamp, modern).release());
                tovrani::logInfo(QStringLiteral("Updated space ") + spaceID + QStringLiteral(" Default and Displays[") + display
                                 + QStringLiteral("] for aerial ") + aerial);
            }
        }

        PlistValue keptSpaces(plist_new_dict());
        for (const auto& [spaceID, space] : entries(spaces.get())) {
            plist_t spaceDisplays = dictionaryItem(space, "Displays");
            // matchesExpected treats a space without per-display entries as shared by the
            // displays, and an old aerial left in one could make the check fail. Such spaces are
            // therefore not carried over.
            if (dictionarySize(space) == 0 || dictionarySize(spaceDisplays) == 0) {
                tovrani::logInfo(QStringLiteral("Removing space ") + spaceID + QStringLiteral(" - no displays section"));
                continue;
            }
            // Affects the log line only; the space is copied either way.
            bool namesSelectedDisplay = false;
            for (const auto& [display, value] : entries(spaceDisplays))
                namesSelectedDisplay = namesSelectedDisplay || selection.count(display);
            // A space of a display outside the selection is the user's and stays as it is.
            tovrani::logInfo(
                QStringLiteral("Keeping space ") + spaceID
                + (namesSelectedDisplay ? QStringLiteral(" - belongs to managed displays") : QStringLiteral(" - belongs to an unmanaged display")));
            set(keptSpaces.get(), spaceID, plist_copy(space));
        }

        set(root.get(), QStringLiteral("Displays"), displays.release());
        set(root.get(), QStringLiteral("Spaces"), keptSpaces.release());
        tovrani::logInfo(QStringLiteral("Updated plist with display-specific wallpapers for %1 displays").arg(selectionCount));

        writeTree(root.get(), true);

        tovrani::logInfo(QStringLiteral("Wallpaper plist summary after display write: ") + configurationSummary(selection));
        // The file is read again and compared, but the outcome only goes to the log: the method
        // returns true once the write itself has succeeded. For an empty selection the log says
        // false, because isConfiguredForAerials rejects one.
        const bool matches = isConfiguredForAerials(selection);
        tovrani::logInfo(
            QStringLiteral("Immediate wallpaper plist match after display write: ") + (matches ? QStringLiteral("true") : QStringLiteral("false")));
        tovrani::logInfo(QStringLiteral("Successfully set wallpapers for %1 displays").arg(selectionCount));
        return true;
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("Failed to set wallpapers for displays: ") + error.localizedDescription());
        throw;
    }
}

// Replaces the whole store, including entries of displays, spaces and providers that Lumaveil
// never set.
void WallpaperManager::writeDefaults()
{
    try {
        tovrani::logInfo(QStringLiteral("Resetting wallpaper settings to defaults"));
        PlistValue tree = makeDefaultTree();
        writeTree(tree.get(), false);
        tovrani::logInfo(QStringLiteral("Successfully reset wallpaper settings to defaults"));
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("Failed to reset wallpaper settings: ") + error.localizedDescription());
        throw;
    }
}

// The ID is taken by value, because a reference could dangle once the coroutine is suspended. The
// work holds its own copy and a plain pointer to the manager, so the manager must outlive the
// task.
tovrani::Task<bool> WallpaperManager::setWallpaperForAllSpacesAndDisplays(QString aerialID)
{
    auto writing = tovrani::offMain([this, aerialID] { return writeWallpaperForAllSpacesAndDisplays(aerialID); });
    const bool written = co_await std::move(writing);
    co_return written;
}

tovrani::Task<bool> WallpaperManager::setWallpapersForDisplays(DisplayAerialSelection selection)
{
    auto writing = tovrani::offMain([this, selection] { return writeWallpapersForDisplays(selection); });
    const bool written = co_await std::move(writing);
    co_return written;
}

tovrani::Task<> WallpaperManager::resetToDefaults()
{
    auto writing = tovrani::offMain([this] { writeDefaults(); });
    co_await std::move(writing);
}

// Only ends the agent; nothing here starts it again or waits for it to return. Failures are logged
// and not reported to the caller. Once killall has run to its end, its exit status is logged
// whatever it is.
void WallpaperManager::restartWallpaperAgent()
{
    const platform::ProcessResult result = m_processControl.killall({QStringLiteral("WallpaperAgent")});
    if (!result.started) {
        tovrani::logWarn(QStringLiteral("Failed to kill WallpaperAgent: ") + result.errorText);
        return;
    }
    if (result.crashed) {
        tovrani::logWarn(QStringLiteral("Failed to kill WallpaperAgent: killall ended abnormally"));
        return;
    }
    tovrani::logInfo(QStringLiteral("Successfully killed WallpaperAgent (status: %1)").arg(result.exitStatus));
}

// MARK: Checks

WallpaperConfigurationSnapshot WallpaperManager::makeSnapshot(plist_t root, int dataSize, bool modern)
{
    // Reduces the tree to sets of IDs, so that matching and classifying need neither the file nor
    // its nodes. The root is only borrowed, and the snapshot may outlive it.
    WallpaperConfigurationSnapshot snapshot;
    plist_t displays = dictionaryItem(root, "Displays");
    plist_t spaces = dictionaryItem(root, "Spaces");
    plist_t allSpaces = dictionaryItem(root, "AllSpacesAndDisplays");
    plist_t systemDefault = dictionaryItem(root, "SystemDefault");

    snapshot.allSpacesAerialIDs = aerialIDsInEntry(allSpaces);
    snapshot.systemDefaultAerialIDs = aerialIDsInEntry(systemDefault);
    for (const auto& [display, value] : entries(displays)) {
        // A display whose value is no dictionary gets no key here, yet it still counts in
        // displayCount below.
        if (isDictionary(value))
            snapshot.displayAerialIDs[display] = aerialIDsInEntry(value);
    }
    for (const auto& [spaceID, space] : entries(spaces)) {
        // On a modern system a space shows what its Default entry shows; on an earlier one it is
        // searched at every level for typed entries. Each space gets a key either way, and an
        // empty set later counts as not showing the aerial.
        if (modern) {
            plist_t spaceDefault = dictionarySize(space) > 0 ? dictionaryItem(space, "Default") : nullptr;
            snapshot.spaceAerialIDs[spaceID] = spaceDefault ? aerialIDsInEntry(spaceDefault) : AerialIDSet();
        } else {
            snapshot.spaceAerialIDs[spaceID] = legacySpaceAerialIDs(space);
        }
        plist_t spaceDisplays = dictionarySize(space) > 0 ? dictionaryItem(space, "Displays") : nullptr;
        if (spaceDisplays) {
            // The key appears as soon as the space has a Displays dictionary, even when none of
            // its values is a dictionary. matchesExpected then treats the empty map like a space
            // without that section.
            auto& perDisplay = snapshot.spaceDisplayAerialIDs[spaceID];
            for (const auto& [display, value] : entries(spaceDisplays)) {
                if (isDictionary(value))
                    perDisplay[display] = aerialIDsInEntry(value);
            }
        }
    }
    // Wider than the sets above: an individual entry with A in Desktop and B in Idle adds nothing
    // to displayAerialIDs but adds both A and B here. On an earlier system this set stays empty.
    if (modern) {
        snapshot.referencedAerialIDs = unite(aerialIDsInContainer(allSpaces), aerialIDsInContainer(systemDefault));
        for (const auto& [display, value] : entries(displays))
            snapshot.referencedAerialIDs = unite(std::move(snapshot.referencedAerialIDs), referencedAerialIDs(value));
        for (const auto& [spaceID, space] : entries(spaces))
            snapshot.referencedAerialIDs = unite(std::move(snapshot.referencedAerialIDs), referencedAerialIDs(space));
    }
    // The raw items will do here, since the walk finds nothing in a placeholder string.
    snapshot.nonLumaveilProviders = unite(foreignProviders(item(root, "AllSpacesAndDisplays")), foreignProviders(item(root, "SystemDefault")));
    for (const auto& [display, value] : entries(displays))
        snapshot.nonLumaveilProviders = unite(std::move(snapshot.nonLumaveilProviders), foreignProviders(value));
    for (const auto& [spaceID, space] : entries(spaces))
        snapshot.nonLumaveilProviders = unite(std::move(snapshot.nonLumaveilProviders), foreignProviders(space));
    snapshot.displayCount = int(dictionarySize(displays));
    snapshot.spaceCount = int(dictionarySize(spaces));
    snapshot.dataSize = dataSize;
    snapshot.unreadable = false;
    return snapshot;
}

bool WallpaperManager::matchesExpected(const WallpaperConfigurationSnapshot& snapshot, const DisplayAerialSelection& expected, bool modern)
{
    // With nothing expected there is nothing to contradict. isConfiguredForAerials answers the
    // same case with false before it gets here.
    if (expected.empty())
        return true;
    AerialIDSet wanted;
    for (const auto& [display, aerial] : expected)
        wanted.insert(aerial);
    // For a single aerial on a modern system both shared entries must show it, and entries of
    // displays or spaces are not looked at. The rules below therefore apply to earlier systems and
    // to selections of several aerials.
    if (modern && wanted.size() == 1)
        return isSubset(wanted, snapshot.allSpacesAerialIDs) && isSubset(wanted, snapshot.systemDefaultAerialIDs);
    // One shared entry is enough when it holds every wanted aerial; for {D1: A, D2: B} it would
    // have to hold A and B.
    if (isSubset(wanted, snapshot.allSpacesAerialIDs) || isSubset(wanted, snapshot.systemDefaultAerialIDs))
        return true;
    for (const auto& [display, aerial] : expected) {
        bool foundInSpaces = false;
        bool allContain = true;
        // Spaces that list the display are asked first, and all of them must show its aerial. If
        // D1 should show A and one space has {A} for it but another has {B}, the answer is no. If
        // they agree, the display's top-level entry is not consulted.
        for (const auto& [spaceID, perDisplay] : snapshot.spaceDisplayAerialIDs) {
            const auto found = perDisplay.find(display);
            if (found == perDisplay.end())
                continue;
            foundInSpaces = true;
            allContain = allContain && found->second.count(aerial);
        }
        if (foundInSpaces) {
            if (!allContain)
                return false;
            continue;
        }
        // Spaces whose per-display entries name only other displays belong to those displays.
        std::vector<const AerialIDSet*> sharedSpaces;
        for (const auto& [spaceID, ids] : snapshot.spaceAerialIDs) {
            const auto perDisplay = snapshot.spaceDisplayAerialIDs.find(spaceID);
            if (perDisplay != snapshot.spaceDisplayAerialIDs.end() && !perDisplay->second.empty())
                continue;
            sharedSpaces.push_back(&ids);
        }
        // A shared space does not say which display an aerial is meant for. So when several
        // aerials are wanted, or there is no such space, the display's top-level entry decides,
        // and a display without one fails.
        if (sharedSpaces.empty() || (expected.size() > 1 && wanted.size() > 1)) {
            const auto found = snapshot.displayAerialIDs.find(display);
            if (found == snapshot.displayAerialIDs.end() || !found->second.count(aerial))
                return false;
            continue;
        }
        // What remains is one aerial on an earlier system: every shared space has to show it, and
        // a space with no aerial counts as a mismatch.
        for (const AerialIDSet* ids : sharedSpaces) {
            if (ids->empty() || !ids->count(aerial))
                return false;
        }
    }
    return true;
}

WallpaperConfigurationSnapshot WallpaperManager::configurationSnapshot() const
{
    StoreContents contents = readStore();
    switch (contents.state) {
    // A missing store is handed on as unreadable, only without the warning, so classify treats a
    // deleted file like a broken one.
    case StoreContents::State::missing: return WallpaperConfigurationSnapshot::unreadableSnapshot();
    case StoreContents::State::unreadable:
        tovrani::logWarn(QStringLiteral("Wallpaper configuration snapshot failed at ") + storePath() + QStringLiteral(": ") + contents.errorText);
        return WallpaperConfigurationSnapshot::unreadableSnapshot();
    case StoreContents::State::readable: break;
    }
    return makeSnapshot(contents.root.get(), contents.dataSize, isModernSystem());
}

bool WallpaperManager::isConfiguredForAerials(const DisplayAerialSelection& expected) const
{
    // Rejected here although matchesExpected would accept it: without an expected display nothing
    // counts as configured.
    if (expected.empty()) {
        tovrani::logInfo(QStringLiteral("Wallpaper configuration check failed: no expected display wallpapers"));
        return false;
    }
    // Read once, so that the logged description and the check are about the same bytes.
    StoreContents contents = readStore();
    if (contents.state == StoreContents::State::missing) {
        tovrani::logInfo(QStringLiteral("Wallpaper configuration check failed: Index.plist missing at ") + storePath());
        return false;
    }
    if (contents.state == StoreContents::State::unreadable) {
        tovrani::logWarn(QStringLiteral("Wallpaper configuration check failed: could not read/decode Index.plist at ") + storePath()
                         + QStringLiteral(": ") + contents.errorText);
        return false;
    }
    tovrani::logInfo(
        QStringLiteral("Checking wallpaper plist configuration: ") + describeConfiguration(contents.root.get(), contents.dataSize, expected));
    // Asked once and passed to both calls, because a snapshot read by one set of rules must not be
    // matched by the other.
    const bool modern = isModernSystem();
    const WallpaperConfigurationSnapshot snapshot = makeSnapshot(contents.root.get(), contents.dataSize, modern);
    if (matchesExpected(snapshot, expected, modern)) {
        tovrani::logInfo(QStringLiteral("Wallpaper configuration check passed for displays: ") + describePairs(expected));
        return true;
    }
    QStringList parts;
    for (const auto& [display, aerial] : expected) {
        const auto top = snapshot.displayAerialIDs.find(display);
        // Gathered for the log only. With no top-level entry, A in the spaces and B expected, the
        // display's part reads "D1:top=none,spaces=A,expected=B".
        AerialIDSet inSpaces;
        for (const auto& [spaceID, perDisplay] : snapshot.spaceDisplayAerialIDs) {
            if (const auto found = perDisplay.find(display); found != perDisplay.end())
                inSpaces = unite(std::move(inSpaces), found->second);
        }
        parts << display + QStringLiteral(":top=") + describeIDs(top == snapshot.displayAerialIDs.end() ? AerialIDSet() : top->second)
                     + QStringLiteral(",spaces=") + describeIDs(inSpaces) + QStringLiteral(",expected=") + aerial;
    }
    tovrani::logInfo(QStringLiteral("Wallpaper configuration check failed: ") + parts.join(QStringLiteral("; ")));
    return false;
}

WallpaperExternalChangeClassification WallpaperManager::classifyExternalChange(const WallpaperChangeContext& context) const
{
    // The store is read at the time of this call, so the verdict is about its present content and
    // not about the moment the change was noticed.
    return classify(configurationSnapshot(), context);
}

// The first test that applies decides, so the order is part of the rule: a store that already
// matches is never called changed, and a foreign provider is reported before any ID is compared.
// The flags in the context are taken as given, and nothing here updates them.
WallpaperExternalChangeClassification WallpaperManager::classify(
    const WallpaperConfigurationSnapshot& snapshot, const WallpaperChangeContext& context) const
{
    using Classification = WallpaperExternalChangeClassification;
    if (context.screenWallpapers.empty())
        return Classification::expectedState();
    if (matchesExpected(snapshot, context.screenWallpapers, isModernSystem()))
        return Classification::expectedState();
    // Unless playback and lock screen support are both on, any mismatch counts as the user's
    // doing, whatever the store holds.
    if (!(context.playbackActive && context.lockScreenEnabled))
        return Classification::likelyUserIntent(QStringLiteral("Lumaveil playback or Lock Screen Support is inactive"));
    // Also covers a missing store when the snapshot comes from configurationSnapshot. The same
    // finding goes either way, depending on whether Lumaveil wrote shortly before.
    if (snapshot.unreadable) {
        return context.recentWrite
                   ? Classification::likelySystemRewrite(QStringLiteral("Index.plist became unreadable shortly after a Lumaveil write"))
                   : Classification::likelyUserIntent(QStringLiteral("Index.plist is unreadable outside a recent Lumaveil write window"));
    }
    if (snapshot.isEmptyOrDefaultShape())
        return Classification::likelySystemRewrite(QStringLiteral("Index.plist reverted to an empty/default shape"));
    // The aerials provider and "default" were already left out of this set, so a single name in it
    // is enough to take the change for the user's.
    if (!snapshot.nonLumaveilProviders.empty()) {
        QStringList providers;
        for (const QString& provider : snapshot.nonLumaveilProviders)
            providers << provider;
        return Classification::likelyUserIntent(
            QStringLiteral("Wallpaper provider changed outside Lumaveil: ") + providers.join(QStringLiteral(", ")));
    }
    const AerialIDSet all = snapshot.allAerialIDs();
    // An empty manifest set gives nothing to compare with, so the test is skipped. With {A, B} in
    // the manifest and {A, C} in the store, C is absent and the change counts as a system rewrite.
    if (!context.validManifestIDs.empty()) {
        AerialIDSet absent;
        for (const QString& id : all) {
            if (!context.validManifestIDs.count(id))
                absent.insert(id);
        }
        if (!absent.empty())
            return Classification::likelySystemRewrite(
                QStringLiteral("Index.plist references aerial IDs absent from active manifest: ") + describeIDs(absent));
    }
    // There are two cases here. If the store holds none of the known IDs, the recent write
    // decides. If it holds some of them but not as expected, for example B where D1 should show A,
    // the change counts as a system rewrite until a repair has been attempted and as the user's
    // choice after that.
    if (!context.knownLumaveilIDs.empty()) {
        if (!hasCommonElement(context.knownLumaveilIDs, all)) {
            return context.recentWrite ? Classification::likelySystemRewrite(
                       QStringLiteral("Lumaveil assets are staged but Index.plist stopped referencing them after a recent write"))
                                       : Classification::likelyUserIntent(QStringLiteral(
                                           "Ambiguous external wallpaper change repeated or occurred outside a Lumaveil write window"));
        }
        return context.ambiguousRepairAttempted
                   ? Classification::likelyUserIntent(QStringLiteral("Index.plist changed away from Lumaveil's desired asset after one repair"))
                   : Classification::likelySystemRewrite(QStringLiteral("Index.plist references stale Lumaveil asset IDs"));
    }
    // Reached only when no known IDs were given, as both cases above return. With so little to go
    // on, a rewrite is assumed only shortly after a write and before any repair.
    if (context.recentWrite && !context.ambiguousRepairAttempted)
        return Classification::likelySystemRewrite(QStringLiteral("Ambiguous wallpaper rewrite occurred shortly after a Lumaveil write"));
    return Classification::likelyUserIntent(
        QStringLiteral("Ambiguous external wallpaper change repeated or occurred outside a Lumaveil write window"));
}

QString WallpaperManager::configurationSummary(const DisplayAerialSelection& expected) const
{
    // Meant for log lines: a missing or unreadable store becomes part of the text instead of an
    // error.
    StoreContents contents = readStore();
    switch (contents.state) {
    case StoreContents::State::missing: return QStringLiteral("Index.plist missing at ") + storePath();
    case StoreContents::State::unreadable:
        return QStringLiteral("Index.plist unreadable at ") + storePath() + QStringLiteral(": ") + contents.errorText;
    case StoreContents::State::readable: break;
    }
    return describeConfiguration(contents.root.get(), contents.dataSize, expected);
}

QString WallpaperManager::describeConfiguration(plist_t root, int dataSize, const DisplayAerialSelection& expected) const
{
    const bool modern = isModernSystem();
    const WallpaperConfigurationSnapshot snapshot = makeSnapshot(root, dataSize, modern);
    auto idsOf = [](const std::map<QString, AerialIDSet>& map, const QString& key) {
        const auto found = map.find(key);
        return found == map.end() ? AerialIDSet() : found->second;
    };
    QStringList displayItems;
    std::set<QString> displayKeys;
    // The names come from the tree and not from the snapshot, so a display whose value is no
    // dictionary is listed too, as "none". The set puts them in a stable order.
    for (const auto& [display, value] : entries(dictionaryItem(root, "Displays")))
        displayKeys.insert(display);
    for (const QString& display : displayKeys)
        displayItems << display + QLatin1Char('=') + describeIDs(idsOf(snapshot.displayAerialIDs, display));
    QStringList spaceItems;
    for (const auto& [spaceID, ids] : snapshot.spaceAerialIDs)
        spaceItems << spaceID + QLatin1Char('=') + describeIDs(ids);
    QStringList expectedItems;
    for (const auto& [display, aerial] : expected) {
        AerialIDSet inSpaces;
        for (const auto& [spaceID, perDisplay] : snapshot.spaceDisplayAerialIDs)
            inSpaces = unite(std::move(inSpaces), idsOf(perDisplay, display));
        // Each pair is judged as a selection of its own, so this flag can differ from the result
        // for the whole selection.
        const bool matches = matchesExpected(snapshot, DisplayAerialSelection{{display, aerial}}, modern);
        expectedItems << display + QStringLiteral(":expected=") + aerial + QStringLiteral(",actual=")
                             + describeIDs(idsOf(snapshot.displayAerialIDs, display)) + QStringLiteral(",spaces=") + describeIDs(inSpaces)
                             + QStringLiteral(",matches=") + (matches ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return QStringLiteral("bytes=%1, displayCount=%2, spaceCount=%3").arg(dataSize).arg(snapshot.displayCount).arg(snapshot.spaceCount)
           + QStringLiteral(", allSpacesIDs=") + describeIDs(snapshot.allSpacesAerialIDs) + QStringLiteral(", systemDefaultIDs=")
           + describeIDs(snapshot.systemDefaultAerialIDs) + QStringLiteral(", nonLumaveilProviders=") + describeIDs(snapshot.nonLumaveilProviders)
           + QStringLiteral(", displays=[") + displayItems.join(QStringLiteral("; ")) + QStringLiteral("], spaces=[")
           + spaceItems.join(QStringLiteral("; ")) + QStringLiteral("], expected=[") + expectedItems.join(QStringLiteral("; ")) + QStringLiteral("]");
}

QString WallpaperManager::describeIDs(const AerialIDSet& ids)
{
    // Spelled out so that an empty set stays visible in the middle of a log line.
    if (ids.empty())
        return QStringLiteral("none");
    QStringList list;
    for (const QString& id : ids)
        list << id;
    return list.join(QStringLiteral(", "));
}

QString WallpaperManager::describePairs(const DisplayAerialSelection& pairs)
{
    QStringList list;
    for (const auto& [key, value] : pairs)
        list << key + QLatin1Char('=') + value;
    return list.join(QStringLiteral(", "));
}

} // namespace lumaveil
