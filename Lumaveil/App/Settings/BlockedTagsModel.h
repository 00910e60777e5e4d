#pragma once
// The Settings page's blocked tags: tag blocking on or off and the tags, kept in the standard suite
// ("enableTagBlocking", "blockedTags"); typed tags are trimmed and lower-cased.
#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace lumaveil {

class MainSettings;

class BlockedTagsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // In code-point order.
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)

public:
    explicit BlockedTagsModel(QObject* parent = nullptr);
    explicit BlockedTagsModel(MainSettings& settings, QObject* parent = nullptr);

    bool enabled() const;
    void setEnabled(bool enabled);
    QStringList tags() const;

    // Adds the typed tag; true when the field is to be cleared (something was typed), false for blanks.
    Q_INVOKABLE bool addTag(const QString& input);
    Q_INVOKABLE void removeTag(const QString& tag);

    // Trimmed of white space and line breaks at both ends, lower-cased; empty for blanks.
    static QString normalizedTag(const QString& input);

Q_SIGNALS:
    void changed();

private:
    MainSettings& m_settings;
};

} // namespace lumaveil
