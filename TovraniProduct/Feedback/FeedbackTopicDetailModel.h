#pragma once
// One topic in full: its live vote count and requests from the manager, and the comment composer
// (10 to 1000 characters; a comment is a new request under the topic).
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

namespace tovrani {

class FeedbackManager;

class FeedbackTopicDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set by the presenter; the topic as it was when the card opened comes from the manager's topics.
    Q_PROPERTY(QString topicId READ topicId WRITE setTopicId NOTIFY topicChanged)
    Q_PROPERTY(QVariantMap topic READ topic NOTIFY topicChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY topicChanged)
    Q_PROPERTY(QString requestCountText READ requestCountText NOTIFY topicChanged)
    Q_PROPERTY(QString commentText READ commentText WRITE setCommentText NOTIFY commentChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY commentChanged)
    // Why Send waits: how many more characters the comment needs; empty once it can be sent.
    Q_PROPERTY(QString commentRequirementText READ commentRequirementText NOTIFY commentChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY commentChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY commentChanged)

public:
    explicit FeedbackTopicDetailModel(QObject* parent = nullptr);
    explicit FeedbackTopicDetailModel(FeedbackManager& manager, QObject* parent = nullptr);
    ~FeedbackTopicDetailModel() override;

    QString topicId() const { return m_topic.id; }
    void setTopicId(const QString& topicId);
    // The topic the card opened with (when it is not among the manager's topics).
    void setTopic(const FeedbackTopic& topic);
    QVariantMap topic() const;
    QVariantList items() const;
    QString requestCountText() const;
    QString commentText() const { return m_comment; }
    void setCommentText(const QString& text);
    bool canSubmit() const;
    QString commentRequirementText() const;
    bool isSubmitting() const { return m_isSubmitting; }
    QString errorMessage() const { return m_error; }

    // Fetches the topic's requests (the list follows the manager's state).
    Q_INVOKABLE void load();
    Q_INVOKABLE void vote();
    Q_INVOKABLE void voteItem(const QString& itemId);
    Q_INVOKABLE void submitComment();

Q_SIGNALS:
    void topicChanged();
    void commentChanged();

private:
    FeedbackTopic currentTopic() const;
    Task<> send(QString text, std::shared_ptr<bool> alive);

    FeedbackManager& m_manager;
    FeedbackTopic m_topic;
    QString m_comment;
    bool m_isSubmitting = false;
    QString m_error;
    // Whether the user typed since the last send began.
    bool m_typedSinceSend = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrani
