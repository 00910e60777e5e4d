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

void LibraryGridModel::setItems(LibraryItems items)
{
    const bool sameEntries =
        items.size() == m_items.size()
        && std::equal(items.begin(), items.end(), m_items.begin(), [](const LibraryItem& a, const LibraryItem& b) { return a.isSameEntry(b); });
    if (sameEntries) {
        m_items = std::move(items);
        if (!m_items.empty())
            Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {TitleRole});
        return;
    }
    const int before = int(m_items.size());
    beginResetModel();
    m_items = std::move(items);
    m_rows.clear();
    m_rows.reserve(int(m_items.size()));
    for (int i = 0; i < int(m_items.size()); ++i)
        m_rows.insert(m_items[size_t(i)].id(), i);
    endResetModel();
    if (before != int(m_items.size()))
        Q_EMIT countChanged();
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
