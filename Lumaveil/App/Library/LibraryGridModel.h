#pragma once
// The tiles of the Library grid, in display order (search, then sort), with the selection and quick look
// state each tile draws. Main thread only.
#include "Lumaveil/App/Library/LibraryItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <optional>

namespace lumaveil {

class LibraryGridModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, KindRole, SelectedRole, MultiSelectedRole, DimmedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LibraryItems& items() const { return m_items; }
    // Replaces the rows: entries that leave or arrive are removed and inserted in place while the others
    // keep their order (their payloads are updated); any other change is a reset.
    void setItems(LibraryItems items);
    // The selection and the quick look item; only rows whose state changes are announced.
    void setSelection(const QSet<QString>& selectedIds);
    void setQuickLookId(std::optional<QString> id);
    // Row of the item with this id; -1 when absent.
    Q_INVOKABLE int indexOf(const QString& id) const;

Q_SIGNALS:
    void countChanged();

private:
    bool isSelected(const LibraryItem& item) const { return m_selected.contains(item.id()); }
    bool isDimmed(const LibraryItem& item) const { return m_quickLookId && *m_quickLookId != item.id(); }
    void announce(int role);
    bool applyIncrementally(LibraryItems& items);
    void rebuildRows();

    LibraryItems m_items;
    QHash<QString, int> m_rows;
    QSet<QString> m_selected;
    std::optional<QString> m_quickLookId;
};

} // namespace lumaveil
