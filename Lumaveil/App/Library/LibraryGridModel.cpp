#include "Lumaveil/App/Library/LibraryGridModel.h"

namespace lumaveil {

int LibraryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LibraryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    const LibraryItem& item = m_items[size_t(index.row())];
    switch (role) {
    case IdRole: return item.id();
    case TitleRole: return item.title();
    case KindRole: return item.kindName();
    case SelectedRole: return isSelected(item);
    case MultiSelectedRole: return isSelected(item) && m_selected.size() > 1;
    case DimmedRole: return isDimmed(item);
    default: return {};
    }
}

QHash<int, QByteArray> LibraryGridModel::roleNames() const
{
    return {{IdRole, "itemId"}, {TitleRole, "title"}, {KindRole, "kind"}, {SelectedRole, "isSelected"}, {MultiSelectedRole, "isInMultiSelection"},
        {DimmedRole, "isDimmed"}};
}

namespace {

// An entry of the grid: a change of kind under one id is another entry.
QString entryKey(const LibraryItem& item)
{
    return item.kindName() + QLatin1Char(':') + item.id();
}

} // namespace

void LibraryGridModel::setItems(LibraryItems items)
{
    const int before = int(m_items.size());
    if (!applyIncrementally(items)) {
        beginResetModel();
        m_items = std::move(items);
        rebuildRows();
        endResetModel();
    }
    if (before != int(m_items.size()))
        Q_EMIT countChanged();
}

bool LibraryGridModel::applyIncrementally(LibraryItems& items)
{
    // Rows leave and arrive in place while the entries that stay keep their order (an insert, a
    // delete, a download of a favourite); anything else is a reset.
    QSet<QString> incoming;
    incoming.reserve(int(items.size()));
    for (const LibraryItem& item : items)
        incoming.insert(entryKey(item));
    std::vector<QString> keys;
    keys.reserve(m_items.size());
    QSet<QString> present;
    present.reserve(int(m_items.size()));
    for (const LibraryItem& item : m_items) {
        keys.push_back(entryKey(item));
        present.insert(keys.back());
    }
    if (incoming.size() != int(items.size()) || present.size() != int(keys.size()))
        return false; // the same entry twice
    // The entries that stay, in the new order, must be those of the old order.
    size_t next = 0;
    for (const LibraryItem& item : items) {
        const QString key = entryKey(item);
        if (!present.contains(key))
            continue;
        while (next < keys.size() && !incoming.contains(keys[next]))
            ++next;
        if (next == keys.size() || keys[next] != key)
            return false;
        ++next;
    }

    // Removals, from the end so earlier rows keep their numbers; neighbouring rows go together.
    for (int row = int(m_items.size()) - 1; row >= 0;) {
        if (incoming.contains(keys[size_t(row)])) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !incoming.contains(keys[size_t(first - 1)]))
            --first;
        beginRemoveRows({}, first, row);
        m_items.erase(m_items.begin() + first, m_items.begin() + row + 1);
        keys.erase(keys.begin() + first, keys.begin() + row + 1);
        rebuildRows();
        endRemoveRows();
        row = first - 1;
    }
    // Arrivals at their new rows; the rows that stay take the new payloads.
    for (int row = 0; row < int(items.size());) {
        if (present.contains(entryKey(items[size_t(row)]))) {
            m_items[size_t(row)] = items[size_t(row)];
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < int(items.size()) && !present.contains(entryKey(items[size_t(last + 1)])))
            ++last;
        beginInsertRows({}, row, last);
        m_items.insert(m_items.begin() + row, items.begin() + row, items.begin() + last + 1);
        rebuildRows();
        endInsertRows();
        row = last + 1;
    }
    if (!m_items.empty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {TitleRole});
    return true;
}

void LibraryGridModel::rebuildRows()
{
    m_rows.clear();
    m_rows.reserve(int(m_items.size()));
    for (int i = 0; i < int(m_items.size()); ++i)
        m_rows.insert(m_items[size_t(i)].id(), i);
}

int LibraryGridModel::indexOf(const QString& id) const
{
    return m_rows.value(id, -1);
}

void LibraryGridModel::setSelection(const QSet<QString>& selectedIds)
{
    if (selectedIds == m_selected)
        return;
    QSet<QString> touched = m_selected;
    touched.unite(selectedIds);
    m_selected = selectedIds;
    // Every tile selected before or after may change (the multi flag follows the selection's size).
    for (const QString& id : std::as_const(touched)) {
        const int row = indexOf(id);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole, MultiSelectedRole});
    }
}

void LibraryGridModel::setQuickLookId(std::optional<QString> id)
{
    if (id == m_quickLookId)
        return;
    m_quickLookId = std::move(id);
    announce(DimmedRole);
}

void LibraryGridModel::announce(int role)
{
    if (!m_items.empty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {role});
}

} // namespace lumaveil
