#pragma once
// A list model of keyed rows for the playlist pages. A new list is applied as removals, moves and
// insertions by key, so views animate cards and rows that come, go or move; rows whose values changed
// are reported as changed.
#include <QAbstractListModel>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace lumaveil {

class PlaylistRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Row {
        QString key;
        QVariantMap values;
    };

    // `roles`: the value names, each a role of the same name.
    explicit PlaylistRowsModel(QStringList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_roles;
    std::vector<Row> m_rows;
};

} // namespace lumaveil
