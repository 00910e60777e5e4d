#pragma once

#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tovrani {

// The identity of an application bundle. Coded as an object with the keys id, version and build, in
// that order; an absent field is left out.
struct BundleInfo {
    std::optional<QString> id;
    std::optional<QString> version;
    std::optional<QString> build;

    BundleInfo() = default;
    BundleInfo(std::optional<QString> id, std::optional<QString> version, std::optional<QString> build)
        : id(std::move(id))
        , version(std::move(version))
        , build(std::move(build))
    {
    }

    // "Bundle ID <id>, Version <version>, Build <build>", "-" for an absent field.
    QString debugDescription() const;
    // "<version> (<build>)", "-" for an absent field.
    QString fullVersion() const;
    QString versionString() const { return fullVersion(); }

    friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

size_t qHash(const BundleInfo& info, size_t seed = 0) noexcept;

template <typename BasicJson>
void to_json(BasicJson& json, const BundleInfo& info)
{
    json = BasicJson::object();
    if (info.id)
        json["id"] = info.id->toStdString();
    if (info.version)
        json["version"] = info.version->toStdString();
    if (info.build)
        json["build"] = info.build->toStdString();
}

// A missing key or null gives an absent field; any other non-text value is a nlohmann type_error.
template <typename BasicJson>
void from_json(const BasicJson& json, BundleInfo& info)
{
    if (!json.is_object())
        throw BasicJson::type_error::create(302, std::string("Bundle.Info must be an object, but is ") + json.type_name(), &json);
    const auto field = [&json](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null())
            return std::nullopt;
        return QString::fromStdString(it->template get<std::string>());
    };
    info = BundleInfo(field("id"), field("version"), field("build"));
}

// A bundle: its identifier and its information entries ("CFBundleShortVersionString", "CFBundleVersion",
// "CFBundleName", and "CFBundleDisplayName" for a program that declares one). The main bundle's values
// come from the build.
class Bundle {
public:
    using Info = BundleInfo;

    Bundle() = default;
    Bundle(std::optional<QString> identifier, QVariantMap infoDictionary);

    static Bundle main();
    // The bundle that holds this library: the program's main bundle, since the library is linked in.
    static Bundle tovraniFoundation();
    // Replaces the main bundle until called again with none; for tests.
    static void setMainForTesting(std::optional<Bundle> bundle);

    const std::optional<QString>& identifier() const { return m_identifier; }
    const QVariantMap& infoDictionary() const { return m_infoDictionary; }
    // The entry for `key` when it is text.
    std::optional<QString> textEntry(const QString& key) const;

    Info info() const;
    std::optional<QString> name() const;

    // The folder of the bundle's resources. The main bundle's is share/lumaveil beside the program's
    // folder (../share/lumaveil, or ../../share/lumaveil in a build tree).
    QString resourceDirectory() const;
    void setResourceDirectory(QString directory) { m_resourceDirectory = std::move(directory); }
    // The path of the resource file "<name>.<extension>" (or "<name>" without an extension); none when
    // it does not exist or the name would leave the resource folder.
    std::optional<QString> urlForResource(const QString& name, const QString& extension = {}) const;

private:
    std::optional<QString> m_identifier;
    QVariantMap m_infoDictionary;
    QString m_resourceDirectory;
};

} // namespace tovrani

template <>
struct std::hash<tovrani::BundleInfo> {
    size_t operator()(const tovrani::BundleInfo& info) const noexcept { return tovrani::qHash(info); }
};
