#pragma once
// What a paged collection grid shows: the empty state once the first load has finished with nothing (and
// only when its icon, title and message are all given), else the grid. The first page is asked for once
// per grid, however often it comes back on screen.
#include "LumaveilUI/Grid/PaginatedDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class PaginatedGridState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumaveil::PaginatedDataSource* dataSource READ dataSource WRITE setDataSource NOTIFY changed)
    Q_PROPERTY(QString emptyStateIcon READ emptyStateIcon WRITE setEmptyStateIcon NOTIFY changed)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle WRITE setEmptyStateTitle NOTIFY changed)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage WRITE setEmptyStateMessage NOTIFY changed)
    Q_PROPERTY(bool hasLoadedInitialData READ hasLoadedInitialData NOTIFY changed)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)

public:
    explicit PaginatedGridState(QObject* parent = nullptr) : QObject(parent) {}

    PaginatedDataSource* dataSource() const { return m_source; }
    void setDataSource(PaginatedDataSource* source);
    QString emptyStateIcon() const { return m_icon; }
    void setEmptyStateIcon(const QString& icon) { set(m_icon, icon); }
    QString emptyStateTitle() const { return m_title; }
    void setEmptyStateTitle(const QString& title) { set(m_title, title); }
    QString emptyStateMessage() const { return m_message; }
    void setEmptyStateMessage(const QString& message) { set(m_message, message); }

    bool hasLoadedInitialData() const { return m_started; }
    bool showsEmptyState() const;

    // The grid came on screen: the first time, the source loads its first page.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void changed();

private:
    void set(QString& field, const QString& value);

    QPointer<PaginatedDataSource> m_source;
    QString m_icon;
    QString m_title;
    QString m_message;
    bool m_started = false;
};

} // namespace lumaveil
