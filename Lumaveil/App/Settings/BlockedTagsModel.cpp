#include "Lumaveil/App/Settings/BlockedTagsModel.h"

#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include <algorithm>

namespace lumaveil {

BlockedTagsModel::BlockedTagsModel(QObject* parent) : BlockedTagsModel(MainSettings::standard(), parent) {}

BlockedTagsModel::BlockedTagsModel(MainSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    // Another view or program writing either key redraws the section.
    connect(&m_settings.suite(), &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String("enableTagBlocking") || key == QLatin1String("blockedTags"))
            Q_EMIT changed();
    });
}

bool BlockedTagsModel::enabled() const
{
    return m_settings.enableTagBlocking().value();
}

void BlockedTagsModel::setEnabled(bool enabled)
{
    if (enabled == this->enabled())
        return;
    m_settings.enableTagBlocking().set(enabled);
    Q_EMIT changed();
}

QStringList BlockedTagsModel::tags() const
{
    const std::set<QString> stored = m_settings.blockedTags().value();
    QStringList list(stored.begin(), stored.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return list;
}

QString BlockedTagsModel::normalizedTag(const QString& input)
{
    return input.trimmed().toLower();
}

bool BlockedTagsModel::addTag(const QString& input)
{
    const QString tag = normalizedTag(input);
    if (tag.isEmpty())
        return false;
    std::set<QString> stored = m_settings.blockedTags().value();
    if (stored.insert(tag).second) {
        m_settings.blockedTags().set(stored);
        Q_EMIT changed();
    }
    return true;
}

void BlockedTagsModel::removeTag(const QString& tag)
{
    std::set<QString> stored = m_settings.blockedTags().value();
    if (stored.erase(tag)) {
        m_settings.blockedTags().set(stored);
        Q_EMIT changed();
    }
}

} // namespace lumaveil
