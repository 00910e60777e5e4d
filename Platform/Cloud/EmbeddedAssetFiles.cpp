#include "Platform/Cloud/EmbeddedAssetFiles.h"

#include "Platform/Cloud/CloudError.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace platform::embedded {

namespace {

using Code = CloudError::Code;

void collect(const FieldValue& value, std::set<QString>& names)
{
    if (auto* asset = value.get<CloudAsset>())
        names.insert(asset->fileURL);
    else if (auto* list = value.get<FieldList>())
        for (const auto& element : *list)
            collect(element, names);
}

} // namespace

AssetFiles::AssetFiles(const QString& root) : m_assetsPath(root + QStringLiteral("/Assets")), m_downloadsPath(root + QStringLiteral("/Downloads"))
{
    QDir().mkpath(m_assetsPath);
    QDir().mkpath(m_downloadsPath);
}

FieldValue AssetFiles::store(const FieldValue& value, std::vector<QString>& newFiles)
{
    if (auto* asset = value.get<CloudAsset>()) {
        const QFileInfo source(asset->fileURL);
        if (!source.isFile())
            throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 does not exist.").arg(asset->fileURL));
        const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
        const QString target = m_assetsPath + QLatin1Char('/') + name;
        const QString partial = target + QStringLiteral(".partial");
        const qint64 sizeBefore = source.size();
        if (!QFile::copy(asset->fileURL, partial)) {
            QFile::remove(partial);
            throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 cannot be read.").arg(asset->fileURL));
        }
        if (QFileInfo(partial).size() != sizeBefore || QFileInfo(asset->fileURL).size() != sizeBefore) {
            QFile::remove(partial);
            throw CloudError(Code::assetFileModified);
        }
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw CloudError(Code::internalError, QStringLiteral("The asset could not be stored."));
        }
        newFiles.push_back(name);
        return FieldValue(CloudAsset{name});
    }
    if (auto* list = value.get<FieldList>()) {
        FieldList out;
        for (const auto& element : *list)
            out.push_back(store(element, newFiles));
        return FieldValue(std::move(out));
    }
    return value;
}

std::optional<FieldValue> AssetFiles::handOut(const FieldValue& value)
{
    if (auto* asset = value.get<CloudAsset>()) {
        const QString source = m_assetsPath + QLatin1Char('/') + asset->fileURL;
        const QString target =
            m_downloadsPath + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') + asset->fileURL;
        if (!QFile::copy(source, target)) {
            tovrani::logWarn(QStringLiteral("Cloud asset %1 is missing from the store").arg(asset->fileURL));
            return std::nullopt;
        }
        return FieldValue(CloudAsset{target});
    }
    if (auto* list = value.get<FieldList>()) {
        FieldList out;
        for (const auto& element : *list) {
            if (auto handed = handOut(element))
                out.push_back(std::move(*handed));
        }
        return FieldValue(std::move(out));
    }
    return value;
}

std::set<QString> AssetFiles::namesIn(const std::map<QString, FieldValue>& fields)
{
    std::set<QString> names;
    for (const auto& [key, value] : fields)
        collect(value, names);
    return names;
}

void AssetFiles::remove(const std::set<QString>& names)
{
    for (const auto& name : names)
        QFile::remove(m_assetsPath + QLatin1Char('/') + name);
}

} // namespace platform::embedded
