/*
 * Gathers a report on a Mac's wallpaper state and writes parts of it to disk. collectReport builds
 * the machine-wide sections from Inputs, then starts collectRoot for each wallpaper root on a
 * thread of its own; collectRoot copies the manifest and index, writes their parsed forms and
 * returns the root's entry. A manifest or index that can't be read or decoded becomes a failed
 * status or a copyErrors text, while a report folder that can't be made throws. The tasks of
 * collectRoot read data that no longer changes and hand results back through futures. Saving the
 * returned report with writeJSON and packing the folder with zipDirectory are steps collectReport
 * does not take itself.
 */
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include "Lumaveil/App/Diagnostics/AerialManifestScan.h"
#include "Lumaveil/App/Diagnostics/XMLPropertyList.h"

#include "LumaveilKit/Aerial/AerialRecoveryFailureDiagnostics.h"
#include "LumaveilKit/Wallpaper/WallpaperManager.h"
#include "Platform/Defaults/PropertyList.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/System/SystemVersion.h"
#include "Platform/System/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <future>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaveil {

using JSON = WallpaperDiagnosticsCollector::JSON;

namespace {

// Appended to a home folder by plain concatenation, so it needs its leading slash.
const QString wallpaperFolder = QStringLiteral("/Library/Application Support/com.apple.wallpaper");
// The members of a configuration that are searched for choices. surfaceSummary and
// appendReferences both walk this list, so a surface not named here is missing from both, and the
// order here is the order of the references within one configuration.
const QStringList surfaceKeys = {QStringLiteral("Linked"), QStringLiteral("Desktop"), QStringLiteral("Idle")};

// JSON text has to be UTF-8, which toStdString gives whatever the locale is.
std::string s(const QString& text)
{
    return text.toStdString();
}

// An object built member by member: nlohmann's initializer lists make a temporary array for each
// member, a cost that adds up over the report's many small objects.
class Members {
public:
    // Returns the object itself so that calls chain, as in Members()("id", a)("shotID", b).
    // emplace does not overwrite, so a key given twice keeps its first value.
    Members& operator()(const char* key, JSON value)
    {
        m_members.emplace(key, std::move(value));
        return *this;
    }
    // Moves the members out, so the object is spent after one conversion. Being implicit, it lets
    // a function that returns JSON end with the chain itself.
    operator JSON() { return JSON(std::move(m_members)); }

private:
    JSON::object_t m_members;
};

// Starts from JSON::array() so that an empty list is written as [] and not as null, which is what
// a default-made JSON holds.
JSON stringArray(QStringList values)
{
    JSON array = JSON::array();
    for (const QString& value : values)
        array.push_back(s(value));
    return array;
}

// The set drops duplicates but gives its values in no stable order; the sort makes the result
// depend on the data alone. For example b, a, b becomes a, b.
QStringList uniqueSorted(const QStringList& values)
{
    QStringList result = QSet<QString>(values.begin(), values.end()).values();
    std::sort(result.begin(), result.end());
    return result;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Turns an errno value into the reason shown in the report. The value is passed in because any
// later system call may change errno. Codes without a wording of their own carry the system's
// text.
QString openErrorText(const QString& path, int error)
{
    const QString name = fileName(path);
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name);
    if (error == EACCES || error == EPERM)
        return QStringLiteral("The file “%1” couldn’t be opened because you don’t have permission to view it.").arg(name);
    return QStringLiteral("The file “%1” couldn’t be opened: %2").arg(name, QString::fromLocal8Bit(std::strerror(error)));
}

// Reads a whole file; on failure returns none and sets `error` to the reason.
std::optional<QByteArray> readWholeFile(const QString& path, QString& error)
{
    // The system calls take bytes, so the path is first put into the file system's encoding.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = openErrorText(path, errno);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    // read may return fewer bytes than asked for, so the loop goes on until it returns 0, the end
    // of the file.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data came, so the read is repeated.
            if (errno == EINTR)
                continue;
            // The reason is taken before close, which may set errno itself.
            error = openErrorText(path, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

// Used where a parser gives no reason that is passed on.
const QString badFormat = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

// nlohmann reports malformed text by throwing; here that becomes none and a fixed text in `error`,
// so an unreadable record costs the report one member and not the whole.
std::optional<JSON> parseJSON(const QByteArray& bytes, QString& error)
{
    try {
        return JSON::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const std::exception&) {
        error = badFormat;
        return std::nullopt;
    }
}

// Keeps the text of a tovrani::Error and replaces that of other exceptions with the fixed one.
// `error` is left untouched on success, which lets indexFrom pass its own field straight in.
std::optional<QVariant> parsePropertyList(const QByteArray& bytes, QString& error)
{
    try {
        return platform::PropertyList::parse(bytes);
    } catch (const tovrani::Error& e) {
        error = e.localizedDescription();
    } catch (const std::exception&) {
        error = badFormat;
    }
    return std::nullopt;
}

// The key differs by section: the manifest and index summaries use "decodeStatus", the consistency
// section "status". It holds "failed" where a section that worked holds "success".
JSON failure(const char* statusKey, const QString& error)
{
    return JSON{{statusKey, "failed"}, {"error", s(error)}};
}

// Uses the reentrant getpwuid_r because the wallpaper roots are examined on several threads at
// once, and getpwuid returns storage shared by all its callers.
std::optional<QString> userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* result = nullptr;
    char buffer[4096];
    // An unknown uid is no error to getpwuid_r: it returns 0 and leaves `result` null, so both are
    // tested. An entry too long for the buffer returns an error code and gives no name either.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &result) != 0 || !result)
        return std::nullopt;
    // pw_name points into the local buffer, so the name is copied into a QString before the
    // function returns.
    return QString::fromLocal8Bit(result->pw_name);
}

// The counterpart of userName for groups, with the same two tests. A group whose member list does
// not fit the buffer also ends as none.
std::optional<QString> groupName(gid_t gid)
{
    struct group entry {};
    struct group* result = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &result) != 0 || !result)
        return std::nullopt;
    return QString::fromLocal8Bit(result->gr_name);
}

// --- JSON helpers ----------------------------------------------------------------------------------

const JSON* member(const JSON& object, const char* key)
{
    // Null for a value that is not an object lets hasMissingMedia step down through nested members
    // without testing types at each level. The pointer leads into `object` and is good only while
    // that lives unchanged.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// --- aerial manifest helpers -----------------------------------------------------------------------

using Asset = AerialManifestScan::Asset;

// A manifest member that is absent is reported as an empty string, so the summaries keep the same
// keys for each asset.
std::string text(const std::optional<std::string>& value)
{
    return value.value_or(std::string());
}

// None becomes a null QString, which urlFacts reports as an empty raw text that is not a valid
// URL.
QString qtext(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// The form used in the manifest section. urlFacts looks up local files, so making a summary
// touches the disk.
JSON assetSummary(const Asset& asset)
{
    return Members()("id", text(asset.id))("localizedNameKey", text(asset.localizedNameKey))(
        "previewImage", WallpaperDiagnosticsCollector::urlFacts(qtext(asset.previewImage)))("shotID", text(asset.shotID))(
        "videoURL", WallpaperDiagnosticsCollector::urlFacts(qtext(asset.videoURL)));
}

// The form used in the consistency section, where `selected` tells whether the index refers to the
// asset. hasMissingMedia looks up "videoURL" and "previewImage" by name and consistencyOf reads
// "id", so these keys must change together with their readers.
JSON selectionAssetSummary(const Asset& asset, bool selected)
{
    return Members()("id", text(asset.id))("isLumaveilAsset", asset.isProduct)("localizedNameKey", text(asset.localizedNameKey))(
        "previewImage", WallpaperDiagnosticsCollector::urlFacts(qtext(asset.previewImage)))("selected", selected)(
        "videoURL", WallpaperDiagnosticsCollector::urlFacts(qtext(asset.videoURL)));
}

// Works from the facts already in a summary instead of examining the files again. urlFacts adds
// "file" only for local URLs, so a remote, empty or malformed URL does not count as missing media;
// neither does an entry without URL members, such as the one consistencyOf makes for an asset the
// manifest lacks.
bool hasMissingMedia(const JSON& summary)
{
    for (const char* key : {"videoURL", "previewImage"}) {
        const JSON* facts = member(summary, key);
        const JSON* file = facts ? member(*facts, "file") : nullptr;
        const JSON* exists = file ? member(*file, "exists") : nullptr;
        if (exists && exists->is_boolean() && !exists->get<bool>())
            return true;
    }
    return false;
}

// --- property-list index helpers -------------------------------------------------------------------

bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Names the types as a property list knows them and not as Qt does, so the three integer widths
// all read as "Int". A type outside the list falls back to Qt's own name.
QString typeName(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: return QStringLiteral("Dictionary");
    case QMetaType::QVariantList: return QStringLiteral("Array");
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong: return QStringLiteral("Int");
    case QMetaType::Double: return QStringLiteral("Double");
    case QMetaType::Bool: return QStringLiteral("Bool");
    case QMetaType::QByteArray: return QStringLiteral("Data");
    case QMetaType::QDateTime: return QStringLiteral("Date");
    default: return QString::fromUtf8(value.typeName());
    }
}

// A short text for a value found where a dictionary was expected. Data and arrays give only their
// size, such as "12 bytes" or "3 elements", so their contents do not enter the report.
// surfaceSummary deals with dictionaries before calling this.
QString describe(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: return QStringLiteral("%1 bytes").arg(value.toByteArray().size());
    case QMetaType::QDateTime: return WallpaperDiagnosticsCollector::isoDate(value.toDateTime());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList: return QStringLiteral("%1 elements").arg(value.toList().size());
    default: return value.toString();
    }
}

// Steps from the surface to "Content" and on to "Choices", and gives an empty list as soon as a
// step is absent or of another type.
QList<QVariantMap> choicesIn(const QVariant& surface)
{
    if (!isMap(surface))
        return {};
    const QVariant content = surface.toMap().value(QStringLiteral("Content"));
    if (!isMap(content))
        return {};
    const QVariant choices = content.toMap().value(QStringLiteral("Choices"));
    if (choices.typeId() != QMetaType::QVariantList)
        return {};
    QList<QVariantMap> result;
    for (const QVariant& choice : choices.toList()) {
        // One element that is not a dictionary empties the whole list. Skipping it instead would
        // shift the positions that appendReferences reports as choice indexes.
        if (!isMap(choice))
            return {};
        result << choice.toMap();
    }
    return result;
}

// Gives an empty text both for a missing provider and for one that is not a string; a caller that
// must tell these from a real empty string has to test the type itself, as surfaceSummary does.
QString providerOf(const QVariantMap& choice)
{
    const QVariant provider = choice.value(QStringLiteral("Provider"));
    return provider.typeId() == QMetaType::QString ? provider.toString() : QString();
}

// The asset identifiers of aerial configurations already decoded: a store repeats one choice for
// many displays and spaces.
using AssetIDCache = QHash<QByteArray, std::optional<QString>>;

// None for other providers, and for an aerial choice whose "Configuration" is not data holding a
// property-list dictionary with a text "assetID". The provider is tested before the cache is
// asked, because the cache is keyed by the configuration bytes alone and the same bytes under
// another provider must still give none.
std::optional<QString> aerialAssetID(const QVariantMap& choice, AssetIDCache& cache)
{
    const QVariant provider = choice.value(QStringLiteral("Provider"));
    if (provider.typeId() != QMetaType::QString || provider.toString() != WallpaperDiagnosticsCollector::aerialProvider)
        return std::nullopt;
    const QVariant configuration = choice.value(QStringLiteral("Configuration"));
    if (configuration.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = configuration.toByteArray();
    if (const auto known = cache.constFind(bytes); known != cache.constEnd())
        return *known;
    std::optional<QString> result;
    QString ignored;
    if (const auto parsed = parsePropertyList(bytes, ignored); parsed && isMap(*parsed)) {
        const QVariant assetID = parsed->toMap().value(QStringLiteral("assetID"));
        if (assetID.typeId() == QMetaType::QString)
            result = assetID.toString();
    }
    // Failures are stored too, as none, so a configuration that can't be decoded is parsed only
    // once for each cache.
    cache.insert(bytes, result);
    return result;
}

// Describes one wallpaper configuration. None stands for an absent key and gives only "present":
// false; a value of the wrong type is described instead of decoded; a dictionary gets a summary
// for each surface and totals over them.
JSON surfaceSummary(const std::optional<QVariant>& value, AssetIDCache& cache)
{
    if (!value)
        return JSON{{"present", false}};
    if (!isMap(*value))
        return JSON{{"present", true}, {"type", s(typeName(*value))}, {"value", s(describe(*value))}};
    const QVariantMap configuration = value->toMap();
    JSON surfaces = JSON::object();
    QStringList allProviders;
    QStringList allAssetIDs;
    int total = 0;
    // Each surface key gets an entry even when the configuration lacks it; it then has "present"
    // false and zero counts.
    for (const QString& key : surfaceKeys) {
        const QVariant surface = configuration.value(key);
        const auto choices = choicesIn(surface);
        QStringList providers;
        QStringList assetIDs;
        int invalid = 0;
        for (const QVariantMap& choice : choices) {
            const QString provider = providerOf(choice);
            // The type is tested again because providerOf gives an empty text for a missing
            // provider too, and only providers that are there belong in the list.
            if (choice.value(QStringLiteral("Provider")).typeId() == QMetaType::QString)
                providers << provider;
            // No identifier for an aerial provider means that its configuration could not be
            // decoded, and it is counted as invalid. Three aerial choices, two naming A and one
            // undecodable, give aerialAssetIDs [A], choiceCount 3 and
            // invalidAerialConfigurationCount 1.
            const auto assetID = aerialAssetID(choice, cache);
            if (assetID)
                assetIDs << *assetID;
            else if (provider == WallpaperDiagnosticsCollector::aerialProvider)
                ++invalid;
        }
        // Here "providers" keeps the order and repeats of the choices, while the total further
        // down lists each provider once, sorted.
        surfaces[s(key)] = Members()("aerialAssetIDs", stringArray(uniqueSorted(assetIDs)))("choiceCount", choices.size())(
            "invalidAerialConfigurationCount", invalid)("present", isMap(surface))("providers", stringArray(providers));
        allProviders << providers;
        allAssetIDs << assetIDs;
        total += int(choices.size());
    }
    const QVariant type = configuration.value(QStringLiteral("Type"));
    return Members()("aerialAssetIDs", stringArray(uniqueSorted(allAssetIDs)))("choiceCount", total)("present", true)(
        "providers", stringArray(uniqueSorted(allProviders)))("surfaces", std::move(surfaces))(
        "type", type.typeId() == QMetaType::QString ? s(type.toString()) : std::string());
}

// Tells an absent key from one whose value has an unexpected type. surfaceSummary reports the
// first as not present and the second with its type; QVariantMap::value would hide the difference.
std::optional<QVariant> entry(const QVariantMap& map, const QString& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return *it;
}

// An absent member and one of the wrong type both become an empty map, so loops over displays or
// spaces run zero times and their counts are 0.
QVariantMap mapOrEmpty(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return isMap(value) ? value.toMap() : QVariantMap();
}

// Summarises one space: its default configuration and one for each display set apart from it. A
// space that is not a dictionary gives only its type, so it still shows up under its key.
JSON spaceSummary(const QVariant& value, AssetIDCache& cache)
{
    if (!isMap(value))
        return JSON{{"type", s(typeName(value))}};
    const QVariantMap space = value.toMap();
    const QVariantMap displays = mapOrEmpty(space, QStringLiteral("Displays"));
    JSON displaySummaries = JSON::object();
    for (auto it = displays.begin(); it != displays.end(); ++it)
        displaySummaries[s(it.key())] = surfaceSummary(it.value(), cache);
    QStringList displayIDs = displays.keys();
    QStringList keys = space.keys();
    std::sort(displayIDs.begin(), displayIDs.end());
    std::sort(keys.begin(), keys.end());
    return JSON{
        {"default", surfaceSummary(entry(space, QStringLiteral("Default")), cache)},
        {"displayCount", displays.size()},
        {"displayIDs", stringArray(displayIDs)},
        {"displays", std::move(displaySummaries)},
        {"keys", stringArray(keys)},
    };
}

// One aerial choice and where the index holds it. `location` is a dotted path that ends in the
// surface, such as "Displays.X.Desktop" for a display with the key X, and `choiceIndex` is the
// zero-based place in that surface's list of choices.
struct SelectionReference {
    QString assetID;
    int choiceIndex = 0;
    QString location;
    QString surface;
};

// Adds a reference for each aerial choice whose identifier can be decoded. Other choices add
// nothing but still advance `i`, so the index matches the stored list: with an image choice first
// and an aerial one second, the reference has choiceIndex 1.
void appendReferences(const std::optional<QVariant>& configuration, const QString& location, QList<SelectionReference>& out, AssetIDCache& cache)
{
    if (!configuration || !isMap(*configuration))
        return;
    const QVariantMap map = configuration->toMap();
    for (const QString& key : surfaceKeys) {
        const auto choices = choicesIn(map.value(key));
        for (int i = 0; i < choices.size(); ++i) {
            if (const auto assetID = aerialAssetID(choices.at(i), cache))
                out << SelectionReference{*assetID, i, location + QLatin1Char('.') + key, key};
        }
    }
}

// Visits the places of an index in a fixed order: all spaces and displays, the system default, the
// displays, then each space with its default before its own displays. The report lists the
// references in this order, so it depends only on the index.
QList<SelectionReference> selectedReferences(const QVariantMap& index, AssetIDCache& cache)
{
    QList<SelectionReference> references;
    appendReferences(entry(index, QStringLiteral("AllSpacesAndDisplays")), QStringLiteral("AllSpacesAndDisplays"), references, cache);
    appendReferences(entry(index, QStringLiteral("SystemDefault")), QStringLiteral("SystemDefault"), references, cache);
    const QVariantMap displays = mapOrEmpty(index, QStringLiteral("Displays"));
    for (auto it = displays.begin(); it != displays.end(); ++it) // QVariantMap iterates in ascending key order
        appendReferences(it.value(), QStringLiteral("Displays.") + it.key(), references, cache);
    const QVariantMap spaces = mapOrEmpty(index, QStringLiteral("Spaces"));
    for (auto it = spaces.begin(); it != spaces.end(); ++it) {
        if (!isMap(it.value()))
            continue;
        const QVariantMap space = it.value().toMap();
        const QString prefix = QStringLiteral("Spaces.") + it.key();
        appendReferences(entry(space, QStringLiteral("Default")), prefix + QStringLiteral(".Default"), references, cache);
        const QVariantMap spaceDisplays = mapOrEmpty(space, QStringLiteral("Displays"));
        for (auto d = spaceDisplays.begin(); d != spaceDisplays.end(); ++d)
            appendReferences(d.value(), prefix + QStringLiteral(".Displays.") + d.key(), references, cache);
    }
    return references;
}

// --- pretty JSON text --------------------------------------------------------------------------------

// Runs `work` on a thread of its own (or, when none can be started, when its result is asked for).
template <typename Work>
auto aside(Work&& work) -> std::future<decltype(work())>
{
    try {
        // The future that std::async returns here waits for its task when destroyed. Data a task
        // refers to therefore only has to outlive the future, also when an exception unwinds the
        // function that started it.
        return std::async(std::launch::async, std::forward<Work>(work));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<Work>(work));
    }
}

// The text nlohmann's dump(2, ' ', false, replace) gives, written without its per-character output
// adapter: plain strings and integers are copied directly, anything else (escapes, non-ASCII text,
// floating-point numbers) goes through nlohmann itself.
// Runs `work(i)` for every i below `count`, in three parts at once when there are many.
template <typename Work>
void inParts(size_t count, const Work& work)
{
    // With three parts, fewer than 192 items run in a plain loop on the calling thread, so short
    // lists start no threads.
    constexpr size_t parts = 3;
    if (count < 64 * parts) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    // Neighbouring parts use the same division for their shared bound, so no index is skipped or
    // done twice. For 200 items the parts are 0 to 65, 66 to 132 and 133 to 199.
    const auto part = [&](size_t p) {
        for (size_t i = count * p / parts; i < count * (p + 1) / parts; ++i)
            work(i);
    };
    // Declared after `part`, so that on an exception the futures go first and wait for their
    // threads while the lambda they refer to still exists.
    std::vector<std::future<void>> others;
    for (size_t p = 1; p < parts; ++p)
        others.push_back(aside([&part, p] { part(p); }));
    // The calling thread does the first part itself, so three parts need only two more threads.
    part(0);
    // get() waits for the part and also passes on an exception thrown in it.
    for (auto& other : others)
        other.get();
}

// Builds indented JSON text, two spaces a level, by recursion over the value. Text gathers in
// m_out; when a list is written aside, m_out is moved to the end of `pieces` so that the elements'
// own pieces can follow. At any time the text is the pieces in order and then m_out. One writer
// serves one thread and one document.
class PrettyJSONWriter {
public:
    // The text so far, in pieces (elements written aside are pieces of their own).
    std::vector<std::string> pieces;

    // `indent` is the depth in spaces of the line on which the value starts: members go two
    // further in, and the closing bracket returns to it. The caller has already written the
    // padding or key before the value, and no newline is added after it.
    void write(const JSON& value, int indent)
    {
        switch (value.type()) {
        case JSON::value_t::object: {
            const auto& object = value.get_ref<const JSON::object_t&>();
            if (object.empty()) {
                m_out += "{}";
                return;
            }
            m_out += "{\n";
            bool first = true;
            for (const auto& [key, element] : object) {
                // The separator goes in front of each member but the first, so no comma follows
                // the last one, which JSON would not allow.
                if (!first)
                    m_out += ",\n";
                first = false;
                m_out.append(size_t(indent + 2), ' ');
                string(key);
                m_out += ": ";
                write(element, indent + 2);
            }
            m_out += '\n';
            m_out.append(size_t(indent), ' ');
            m_out += '}';
            return;
        }
        case JSON::value_t::array: {
            const auto& array = value.get_ref<const JSON::array_t&>();
            if (array.empty()) {
                m_out += "[]";
                return;
            }
            // The root is written at indent 0 and its members at 2, so only a list directly under
            // the root is taken. The writers started for its elements begin at indent 4 and so
            // never branch here again. A single element would gain nothing from a thread, and the
            // upper bound limits how many are started at once.
            if (indent == 2 && array.size() >= 2 && array.size() <= 8
                && std::all_of(array.begin(), array.end(), [](const JSON& element) { return element.is_object(); })) {
                writeAside(array, indent);
                return;
            }
            m_out += "[\n";
            bool first = true;
            for (const JSON& element : array) {
                if (!first)
                    m_out += ",\n";
                first = false;
                m_out.append(size_t(indent + 2), ' ');
                write(element, indent + 2);
            }
            m_out += '\n';
            m_out.append(size_t(indent), ' ');
            m_out += ']';
            return;
        }
        case JSON::value_t::string: string(value.get_ref<const std::string&>()); return;
        case JSON::value_t::boolean: m_out += value.get<bool>() ? "true" : "false"; return;
        case JSON::value_t::null: m_out += "null"; return;
        case JSON::value_t::number_integer: number(value.get<std::int64_t>()); return;
        case JSON::value_t::number_unsigned: number(value.get<std::uint64_t>()); return;
        // Floating-point numbers arrive here and keep the exact text nlohmann gives them.
        default: m_out += value.dump(-1, ' ', false, JSON::error_handler_t::replace); return;
        }
    }

    // Every piece, the last one included.
    std::vector<std::string> finish()
    {
        // Moves both the rest of the text and the list out, so it is called once, after the last
        // write.
        pieces.push_back(std::move(m_out));
        return std::move(pieces);
    }

private:
    // A few large objects of a top-level list (the report's wallpaper roots), each written on a
    // thread of its own.
    void writeAside(const JSON::array_t& array, int indent);

    // Copies the text between quotes when no byte needs a second look. The first byte that is a
    // control character, a quote, a backslash or part of a non-ASCII character hands the whole
    // text to nlohmann, which adds the quotes itself; nothing has been written by then, so no part
    // appears twice.
    void string(const std::string& text)
    {
        for (const char c : text) {
            // Where char is signed, a UTF-8 byte such as 0xC3 is negative and could never compare
            // as 0x80 or more; the cast makes it 195.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
                // With the replace handler, invalid UTF-8 turns into U+FFFD. The default handler
                // would throw, and one odd string would stop the whole text.
                m_out += JSON(text).dump(-1, ' ', false, JSON::error_handler_t::replace);
                return;
            }
        }
        m_out += '"';
        m_out += text;
        m_out += '"';
    }

    template <typename Integer>
    void number(Integer value)
    {
        // The longest 64-bit values, 18446744073709551615 and -9223372036854775808, take 20
        // characters, so to_chars has room enough and its error code needs no test. It writes no
        // terminating zero, hence the length taken from the end pointer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_out.append(digits, size_t(end - digits));
    }

    // The text that follows the last piece and has not become one yet.
    std::string m_out;
};

// Starts all elements before waiting for any of them, then collects them in list order, so the
// text does not depend on which thread ends first. The tasks refer to the elements of `array`,
// which must stay unchanged until the last get().
void PrettyJSONWriter::writeAside(const JSON::array_t& array, int indent)
{
    std::vector<std::future<std::vector<std::string>>> elements;
    for (const JSON& element : array)
        elements.push_back(aside([&element, indent] {
            // Each task has a writer of its own and returns its pieces, so no text is shared
            // between threads.
            PrettyJSONWriter writer;
            writer.write(element, indent + 2);
            return writer.finish();
        }));
    m_out += "[\n";
    bool first = true;
    for (auto& element : elements) {
        if (!first)
            m_out += ",\n";
        first = false;
        m_out.append(size_t(indent + 2), ' ');
        // The text so far must become a piece before the element's pieces follow it. Two elements
        // give, in order, the text up to the opening bracket, the first element, the comma with
        // its padding and the second element, while the closing bracket stays in m_out.
        pieces.push_back(std::move(m_out));
        // A string that was moved from has no certain content, so it is emptied before more is
        // appended.
        m_out.clear();
        for (std::string& piece : element.get())
            pieces.push_back(std::move(piece));
    }
    m_out += '\n';
    m_out.append(size_t(indent), ' ');
    m_out += ']';
}

// The report holds the user's settings, paths and processes: its files and folders are the user's alone.
constexpr unsigned privateFileMode = 0600;
// Applies to folders that makeFolder creates; one that is already there keeps its mode.
constexpr mode_t privateFolderMode = 0700;

// Writes beside the target and renames over it.
void writeAtomically(const QString& path, const std::vector<std::string_view>& pieces)
{
    try {
        platform::writeFileAtomically(path, pieces, privateFileMode);
    } catch (const platform::FileWriteError& error) {
        // Callers here deal in WallpaperDiagnosticsError, so the platform's error is turned into
        // one that names the path and gives the system's text for its code.
        throw WallpaperDiagnosticsError(QStringLiteral("Unable to write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error.posixCode()))),
            QStringLiteral("NSCocoaErrorDomain"));
    }
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // The view only points at the bytes; the reference argument keeps them alive for the whole
    // call.
    writeAtomically(path, {std::string_view(bytes.constData(), size_t(bytes.size()))});
}

void writeAtomically(const QString& path, const std::vector<std::string>& pieces)
{
    // Views let the pieces be written one after another without joining them into one large
    // string. The type of the argument also selects the overload that does the writing and not
    // this one again.
    writeAtomically(path, std::vector<std::string_view>(pieces.begin(), pieces.end()));
}

// Makes the folder and any missing parent, each private.
void makeFolder(const QString& path)
{
    // Also ends the recursion, at the first parent that exists.
    if (QFileInfo(path).isDir())
        return;
    const QString parent = QFileInfo(path).path();
    // The parent of "/" is "/" itself, so without this test the climb would not end at the root.
    if (parent != path)
        makeFolder(parent);
    // EEXIST is accepted because another thread or process may have made the folder since the
    // check at the top.
    if (::mkdir(QFile::encodeName(path).constData(), privateFolderMode) != 0 && errno != EEXIST)
        throw WallpaperDiagnosticsError(QStringLiteral("Unable to create the folder %1").arg(path), QStringLiteral("NSCocoaErrorDomain"));
}

// The bytes of a regular file of at most the size limit; never follows a symbolic link. Throws its reason.
QByteArray readRegularFile(const QString& source)
{
    const QByteArray native = QFile::encodeName(source);
    struct stat link {};
    // lstat describes a link itself where stat would describe its target, so a link fails the
    // regular-file test that follows.
    if (::lstat(native.constData(), &link) != 0)
        throw WallpaperDiagnosticsError(openErrorText(source, errno));
    if (!S_ISREG(link.st_mode))
        throw WallpaperDiagnosticsError(QStringLiteral("Not copied: “%1” is not a regular file.").arg(fileName(source)));
    if (link.st_size > WallpaperDiagnosticsCollector::maximumRawCopySize)
        throw WallpaperDiagnosticsError(QStringLiteral("Not copied: “%1” is %2 bytes, over the limit of %3 bytes.")
                                            .arg(fileName(source))
                                            .arg(link.st_size)
                                            .arg(WallpaperDiagnosticsCollector::maximumRawCopySize));
    // The path may lead elsewhere by now. O_NOFOLLOW makes the open fail if the last component has
    // become a link, and fstat then repeats the type and size tests on the file that was really
    // opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw WallpaperDiagnosticsError(openErrorText(source, errno));
    struct stat opened {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= WallpaperDiagnosticsCollector::maximumRawCopySize;
    // Zero stands for a failure other than a failed read; the message at the end then says that
    // the file changed.
    int readError = 0;
    // Read straight into the result; one byte of room past the limit tells a file that grew.
    const qsizetype capacity = WallpaperDiagnosticsCollector::maximumRawCopySize + 1;
    qsizetype length = 0;
    // One byte more than the size leaves room for the read that reports the end. A file of 100
    // bytes gets 101: the first read may bring all 100, and the next returns 0 without the buffer
    // having to grow.
    if (ok)
        bytes.resize(std::min<qsizetype>(qsizetype(opened.st_size) + 1, capacity));
    while (ok) {
        // A full buffer means that the file is longer than fstat said. It doubles, but not past
        // the capacity, and a buffer filled to capacity shows that the file is over the limit. A
        // file of exactly the limit ends one byte short of that and is accepted.
        if (length == bytes.size()) {
            if (bytes.size() == capacity) {
                ok = false;
                break;
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, capacity));
        }
        const ssize_t n = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved at once, because close runs before the message is made and may change errno.
            readError = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        length += n;
    }
    // Cuts off the spare room, which would otherwise end up in the copy as bytes the file does not
    // have.
    bytes.truncate(length);
    ::close(fd);
    if (!ok)
        throw WallpaperDiagnosticsError(
            readError ? openErrorText(source, readError) : QStringLiteral("Not copied: “%1” changed while it was read.").arg(fileName(source)));
    return bytes;
}

// Asks the account database first; the environment variable is only the fallback for a user
// without an entry there.
QString userNameOfProcess()
{
    return userName(::getuid()).value_or(qEnvironmentVariable("USER"));
}

// Takes the home folder from the account database, while QDir::homePath follows the HOME variable.
// systemInfo compares the two, so reading both from one source would make that comparison
// pointless.
QString passwdHome()
{
    struct passwd entry {};
    struct passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return QString::fromLocal8Bit(result->pw_dir);
    return QDir::homePath();
}

QString folderPath(const QString& path)
{
    return QFileInfo(path).path();
}

// A file read and parsed once; `error` says why `value` is absent.
template <typename T>
struct Loaded {
    std::optional<T> value;
    QString error;
};

// Kept apart from the reading so that collectRoot can pass the bytes it already holds for the raw
// copy. `readError` matters only when `bytes` is none.
Loaded<AerialManifestScan> manifestFrom(const std::optional<QByteArray>& bytes, const QString& readError)
{
    Loaded<AerialManifestScan> loaded;
    if (!bytes) {
        loaded.error = readError;
        return loaded;
    }
    // Converted once. A static local is initialised by one thread while others wait, which is
    // needed because several roots may get here at the same time.
    static const std::string product = s(WallpaperDiagnosticsCollector::productCategoryIdentifier);
    // Valid JSON with another kind of root still gives a value, with rootIsObject false; the
    // summaries test that and report it with a message of its own.
    loaded.value = AerialManifestScan::scan(*bytes, product);
    if (!loaded.value)
        loaded.error = badFormat;
    return loaded;
}

// Any property-list value is accepted here. That the root is a dictionary is tested by the code
// that uses the index, since the XML form can be written for any root.
Loaded<QVariant> indexFrom(const std::optional<QByteArray>& bytes, const QString& readError)
{
    Loaded<QVariant> loaded;
    if (!bytes) {
        loaded.error = readError;
        return loaded;
    }
    loaded.value = parsePropertyList(*bytes, loaded.error);
    return loaded;
}

// A file that can't be read and one that can't be decoded both come back without a value,
// differing only in the reason, so callers have one case to handle.
Loaded<AerialManifestScan> loadManifest(const QString& path)
{
    QString error;
    const auto bytes = readWholeFile(path, error);
    return manifestFrom(bytes, error);
}

Loaded<QVariant> loadIndex(const QString& path)
{
    QString error;
    const auto bytes = readWholeFile(path, error);
    return indexFrom(bytes, error);
}

// Declared ahead because the public functions that follow call them before their definitions in
// the second unnamed namespace.
JSON manifestSummaryOf(const Loaded<AerialManifestScan>& loaded);
JSON indexSummaryOf(const Loaded<QVariant>& loaded, AssetIDCache& cache);
// The aerial choices an index selects: their identifiers and the "selectedReferences" list.
struct Selection {
    // The set answers whether an asset is selected; the list beside it keeps one entry for each
    // choice, so the same identifier may occur there many times.
    QSet<QString> ids;
    JSON references;
};
Selection selectionOf(const QVariant& index, AssetIDCache& cache);
// `selection` is called at most once, and only after both files have been found decoded with
// dictionaries at their roots, so it may dereference the index value without a test.
JSON consistencyOf(
    const Loaded<AerialManifestScan>& loadedManifest, const Loaded<QVariant>& loadedIndex, const std::function<Selection()>& selection);

} // namespace

// --- public operations -------------------------------------------------------------------------------

QString WallpaperDiagnosticsCollector::isoDate(const QDateTime& date)
{
    // Converts to UTC first because the closing Z is plain text in the format: 14:30 at two hours
    // ahead of UTC becomes 12:30:00Z. Fractions of a second are dropped.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// Takes the machine's state once, so the later steps work from one set of values and can be run on
// values made by hand instead. `settings` and `screens` are not filled in here; collectReport puts
// them into the report as it finds them.
WallpaperDiagnosticsCollector::Inputs WallpaperDiagnosticsCollector::Inputs::current()
{
    Inputs inputs;
    inputs.systemRoot = platform::SystemRoot::fromEnvironment();
    inputs.userName = userNameOfProcess();
    inputs.homeDirectory = passwdHome();
    inputs.nsHomeDirectory = QDir::homePath();
    inputs.app = tovrani::Bundle::main().info();
    inputs.processes = currentProcesses();
    inputs.lastNativeRecoveryFailure = AerialRecoveryFailureDiagnostics::loadLastFailure();
    inputs.now = QDateTime::currentDateTimeUtc();
    return inputs;
}

// Gives the wallpaper folder under the real home and, when it differs, the one under /Users with
// the user's name. The first root takes its index from the store path of WallpaperManager, the
// second from its own folder.
QList<WallpaperDiagnosticsCollector::DiagnosticRoot> WallpaperDiagnosticsCollector::wallpaperRoots(const Inputs& inputs)
{
    // Both paths are cleaned before they are compared, since a doubled slash would make one folder
    // look like two and have it collected twice. They are compared as system paths and resolved
    // against the system root only afterwards.
    const QString homeSystemPath = QDir::cleanPath(inputs.homeDirectory + wallpaperFolder);
    const QString usersSystemPath = QDir::cleanPath(QStringLiteral("/Users/") + inputs.userName + wallpaperFolder);
    QList<DiagnosticRoot> roots{{QStringLiteral("home-directory"), inputs.systemRoot.resolve(homeSystemPath), true,
        inputs.systemRoot.resolve(QString::fromLatin1(WallpaperManager::storeSystemPath))}};
    if (homeSystemPath != usersSystemPath) {
        const QString usersRoot = inputs.systemRoot.resolve(usersSystemPath);
        roots << DiagnosticRoot{QStringLiteral("users-username"), usersRoot, false, usersRoot + QStringLiteral("/Store/Index.plist")};
    }
    return roots;
}

// Always gives "path", "exists", "isDirectory" and "isReadable"; the rest needs a successful stat.
// stat follows links, so the facts are those of the target, and a link whose target is gone counts
// as not existing.
JSON WallpaperDiagnosticsCollector::fileFacts(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    const bool exists = ::stat(native.constData(), &info) == 0;
    JSON facts{
        {"path", s(path)},
        {"exists", exists},
        {"isDirectory", exists && S_ISDIR(info.st_mode)},
        {"isReadable", exists && ::access(native.constData(), R_OK) == 0},
    };
    if (!exists)
        return facts;
    if (!S_ISDIR(info.st_mode))
        facts["sizeBytes"] = qint64(info.st_size);
    facts["modifiedAt"] = s(isoDate(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC)));
    // The mask drops the file-type bits and keeps the permission, set-id and sticky bits. The
    // number is written in octal without a leading zero, so 0644 reads "644".
    facts["posixPermissions"] = s(QString::number(quint16(info.st_mode & 07777), 8));
    // An owner or group without a name in the system's databases is left out and not reported as a
    // number.
    if (const auto owner = userName(info.st_uid))
        facts["owner"] = s(*owner);
    if (const auto group = groupName(info.st_gid))
        facts["group"] = s(*group);
    return facts;
}

// Absent bundle values become empty strings, so the three keys are there for any bundle.
JSON WallpaperDiagnosticsCollector::appInfo(const tovrani::BundleInfo& app)
{
    return JSON{
        {"build", s(app.build.value_or(QString()))},
        {"bundleIdentifier", s(app.id.value_or(QString()))},
        {"shortVersion", s(app.version.value_or(QString()))},
    };
}

// Reports the home folder from both sources and as built from the user name, with the comparisons
// worked out, because wallpaperRoots depends on whether they agree.
JSON WallpaperDiagnosticsCollector::systemInfo(const Inputs& inputs)
{
    const QString usersHome = QStringLiteral("/Users/") + inputs.userName;
    const auto version = platform::SystemVersion::running(inputs.systemRoot);
    QString build;
    QString ignored;
    // A version file that is missing, malformed or without a text build leaves `build` empty; the
    // rest of the section does not depend on it.
    if (const auto bytes = readWholeFile(platform::SystemVersion::plistPath(inputs.systemRoot), ignored)) {
        if (const auto parsed = parsePropertyList(*bytes, ignored); parsed && isMap(*parsed)) {
            const QVariant value = parsed->toMap().value(QStringLiteral("ProductBuildVersion"));
            if (value.typeId() == QMetaType::QString)
                build = value.toString();
        }
    }
    return JSON{
        {"homeDirectoryForCurrentUser", s(inputs.homeDirectory)},
        {"homeDirectoryMatchesNSHomeDirectory", inputs.homeDirectory == inputs.nsHomeDirectory},
        {"homeDirectoryMatchesNSUserNamePath", inputs.homeDirectory == usersHome},
        {"isTahoeOrNewer", version >= platform::OperatingSystemVersion{26, 0, 0}},
        {"nsHomeDirectory", s(inputs.nsHomeDirectory)},
        {"operatingSystemBuild", s(build)},
        {"operatingSystemVersion", s(QStringLiteral("%1.%2.%3").arg(version.majorVersion).arg(version.minorVersion).arg(version.patchVersion))},
        {"userName", s(inputs.userName)},
        {"usersUsernameHome", s(usersHome)},
    };
}

// Both texts have a default side: a mode other than mirrored reads "individual", and a playback
// state other than stopped reads "playing".
JSON WallpaperDiagnosticsCollector::settingsInfo(
    const PlayerConfiguration& configuration, bool daemonConnected, bool enableAerialCreation, bool forceLegacyAerials)
{
    return JSON{
        {"daemonConnected", daemonConnected},
        {"displayMode", configuration.mode == DisplayMode::mirrored ? "mirrored" : "individual"},
        {"enableAerialCreation", enableAerialCreation},
        {"forceLegacyAerials", forceLegacyAerials},
        {"individualQueueCount", configuration.individual.size()},
        {"mirroredQueueCount", configuration.mirrored.items.size()},
        {"playbackState", configuration.playbackState == PlaybackState::stopped ? "stopped" : "playing"},
    };
}

// Describes each screen, with values from its QScreen where there is one. Without a QScreen the
// visible frame is the full frame and the name is the screen's own.
JSON WallpaperDiagnosticsCollector::screensInfo(const QList<platform::ScreenRef>& screens, const platform::ScreenRef& mainScreen)
{
    // Writes origin and size in nested braces, so a 1920 by 1080 screen at the origin reads {{0,
    // 0}, {1920, 1080}}.
    const auto rectText = [](const QRect& r) {
        return s(QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    };
    JSON array = JSON::array();
    for (const platform::ScreenRef& screen : screens) {
        QString name = screen->name();
        QRect visible = screen->geometry();
        if (QScreen* qscreen = screen->qscreen()) {
            // The trim removes the space that join leaves when the maker or model is empty; when
            // both are, the result is empty and the QScreen's name is used.
            const QString product = QStringList{qscreen->manufacturer(), qscreen->model()}.join(QLatin1Char(' ')).trimmed();
            name = product.isEmpty() ? qscreen->name() : product;
            visible = qscreen->availableGeometry();
        }
        // The main screen is recognised by being the same object, not by equal values, and a null
        // main screen marks none.
        array.push_back(JSON{
            {"frame", rectText(screen->geometry())},
            {"isMain", mainScreen && mainScreen.get() == screen.get()},
            {"localizedName", s(name)},
            {"uuid", screen->uuid() ? s(screen->uuid()->toString(QUuid::WithoutBraces).toUpper()) : std::string()},
            {"visibleFrame", rectText(visible)},
        });
    }
    return array;
}

// Keeps the processes whose name or bundle identifier contains "wallpaper" in any case; either one
// is enough. An unknown launch date becomes an empty string.
JSON WallpaperDiagnosticsCollector::runningWallpaperProcesses(const QList<ProcessFacts>& processes)
{
    JSON array = JSON::array();
    for (const ProcessFacts& process : processes) {
        const bool matches = process.name.contains(QLatin1String("wallpaper"), Qt::CaseInsensitive)
                             || process.bundleIdentifier.contains(QLatin1String("wallpaper"), Qt::CaseInsensitive);
        if (!matches)
            continue;
        array.push_back(JSON{
            {"build", s(process.build)},
            {"bundleIdentifier", s(process.bundleIdentifier)},
            {"bundleURL", s(process.bundlePath)},
            {"executableURL", s(process.executablePath)},
            {"launchDate", process.launchDate ? s(isoDate(*process.launchDate)) : std::string()},
            {"name", s(process.name)},
            {"processIdentifier", process.processIdentifier},
            {"shortVersion", s(process.shortVersion)},
            {"versionSource", "running application bundle on disk; may differ if replaced after launch"},
        });
    }
    return array;
}

// Gives the path of a URL that names a resource archive, and none for any other text. Only the
// path is returned, so scheme, host and query do not get into the report through it.
std::optional<QString> WallpaperDiagnosticsCollector::resourcePath(const QString& urlString)
{
    // Folder and file names may hold only ASCII letters, digits, dots, underscores and hyphens.
    // "/a/b/resources-1.tar" matches; "/a/list.tar" and "/a b/resources-1.tar" do not.
    static const QRegularExpression catalogPath(QStringLiteral("^/(?:[A-Za-z0-9._-]+/)*resources-[A-Za-z0-9._-]+\\.tar$"));
    const QString trimmed = urlString.trimmed();
    // Text over the limit is turned down before any parsing; the length is that of the trimmed
    // text.
    if (trimmed.size() > 4096)
        return std::nullopt;
    // The strict mode refuses malformed text, where QUrl's default mode would try to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Decoded before it is matched, so that an escaped character is judged as what it stands for:
    // "%20" is a space here and fails the pattern.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!catalogPath.match(path).hasMatch())
        return std::nullopt;
    return path;
}

// Finds resource URLs within the raw bytes of a program file and gives their paths, each once and
// in order. The bytes need not be text.
QStringList WallpaperDiagnosticsCollector::embeddedResourcePaths(const QByteArray& bytes)
{
    // Excluding the zero byte, white space and quotes keeps a match within one stored string, as a
    // zero byte ends a string in a program file.
    static const QRegularExpression embedded(QStringLiteral("https://[^\\x00\\s\"']+/resources-[A-Za-z0-9._-]+\\.tar"));
    if (!embedded.isValid())
        return {};
    // Bytes that are not UTF-8 become replacement characters, which do not disturb the ASCII text
    // of the URLs around them.
    const QString text = QString::fromUtf8(bytes);
    QStringList paths;
    auto it = embedded.globalMatch(text);
    while (it.hasNext()) {
        // The search pattern is loose about host and folders, so each match still has to pass the
        // stricter test of resourcePath.
        if (const auto path = resourcePath(it.next().captured(0)))
            paths << *path;
    }
    return uniqueSorted(paths);
}

// Gives "raw" and "isValidURL" for any text, "isFileURL" for a valid one, and "path" with the
// file's facts only for a local file. hasMissingMedia depends on "file" being absent in the other
// cases.
JSON WallpaperDiagnosticsCollector::urlFacts(const QString& text)
{
    Members facts;
    facts("raw", s(text));
    const QUrl url(text, QUrl::StrictMode);
    // A relative URL without a path, such as "?a=1", counts as not valid. "clip.mov" is relative
    // too but has a path, so it passes and is reported as not a file URL.
    if (text.isEmpty() || !url.isValid() || (url.isRelative() && url.path().isEmpty()))
        return facts("isValidURL", false);
    facts("isValidURL", true)("isFileURL", url.isLocalFile());
    if (url.isLocalFile())
        facts("path", s(url.toLocalFile()))("file", fileFacts(url.toLocalFile()));
    return facts;
}

// Sets the resource path stored in the user's aerial preferences beside those built into the
// aerial extension. A file that can't be read leaves its part empty, and the facts on both files
// show whether they were there.
JSON WallpaperDiagnosticsCollector::aerialGenerationInfo(const Inputs& inputs)
{
    const QString preferences =
        inputs.systemRoot.resolve(inputs.homeDirectory + QStringLiteral("/Library/Preferences/com.apple.wallpaper.aerial.plist"));
    const QString executable = inputs.systemRoot.resolve(
        QStringLiteral("/System/Library/ExtensionKit/Extensions/WallpaperAerialsExtension.appex/Contents/MacOS/WallpaperAerialsExtension"));
    QString remote;
    QString ignored;
    if (const auto bytes = readWholeFile(preferences, ignored)) {
        if (const auto parsed = parsePropertyList(*bytes, ignored); parsed && isMap(*parsed)) {
            const QVariant value = parsed->toMap().value(QStringLiteral("remoteResourceURL"));
            // A stored URL that is not one of a resource archive is reported as empty, not in its
            // raw form.
            if (value.typeId() == QMetaType::QString)
                remote = resourcePath(value.toString()).value_or(QString());
        }
    }
    QStringList embedded;
    QFile file(executable);
    if (file.open(QIODevice::ReadOnly)) {
        // Mapping spares a copy of the whole executable. fromRawData does not copy either, so the
        // bytes are good only while `file` keeps the mapping, which outlasts this call. If mapping
        // fails, the file is read normally.
        if (uchar* mapped = file.map(0, file.size()))
            embedded = embeddedResourcePaths(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size()));
        else
            embedded = embeddedResourcePaths(file.readAll());
    }
    return JSON{
        {"embeddedResourcePaths", stringArray(embedded)},
        {"extensionExecutable", fileFacts(executable)},
        {"preferencesFile", fileFacts(preferences)},
        {"remoteResourcePath", s(remote)},
    };
}

// Adds "resourcePath" to the file's facts when the whole content is one resource URL, apart from
// white space around it. In other cases the facts come back without that key and without a reason.
JSON WallpaperDiagnosticsCollector::registrationFileInfo(const QString& path)
{
    JSON facts = fileFacts(path);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return facts;
    QByteArray bytes;
    // One byte more than the 4096 accepted, so that a longer file shows itself: 4096 bytes leave
    // the loop at the end of the file and are used, while 4097 fill the room and are turned down.
    char buffer[4097];
    bool failed = false;
    while (bytes.size() < 4097) {
        const ssize_t n = ::read(fd, buffer, size_t(4097 - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    if (failed || bytes.isEmpty() || bytes.size() >= 4097)
        return facts;
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces invalid bytes, so text that does not encode back to the same bytes was not
    // proper UTF-8 and is not interpreted.
    if (text.toUtf8() != bytes)
        return facts;
    if (const auto resource = resourcePath(text))
        facts["resourcePath"] = s(*resource);
    return facts;
}

JSON WallpaperDiagnosticsCollector::manifestSummary(const QString& path)
{
    return manifestSummaryOf(loadManifest(path));
}

// The cache lives for this call only, yet still spares repeated decoding within the one index.
JSON WallpaperDiagnosticsCollector::indexSummary(const QString& path)
{
    AssetIDCache cache;
    return indexSummaryOf(loadIndex(path), cache);
}

JSON WallpaperDiagnosticsCollector::consistencySummary(const QString& manifestPath, const QString& indexPath)
{
    // Loaded into a local first because the callback refers to it. Dereferencing the value there
    // is allowed, since consistencyOf returns early when there is none.
    const Loaded<QVariant> index = loadIndex(indexPath);
    return consistencyOf(loadManifest(manifestPath), index, [&] {
        AssetIDCache cache;
        return selectionOf(*index.value, cache);
    });
}

namespace {

// Counts assets and categories, lists identifiers used more than once and picks out the assets and
// the category of the product. A file that can't be used gives a failure section with the reason.
JSON manifestSummaryOf(const Loaded<AerialManifestScan>& loaded)
{
    if (!loaded.value)
        return failure("decodeStatus", loaded.error);
    const auto& manifest = loaded.value;
    if (!manifest->rootIsObject)
        return failure("decodeStatus", QStringLiteral("Root JSON object is not a dictionary"));
    const auto& assets = manifest->assets;
    const auto& categories = manifest->categories;
    QStringList assetIDs;
    JSON productAssets = JSON::array();
    for (const Asset& asset : assets) {
        // Assets without an identifier are left out of the duplicate search but still count in
        // "assetCount".
        if (asset.id)
            assetIDs << QString::fromStdString(*asset.id);
        if (asset.isProduct)
            productAssets.push_back(assetSummary(asset));
    }
    // A std::map keeps its keys in order, so the duplicates come out sorted. The identifiers a, b,
    // a give the counts a 2 and b 1, and only a is listed.
    std::map<QString, int> counts;
    for (const QString& id : assetIDs)
        ++counts[id];
    QStringList duplicates;
    for (const auto& [id, count] : counts) {
        if (count >= 2)
            duplicates << id;
    }
    bool categoryPresent = false;
    QString representative;
    for (const AerialManifestScan::Category& category : categories) {
        if (category.id && QString::fromStdString(*category.id) == WallpaperDiagnosticsCollector::productCategoryIdentifier) {
            categoryPresent = true;
            representative = qtext(category.representativeAssetID);
            // The first category with the product's identifier decides; later ones with the same
            // identifier are not looked at.
            break;
        }
    }
    // Taken while the array is still whole, as it is moved into the result.
    const size_t productCount = productAssets.size();
    return JSON{
        {"assetCount", assets.size()},
        {"categoryCount", categories.size()},
        {"decodeStatus", "success"},
        {"duplicateAssetIDs", stringArray(duplicates)},
        {"lumaveilAssetCount", productCount},
        {"lumaveilAssets", std::move(productAssets)},
        {"lumaveilCategoryPresent", categoryPresent},
        {"lumaveilRepresentativeAssetExists", !representative.isEmpty() && assetIDs.contains(representative)},
        {"lumaveilRepresentativeAssetID", s(representative)},
    };
}

// Covers each place of the index that can hold a configuration. One cache serves them all, so a
// choice repeated over many displays and spaces is decoded once.
JSON indexSummaryOf(const Loaded<QVariant>& loaded, AssetIDCache& cache)
{
    if (!loaded.value)
        return failure("decodeStatus", loaded.error);
    const auto& parsed = loaded.value;
    if (!isMap(*parsed))
        return failure("decodeStatus", QStringLiteral("Root plist object is not a dictionary"));
    const QVariantMap index = parsed->toMap();
    const QVariantMap displays = mapOrEmpty(index, QStringLiteral("Displays"));
    const QVariantMap spaces = mapOrEmpty(index, QStringLiteral("Spaces"));
    JSON displaySummaries = JSON::object();
    for (auto it = displays.begin(); it != displays.end(); ++it)
        displaySummaries[s(it.key())] = surfaceSummary(it.value(), cache);
    JSON spaceSummaries = JSON::object();
    for (auto it = spaces.begin(); it != spaces.end(); ++it)
        spaceSummaries[s(it.key())] = spaceSummary(it.value(), cache);
    QStringList keys = index.keys();
    std::sort(keys.begin(), keys.end());
    return JSON{
        {"allSpacesAndDisplays", surfaceSummary(entry(index, QStringLiteral("AllSpacesAndDisplays")), cache)},
        {"decodeStatus", "success"},
        {"displayCount", displays.size()},
        {"displays", std::move(displaySummaries)},
        {"spaceCount", spaces.size()},
        {"spaces", std::move(spaceSummaries)},
        {"systemDefault", surfaceSummary(entry(index, QStringLiteral("SystemDefault")), cache)},
        {"topLevelKeys", stringArray(keys)},
    };
}

// Collects the references in index order and gathers their identifiers into a set on the way, so
// both parts describe the same choices.
Selection selectionOf(const QVariant& index, AssetIDCache& cache)
{
    Selection selection;
    selection.references = JSON::array();
    for (const SelectionReference& reference : selectedReferences(index.toMap(), cache)) {
        selection.ids.insert(reference.assetID);
        selection.references.push_back(Members()("assetID", s(reference.assetID))("choiceIndex", reference.choiceIndex)(
            "location", s(reference.location))("surface", s(reference.surface)));
    }
    return selection;
}

// Compares the assets the index selects with those the manifest describes, and checks that their
// local media exist. The manifest is tested before the index, so when both are unusable the reason
// given is the manifest's.
JSON consistencyOf(const Loaded<AerialManifestScan>& loadedManifest, const Loaded<QVariant>& loadedIndex, const std::function<Selection()>& selection)
{
    if (!loadedManifest.value)
        return failure("status", loadedManifest.error);
    const auto& manifest = loadedManifest.value;
    if (!manifest->rootIsObject)
        return failure("status", QStringLiteral("Manifest root JSON object is not a dictionary"));
    if (!loadedIndex.value)
        return failure("status", loadedIndex.error);
    const auto& parsed = loadedIndex.value;
    if (!isMap(*parsed))
        return failure("status", QStringLiteral("Index plist root object is not a dictionary"));

    // The last asset of an identifier wins.
    std::map<QString, const Asset*> assetsByID;
    // An identifier goes in as soon as one of its assets is a product asset, also when a later
    // asset with the same identifier is the one kept in the map.
    QSet<QString> productIDs;
    for (const Asset& asset : manifest->assets) {
        if (!asset.id)
            continue;
        const QString id = QString::fromStdString(*asset.id);
        // Points into the manifest's list, which is not changed while the map is in use.
        assetsByID[id] = &asset;
        if (asset.isProduct)
            productIDs.insert(id);
    }
    // Asked for only now that both files are known to be usable; in collectRoot this waits for a
    // task that is started only for such an index.
    Selection selected = selection();
    const QSet<QString>& selectedIDs = selected.ids;
    JSON& referenceArray = selected.references;
    // QSet has no stable order, so each list that goes into the report passes through this.
    const auto sorted = [](const QSet<QString>& set) {
        QStringList list = set.values();
        std::sort(list.begin(), list.end());
        return list;
    };
    QStringList missingFromManifest;
    QStringList selectedProduct;
    for (const QString& id : sorted(selectedIDs)) {
        if (!assetsByID.count(id))
            missingFromManifest << id;
        if (productIDs.contains(id))
            selectedProduct << id;
    }
    // The asset summaries (each URL parsed, local files examined) are made in parallel parts.
    const QStringList selectedList = sorted(selectedIDs);
    const QStringList productList = sorted(productIDs);
    // Selected assets take the first slots and product assets the rest, and an asset that is both
    // has a slot in each part. The size is fixed before the threads start: each writes only its
    // own slots and the vector never moves, so no lock is needed.
    std::vector<JSON> summaries(size_t(selectedList.size() + productList.size()));
    const auto summarize = [&](size_t i) {
        // With 2 selected and 3 product assets, slots 0 and 1 are selected ones, and slots 2 to 4
        // map to product positions 0 to 2.
        if (i >= size_t(selectedList.size())) {
            const QString& id = productList.at(qsizetype(i) - selectedList.size());
            summaries[i] = selectionAssetSummary(*assetsByID.at(id), selectedIDs.contains(id));
        } else if (const auto it = assetsByID.find(selectedList.at(qsizetype(i))); it != assetsByID.end()) {
            summaries[i] = selectionAssetSummary(*it->second, true);
        } else {
            // A selected identifier the manifest lacks still gets an entry, with "id", which tells
            // a reader of the list which one it was.
            summaries[i] = JSON{{"existsInManifest", false}, {"id", s(selectedList.at(qsizetype(i)))}};
        }
    };
    inParts(summaries.size(), summarize);
    JSON selectedAssets = JSON::array();
    QStringList selectedMissingMedia;
    JSON productAssets = JSON::array();
    QStringList productMissingMedia;
    // Runs on one thread after all parts are done, so the arrays keep the sorted order of the
    // slots.
    for (size_t i = 0; i < summaries.size(); ++i) {
        const bool selected = i < size_t(selectedList.size());
        // Tested before the summary is moved into its array, since both the test and the
        // identifier need its content.
        if (hasMissingMedia(summaries[i]))
            (selected ? selectedMissingMedia : productMissingMedia) << QString::fromStdString(summaries[i]["id"].get<std::string>());
        (selected ? selectedAssets : productAssets).push_back(std::move(summaries[i]));
    }
    std::sort(selectedMissingMedia.begin(), selectedMissingMedia.end());
    std::sort(productMissingMedia.begin(), productMissingMedia.end());
    return JSON{
        {"manifestLumaveilAssetIDs", stringArray(sorted(productIDs))},
        {"manifestLumaveilAssetIDsWithMissingMedia", stringArray(productMissingMedia)},
        {"manifestLumaveilAssetNotSelected", !productIDs.isEmpty() && selectedProduct.isEmpty()},
        {"manifestLumaveilAssets", std::move(productAssets)},
        {"manifestLumaveilMediaMissing", !productMissingMedia.isEmpty()},
        {"selectedAssetIDs", stringArray(sorted(selectedIDs))},
        {"selectedAssetIDsMissingFromManifest", stringArray(missingFromManifest)},
        {"selectedAssetIDsWithMissingMedia", stringArray(selectedMissingMedia)},
        {"selectedAssetMediaMissing", !selectedMissingMedia.isEmpty()},
        {"selectedAssetMissingFromManifest", !missingFromManifest.isEmpty()},
        {"selectedAssets", std::move(selectedAssets)},
        {"selectedLumaveilAssetIDs", stringArray(selectedProduct)},
        {"selectedReferences", std::move(referenceArray)},
        {"status", "success"},
    };
}

} // namespace

// The object is written at indent 0, which is what lets the writer recognise the lists directly
// under the root and write their elements in parallel.
void WallpaperDiagnosticsCollector::writeJSON(const JSON& object, const QString& path)
{
    PrettyJSONWriter writer;
    writer.write(object, 0);
    writeAtomically(path, writer.finish());
}

namespace {

// One root's subfolders, copies and entry.
JSON collectRoot(const WallpaperDiagnosticsCollector::DiagnosticRoot& wallpaperRoot, const QString& raw, const QString& parsed)
{
    using Collector = WallpaperDiagnosticsCollector;
    // Each root has subfolders named after its label, so roots collected at the same time do not
    // write to the same files.
    const QString rawFolder = raw + QLatin1Char('/') + wallpaperRoot.label;
    const QString parsedFolder = parsed + QLatin1Char('/') + wallpaperRoot.label;
    makeFolder(rawFolder);
    makeFolder(parsedFolder);
    const QString manifest = wallpaperRoot.rootPath + QStringLiteral("/aerials/manifest/entries.json");
    const QString index = wallpaperRoot.indexPath;
    const QString manifestSource = folderPath(manifest) + QStringLiteral("/manifest.source");
    const QString marker = folderPath(manifest) + QStringLiteral("/.lumaveil-service-refresh-required");
    // Read on this thread before any task starts; the same value goes into registration.json and
    // into the root's entry.
    const JSON registration{
        {"manifestSource", Collector::registrationFileInfo(manifestSource)}, {"serviceRefreshRequired", Collector::registrationFileInfo(marker)}};

    // Changed only on this thread. Tasks return their error texts instead of storing them here,
    // and the texts are added once the tasks are done.
    JSON copyErrors = JSON::object();
    // Turns an exception into its text, so that one failed copy is noted in the report and the
    // other steps go on.
    const auto failureText = [](const std::function<void()>& step) -> std::optional<std::string> {
        try {
            step();
        } catch (const tovrani::Error& error) {
            return s(error.localizedDescription());
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    };
    const auto attempt = [&](const char* file, const std::function<void()>& step) {
        if (auto error = failureText(step))
            copyErrors[file] = std::move(*error);
    };
    // Uses lstat so that a link without a target still counts as existing: it is then tried, and
    // the reason it was not copied is recorded. A file that is simply absent gets no copy error.
    const auto exists = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    };
    // Each file is read once: the raw copy's bytes also feed the summaries. A file that is not
    // copied (a link, a special file, too large) is read through its path for the summaries.
    std::optional<QByteArray> manifestBytes;
    // These stay empty when the file is absent or was refused; that sends the summaries to the
    // path instead and leaves out the raw copy.
    std::optional<QByteArray> indexBytes;
    if (exists(manifest))
        attempt("entries.json", [&] { manifestBytes = readRegularFile(manifest); });
    if (exists(index))
        attempt("Index.plist", [&] { indexBytes = readRegularFile(index); });
    // Beside the rest: the raw copies, the manifest's reading and summary, the XML form and the index
    // summary.
    auto copies = aside([&] {
        std::pair<std::optional<std::string>, std::optional<std::string>> errors;
        if (manifestBytes)
            errors.first = failureText([&] { writeAtomically(rawFolder + QStringLiteral("/entries.json"), *manifestBytes); });
        if (indexBytes)
            errors.second = failureText([&] { writeAtomically(rawFolder + QStringLiteral("/Index.plist"), *indexBytes); });
        return errors;
    });
    // Only reads the bytes that the copying task reads too, so the two can run side by side.
    auto scanned = aside([&] { return manifestBytes ? manifestFrom(manifestBytes, {}) : loadManifest(manifest); });
    // Decoded here and not in a task because the selection, the XML form and the index summary all
    // need it. It is declared before their futures, so it outlives the tasks that refer to it.
    const Loaded<QVariant> loadedIndex = indexBytes ? indexFrom(indexBytes, {}) : loadIndex(index);
    std::future<Selection> selection;
    // The same condition consistencyOf tests before it asks for the selection. Without a
    // dictionary the future stays empty, and get() on it is never reached.
    if (loadedIndex.value && isMap(*loadedIndex.value))
        selection = aside([&] {
            // A cache of its own, as is the one in the index summary: the two tasks run at the
            // same time and QHash does no locking.
            AssetIDCache assetIDs;
            return selectionOf(*loadedIndex.value, assetIDs);
        });
    std::future<std::optional<std::string>> xml;
    // An index that is there but can't be decoded gets an error under "Index.xml.plist"; an absent
    // one starts no task and gets none.
    if (exists(index))
        xml = aside([&] {
            return failureText([&] {
                if (!loadedIndex.value)
                    throw WallpaperDiagnosticsError(loadedIndex.error);
                writeAtomically(parsedFolder + QStringLiteral("/Index.xml.plist"), xmlPropertyList(*loadedIndex.value));
            });
        });
    auto indexSummary = aside([&] {
        AssetIDCache assetIDs;
        return indexSummaryOf(loadedIndex, assetIDs);
    });
    // Not wrapped in `attempt`, so a failure to write this file ends the root's collection with an
    // exception.
    Collector::writeJSON(registration, parsedFolder + QStringLiteral("/registration.json"));
    const Loaded<AerialManifestScan> loadedManifest = scanned.get();
    auto manifestSummary = aside([&] { return manifestSummaryOf(loadedManifest); });
    // The callback takes the future's value, which can be done once; consistencyOf calls it no
    // more than that.
    JSON consistency = consistencyOf(loadedManifest, loadedIndex, [&] { return selection.get(); });
    JSON manifestSection = manifestSummary.get();

    JSON entry{
        {"label", s(wallpaperRoot.label)},
        {"rootPath", s(wallpaperRoot.rootPath)},
        {"isRealHomeRoot", wallpaperRoot.isRealHomeRoot},
        {"files", JSON{{"entries", Collector::fileFacts(manifest)}, {"index", Collector::fileFacts(index)},
                      {"manifestSource", Collector::fileFacts(manifestSource)}, {"serviceRefreshRequired", Collector::fileFacts(marker)}}},
        {"registration", registration},
        {"manifest", std::move(manifestSection)},
        {"index", indexSummary.get()},
        {"consistency", std::move(consistency)},
    };
    // Reading and writing errors share the keys but can't collide: a file whose reading failed has
    // no bytes, so its copy was never tried.
    auto [manifestCopyError, indexCopyError] = copies.get();
    if (manifestCopyError)
        copyErrors["entries.json"] = std::move(*manifestCopyError);
    if (indexCopyError)
        copyErrors["Index.plist"] = std::move(*indexCopyError);
    // The future is valid only if the index existed; asking an empty one for its result is not
    // allowed.
    if (xml.valid()) {
        if (auto error = xml.get())
            copyErrors["Index.xml.plist"] = std::move(*error);
    }
    // The key appears only when something failed, so its absence means that no attempted copy or
    // conversion gave an error.
    if (!copyErrors.empty())
        entry["copyErrors"] = std::move(copyErrors);
    return entry;
}

} // namespace

// Fills the given folder and returns the report without saving it there. An exception from a
// root's collection comes out of get() here, and the futures still held then wait for the other
// roots before the function is left.
JSON WallpaperDiagnosticsCollector::collectReport(const QString& reportFolder, const Inputs& inputs)
{
    JSON root{
        {"schemaVersion", 2},
        {"createdAt", s(isoDate(inputs.now.isValid() ? inputs.now : QDateTime::currentDateTimeUtc()))},
        {"app", appInfo(inputs.app)},
        {"system", systemInfo(inputs)},
        {"aerialGeneration", aerialGenerationInfo(inputs)},
        {"settings", inputs.settings},
        {"screens", inputs.screens},
        {"runningWallpaperProcesses", runningWallpaperProcesses(inputs.processes)},
    };
    if (inputs.lastNativeRecoveryFailure) {
        QString ignored;
        // The stored record is added only if it is a JSON object; anything else leaves the key out
        // instead of failing the report.
        if (const auto failure = parseJSON(*inputs.lastNativeRecoveryFailure, ignored); failure && failure->is_object())
            root["lastNativeRecoveryFailure"] = *failure;
    }
    const QString raw = reportFolder + QStringLiteral("/raw");
    const QString parsed = reportFolder + QStringLiteral("/parsed");
    // Made before the roots start, so that their threads only have to add subfolders of their own.
    makeFolder(raw);
    makeFolder(parsed);

    // The roots share nothing: each is collected on its own thread, and its entry keeps its place.
    std::vector<std::future<JSON>> collected;
    for (const DiagnosticRoot& wallpaperRoot : wallpaperRoots(inputs))
        collected.push_back(aside([wallpaperRoot, raw, parsed] { return collectRoot(wallpaperRoot, raw, parsed); }));
    JSON entries = JSON::array();
    // Collected in the order started, so the real home root comes first whichever thread ends
    // first.
    for (auto& entry : collected)
        entries.push_back(entry.get());
    root["wallpaperRoots"] = std::move(entries);
    return root;
}

// Packs a finished report folder, so the files in it have to be written before this is called.
// Errors of the archive keep their text and code but change to the type the other steps throw.
void WallpaperDiagnosticsCollector::zipDirectory(const QString& folder, const QString& zipPath)
{
    // The report is mostly repetitive text: the fastest level already packs it about 25:1.
    constexpr int fastDeflateLevel = 1;
    try {
        platform::ZipArchive::zipFolder(folder, zipPath, fastDeflateLevel);
    } catch (const platform::ZipArchiveError& error) {
        throw WallpaperDiagnosticsError(error.localizedDescription(), QStringLiteral("WallpaperDiagnosticsCollector"), error.code());
    }
}

} // namespace lumaveil
