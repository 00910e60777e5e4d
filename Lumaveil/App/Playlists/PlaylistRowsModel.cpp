/*
 * Keeps an ordered list of keyed rows and turns a whole new list into row-level model signals.
 * setRows first drops the rows whose key is gone, then walks the new list from the front, moving,
 * inserting or updating as it goes. Views read values by role number, which data and roleNames
 * both derive from a name's place in m_roles.
 */
#include "Lumaveil/App/Playlists/PlaylistRowsModel.h"

#include <QSet>

namespace lumaveil {

PlaylistRowsModel::PlaylistRowsModel(QStringList roles, QObject* parent) : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int PlaylistRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PlaylistRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // Inverts the numbering of roleNames: Qt::UserRole + 1 gives 0, while Qt::DisplayRole gives a
    // negative number and so an empty value.
    const int at = role - Qt::UserRole - 1;
    if (at < 0 || at >= m_roles.size())
        return {};
    return m_rows[size_t(index.row())].values.value(m_roles[at]);
}

QHash<int, QByteArray> PlaylistRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i].toUtf8());
    return names;
}

QVariantMap PlaylistRowsModel::get(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    return m_rows[size_t(row)].values;
}

void PlaylistRowsModel::setRows(std::vector<Row> rows)
{
    const int oldCount = int(m_rows.size());
    QSet<QString> wanted;
    for (const Row& row : rows)
        wanted.insert(row.key);
    // Runs backwards so that an erase shifts only rows already checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(m_rows[size_t(i)].key)) {
            beginRemoveRows({}, i, i);
            m_rows.erase(m_rows.begin() + i);
            endRemoveRows();
        }
    }
    // Rows before i are already in their final place, so the search starts at i. With old keys A,
    // B, C and new keys C, A, D, B is gone by now, C moves from 1 to 0, A stays and D is inserted
    // at 2.
    for (int i = 0; i < int(rows.size()); ++i) {
        const QString& key = rows[size_t(i)].key;
        int found = -1;
        for (int j = i; j < int(m_rows.size()); ++j) {
            if (m_rows[size_t(j)].key == key) {
                found = j;
                break;
            }
        }
        if (found == i) {
            if (m_rows[size_t(i)].values != rows[size_t(i)].values) {
                m_rows[size_t(i)].values = rows[size_t(i)].values;
                Q_EMIT dataChanged(index(i), index(i));
            }
        } else if (found > i) {
            beginMoveRows({}, found, found, {}, i);
            Row moved = std::move(m_rows[size_t(found)]);
            m_rows.erase(m_rows.begin() + found);
            m_rows.insert(m_rows.begin() + i, std::move(moved));
            endMoveRows();
            if (m_rows[size_t(i)].values != rows[size_t(i)].values) {
                m_rows[size_t(i)].values = rows[size_t(i)].values;
                Q_EMIT dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(m_rows.begin() + i, rows[size_t(i)]);
            endInsertRows();
        }
    }
    if (int(m_rows.size()) != oldCount)
        Q_EMIT countChanged();
}

} // namespace lumaveil
