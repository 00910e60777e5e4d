#pragma once
// The feedback page: the header texts, the status filter over the manager's topics, the loading and
// empty states, the state of a board that is not set up, the overlay (create form or one topic's detail)
// and polling for as long as a topic is pending and the page is shown (every 5 s after the previous request).
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tovrani {

class FeedbackManager;

class FeedbackBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList description READ description CONSTANT)
    // 0 "Active" (pending and open), 1 "Completed".
    Q_PROPERTY(int selectedFilter READ selectedFilter WRITE setSelectedFilter NOTIFY selectedFilterChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(QVariantList topics READ topics NOTIFY topicsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // "unavailable" (no feedback base set), "loading", "list", "empty" or "failed" (nothing to show and the
    // last fetch failed; failureText says how).
    Q_PROPERTY(QString listState READ listState NOTIFY topicsChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY topicsChanged)
    // "none", "create" or "detail".
    Q_PROPERTY(QString overlayMode READ overlayMode NOTIFY overlayChanged)
    Q_PROPERTY(QString detailTopicId READ detailTopicId NOTIFY overlayChanged)
    Q_PROPERTY(QString hoveredTopicId READ hoveredTopicId NOTIFY hoveredTopicIdChanged)
    // Without a usable feedback base nothing can be sent.
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    // What the page and the disabled "Submit" say when the board is not set up.
    Q_PROPERTY(QString unavailableTitle READ unavailableTitle CONSTANT)
    Q_PROPERTY(QString unavailableMessage READ unavailableMessage CONSTANT)
    Q_PROPERTY(bool canOpenChat READ canOpenChat CONSTANT)
    // The stand-alone topic list: "Active" shows only open topics, showing fetches only an empty cache,
    // and nothing polls.
    Q_PROPERTY(bool isTopicList READ isTopicList WRITE setTopicList NOTIFY topicsChanged)

public:
    using OpenLink = std::function<void(const QUrl&)>;

    // The shared manager, the system clock, the app's display name and the standard suite's
    // "TovraniKit.communityChatURL".
    explicit FeedbackBoardModel(QObject* parent = nullptr);
    FeedbackBoardModel(
        FeedbackManager& manager, Clock& clock, std::optional<QString> displayName, QUrl chatURL, OpenLink opener, QObject* parent = nullptr);
    ~FeedbackBoardModel() override;

    QString title() const { return m_title; }
    // Empty without a feedback service: the page then invites nothing it cannot take.
    QStringList description() const { return isAvailable() ? m_description : QStringList(); }
    int selectedFilter() const { return m_filter; }
    void setSelectedFilter(int filter);
    QStringList filterLabels() const { return {QStringLiteral("Active"), QStringLiteral("Completed")}; }
    QVariantList topics() const;
    std::vector<FeedbackTopic> filteredTopics() const;
    bool isLoading() const { return m_isLoading; }
    QString listState() const;
    QString failureText() const;
    QString overlayMode() const { return m_overlay; }
    QString detailTopicId() const { return m_detailTopicId; }
    QString hoveredTopicId() const { return m_hoveredTopicId; }
    bool isAvailable() const;
    static QString unavailableTitle();
    static QString unavailableMessage();
    bool canOpenChat() const;
    bool isPolling() const { return m_pollToken.has_value(); }
    bool isTopicList() const { return m_isTopicList; }
    void setTopicList(bool topicList);

    // The topic list's refresh button.
    Q_INVOKABLE void refresh();

    // The page was shown: copy the manager's topics and fetch; hidden: stop following and polling.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void openCreate();
    Q_INVOKABLE void openDetail(const QString& topicId);
    Q_INVOKABLE void closeOverlay();
    Q_INVOKABLE void setTopicHovered(const QString& topicId, bool hovered);
    Q_INVOKABLE void voteTopic(const QString& topicId);
    Q_INVOKABLE void openChat();

Q_SIGNALS:
    void selectedFilterChanged();
    void topicsChanged();
    void isLoadingChanged();
    void overlayChanged();
    void hoveredTopicIdChanged();

private:
    void follow();
    void controlPolling();
    Task<> poll(CancellationToken token);

    FeedbackManager& m_manager;
    Clock& m_clock;
    QString m_title;
    QStringList m_description;
    QUrl m_chatURL;
    OpenLink m_opener;
    int m_filter = 0;
    bool m_isTopicList = false;
    std::vector<FeedbackTopic> m_topics;
    bool m_isLoading = false;
    QString m_overlay = QStringLiteral("none");
    QString m_detailTopicId;
    QString m_hoveredTopicId;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_loadingConnection;
    QMetaObject::Connection m_failureConnection;
    std::optional<CancellationToken> m_pollToken;
};

} // namespace tovrani
