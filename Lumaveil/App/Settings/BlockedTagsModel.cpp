/*
 * Edits the blocked tags held in the settings and mirrors them into a list model for the chips.
 * The settings stay the source of truth: an edit writes there and emits changed(), whose handler
 * reads the tags back in order and lets the chip model apply the difference. Writes made elsewhere
 * to either key arrive through the suite's valueChanged and take the same path.
 */
#include "Lumaveil/App/Settings/BlockedTagsModel.h"

#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"

#include <algorithm>

namespace lumaveil {

namespace {

// Orders tags() and steers the walk in update(). Both must use the same order, or the walk would
// remove and reinsert rows that had stayed.
bool codePointLess(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

QVariant BlockedTagChipsModel::data(const QModelIndex& index, int role) const
{
    if (role != TagRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_tags.at(index.row());
}

void BlockedTagChipsModel::update(const QStringList& tags)
{
    // Both lists are sorted: one walk removes the rows that went and inserts the ones that came.
    int row = 0;
    int next = 0;
    // From [a, c] to [b, c]: a sorts before b and is removed, b is inserted at row 0 because c
    // does not sort before it, and c then matches and is left alone.
    while (row < m_tags.size() || next < tags.size()) {
        if (row < m_tags.size() && next < tags.size() && m_tags.at(row) == tags.at(next)) {
            ++row;
            ++next;
        } else if (next >= tags.size() || (row < m_tags.size() && codePointLess(m_tags.at(row), tags.at(next)))) {
            beginRemoveRows({}, row, row);
            m_tags.removeAt(row);
            endRemoveRows();
        } else {
            beginInsertRows({}, row, row);
            m_tags.insert(row, tags.at(next));
            endInsertRows();
            ++row;
            ++next;
        }
    }
}

BlockedTagsModel::BlockedTagsModel(QObject* parent) : BlockedTagsModel(MainSettings::standard(), parent) {}

BlockedTagsModel::BlockedTagsModel(MainSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_chips(new BlockedTagChipsModel(this))
{
    m_chips->update(tags());
    // Connected in the constructor, ahead of outside listeners, so the chips are already up to
    // date when those hear changed().
    connect(this, &BlockedTagsModel::changed, this, [this] { m_chips->update(tags()); });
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
    std::sort(list.begin(), list.end(), codePointLess);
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
    // A tag already present is neither written nor announced, yet the result is still true so that
    // the field is cleared.
    if (stored.insert(tag).second) {
        m_settings.blockedTags().set(stored);
        Q_EMIT changed();
    }
    return true;
}

void BlockedTagsModel::removeTag(const QString& tag)
{
    // The tag must be given as stored: nothing is normalised here, so "Foo" does not remove "foo".
    std::set<QString> stored = m_settings.blockedTags().value();
    if (stored.erase(tag)) {
        m_settings.blockedTags().set(stored);
        Q_EMIT changed();
    }
}

} // namespace lumaveil
