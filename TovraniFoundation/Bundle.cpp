/*
 * Supplies the program's identity (identifier, versions, names) and finds its resource files.
 * Values compiled into the build become a map of entries, and the typed getters read text back out
 * of that map. A request for the main bundle first looks for a test override under a mutex and
 * otherwise copies one bundle that is built on first use. Resource lookup is independent of those
 * entries: it takes a folder set explicitly, or else probes folders relative to the running
 * program.
 */
#include "TovraniFoundation/Bundle.h"

#include "TovraniFoundation/BundleValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

#include <mutex>

namespace tovrani {

namespace {

const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString versionKey = QStringLiteral("CFBundleVersion");
const QString nameKey = QStringLiteral("CFBundleName");
const QString displayNameKey = QStringLiteral("CFBundleDisplayName");

QString orDash(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("-");
}

std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}

// The main bundle is read by the logger, which must work while static objects go away: never destroyed.
std::optional<Bundle>& mainOverride()
{
    static auto* bundle = new std::optional<Bundle>;
    return *bundle;
}

Bundle bundleFromBuild()
{
    const BundleValues* values = mainBundleValues();
    if (!values)
        return {};
    std::optional<QString> identifier;
    // Null and empty both leave the identifier absent, so a caller can test for absence alone.
    if (values->identifier && *values->identifier)
        identifier = QString::fromUtf8(values->identifier);
    return Bundle(std::move(identifier), bundleInfoEntries(*values));
}

} // namespace

QVariantMap bundleInfoEntries(const BundleValues& values)
{
    QVariantMap entries;
    const auto put = [&entries](const QString& key, const char* value) {
        if (value)
            entries.insert(key, QString::fromUtf8(value));
    };
    put(shortVersionKey, values.shortVersion);
    put(versionKey, values.version);
    put(nameKey, values.name);
    // Stricter than the entries above: those are left out only when null, whereas an empty display
    // name is left out too.
    if (values.displayName && *values.displayName)
        put(displayNameKey, values.displayName);
    return entries;
}

QString BundleInfo::debugDescription() const
{
    return QStringLiteral("Bundle ID %1, Version %2, Build %3").arg(orDash(id), orDash(version), orDash(build));
}

QString BundleInfo::fullVersion() const
{
    return QStringLiteral("%1 (%2)").arg(orDash(version), orDash(build));
}

size_t qHash(const BundleInfo& info, size_t seed) noexcept
{
    const QString none;
    // The has_value flags are hashed beside the texts because an absent field and an empty one
    // compare unequal but would otherwise feed in the same text.
    return qHashMulti(seed, info.id.has_value(), info.id.value_or(none), info.version.has_value(), info.version.value_or(none),
        info.build.has_value(), info.build.value_or(none));
}

Bundle::Bundle(std::optional<QString> identifier, QVariantMap infoDictionary)
    : m_identifier(std::move(identifier))
    , m_infoDictionary(std::move(infoDictionary))
{
}

Bundle Bundle::main()
{
    {
        // The copy is made while the lock is held, so setMainForTesting() cannot replace the
        // bundle halfway through it. The block ends before the build values are read, which needs
        // no lock.
        std::lock_guard guard(overrideMutex());
        if (mainOverride())
            return *mainOverride();
    }
    static const auto* fromBuild = new Bundle(bundleFromBuild());
    return *fromBuild;
}

Bundle Bundle::tovraniFoundation()
{
    return main();
}

void Bundle::setMainForTesting(std::optional<Bundle> bundle)
{
    std::lock_guard guard(overrideMutex());
    mainOverride() = std::move(bundle);
}

std::optional<QString> Bundle::textEntry(const QString& key) const
{
    const auto it = m_infoDictionary.constFind(key);
    // No conversion takes place: a number stored under the key gives none, not its digits.
    if (it == m_infoDictionary.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

BundleInfo Bundle::info() const
{
    return BundleInfo(m_identifier, textEntry(shortVersionKey), textEntry(versionKey));
}

std::optional<QString> Bundle::name() const
{
    return textEntry(nameKey);
}

QString Bundle::resourceDirectory() const
{
    if (!m_resourceDirectory.isEmpty())
        return m_resourceDirectory;
    const QDir programDir(QCoreApplication::applicationDirPath());
    // The first folder that exists wins: for a program in /opt/x/bin, /opt/x/share/lumaveil is
    // tried before /opt/share/lumaveil. If neither exists the first is returned anyway, so a
    // caller must not take the result as proof of a folder.
    for (const char* relative : {"../share/lumaveil", "../../share/lumaveil"}) {
        const QString candidate = QDir::cleanPath(programDir.filePath(QString::fromLatin1(relative)));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return QDir::cleanPath(programDir.filePath(QStringLiteral("../share/lumaveil")));
}

std::optional<QString> Bundle::urlForResource(const QString& name, const QString& extension) const
{
    // A slash in either part could name another folder, and the leading-dot test stops ".." as
    // well as hidden files.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || extension.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    const QString path = QDir(resourceDirectory()).filePath(fileName);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace tovrani
