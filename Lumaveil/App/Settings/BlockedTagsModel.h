#pragma once
// The Settings page's blocked tags: tag blocking on or off and the tags, kept in the standard suite
// ("enableTagBlocking", "blockedTags"); typed tags are trimmed and lower-cased.
#include <QAbstractListModel>
#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace lumaveil {

class MainSettings;

// The chips of the blocked tags, one row per tag ("tag" role) in code-point order. A change inserts and
// removes only the rows that differ, so the other chips keep their delegates.
class BlockedTagChipsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TagRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_tags.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{TagRole, "tag"}}; }

    const QStringList& tags() const { return m_tags; }
    // Takes the new list (sorted, no duplicates).
    void update(const QStringList& tags);

private:
    QStringList m_tags;
};

class BlockedTagsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // In code-point order.
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    // The same tags as a model whose rows keep their identity.
    Q_PROPERTY(QAbstractItemModel* chips READ chips CONSTANT)

public:
    explicit BlockedTagsModel(QObject* parent = nullptr);
    explicit BlockedTagsModel(MainSettings& settings, QObject* parent = nullptr);

    bool enabled() const;
    void setEnabled(bool enabled);
    QStringList tags() const;
    BlockedTagChipsModel* chips() const { return m_chips; }

    // Adds the typed tag; true when the field is to be cleared (something was typed), false for blanks.
    Q_INVOKABLE bool addTag(const QString& input);
    Q_INVOKABLE void removeTag(const QString& tag);

    // Trimmed of white space and line breaks at both ends, lower-cased; empty for blanks.
    static QString normalizedTag(const QString& input);

Q_SIGNALS:
    void changed();

private:
    MainSettings& m_settings;
    BlockedTagChipsModel* m_chips;
};

} // namespace lumaveil
