/*
 * Backs the view of one opened topic: it holds a copy of that topic, the comment draft and the
 * state of a single send, and reads requests, counts and votes from the manager. Each state change
 * of the manager is passed on as topicChanged, after which the maps are to be read again. A
 * comment goes from setCommentText through submitComment, which checks canSubmit, to the coroutine
 * send. That one may outlive the model, so it checks a shared flag after its wait before touching
 * members.
 */
#include "TovraniProduct/Feedback/FeedbackTopicDetailModel.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/GraphemeText.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"
#include "TovraniProduct/Feedback/FeedbackPresentation.h"

namespace tovrani {

namespace {
constexpr qsizetype minimumComment = 10;
constexpr qsizetype maximumComment = 1000;
} // namespace

FeedbackTopicDetailModel::FeedbackTopicDetailModel(QObject* parent) : FeedbackTopicDetailModel(FeedbackManager::shared(), parent) {}

FeedbackTopicDetailModel::FeedbackTopicDetailModel(FeedbackManager& manager, QObject* parent) : QObject(parent), m_manager(manager)
{
    connect(&m_manager, &FeedbackManager::stateChanged, this, &FeedbackTopicDetailModel::topicChanged);
}

FeedbackTopicDetailModel::~FeedbackTopicDetailModel()
{
    *m_alive = false;
}

void FeedbackTopicDetailModel::setTopicId(const QString& topicId)
{
    if (topicId == m_topic.id)
        return;
    const auto& topics = m_manager.state().topics;
    const auto it = std::find_if(topics.begin(), topics.end(), [&](const FeedbackTopic& t) { return t.id == topicId; });
    FeedbackTopic topic;
    if (it != topics.end())
        topic = *it;
    // Set whether or not a topic was found, so with an id the manager does not hold yet, load and
    // vote still address the right record.
    topic.id = topicId;
    setTopic(topic);
}

void FeedbackTopicDetailModel::setTopic(const FeedbackTopic& topic)
{
    m_topic = topic;
    Q_EMIT topicChanged();
}

FeedbackTopic FeedbackTopicDetailModel::currentTopic() const
{
    const auto& topics = m_manager.state().topics;
    const auto it = std::find_if(topics.begin(), topics.end(), [&](const FeedbackTopic& t) { return t.id == m_topic.id; });
    return it == topics.end() ? m_topic : *it;
}

QVariantMap FeedbackTopicDetailModel::topic() const
{
    // Title, summary and badges of the topic as opened; count and vote state live.
    QVariantMap map = feedbackTopicMap(m_topic, m_manager);
    // `voted` needs no copying: it is looked up by id in the manager, so the first map already has
    // the current value.
    const QVariantMap live = feedbackTopicMap(currentTopic(), m_manager);
    map[QStringLiteral("voteCount")] = live.value(QStringLiteral("voteCount"));
    map[QStringLiteral("canVote")] = live.value(QStringLiteral("canVote"));
    return map;
}

QVariantList FeedbackTopicDetailModel::items() const
{
    QVariantList list;
    for (const auto& item : m_manager.items(m_topic.id))
        list.append(feedbackItemMap(item, m_manager));
    return list;
}

QString FeedbackTopicDetailModel::requestCountText() const
{
    // Counts the requests the manager holds, which can differ from the itemCount the topic came
    // with.
    return feedbackRequestCountText(qint64(m_manager.items(m_topic.id).size()));
}

void FeedbackTopicDetailModel::setCommentText(const QString& text)
{
    // The limit counts graphemes of the untrimmed text, so an emoji made of several code units
    // uses up one of the 1000.
    const QString kept = graphemeCount(text) > maximumComment ? graphemePrefix(text, maximumComment) : text;
    if (kept == m_comment) {
        if (kept != text)
            Q_EMIT commentChanged(); // the field shows the cut text
        return;
    }
    m_comment = kept;
    // Typing and then erasing counts too, so a failed send does not refill a field the user has
    // emptied.
    if (m_isSubmitting)
        m_typedSinceSend = true;
    Q_EMIT commentChanged();
}

bool FeedbackTopicDetailModel::canSubmit() const
{
    // Blanks at the ends do not count: ten spaces give 0, not 10.
    return !m_isSubmitting && graphemeCount(m_comment.trimmed()) >= minimumComment;
}

QString FeedbackTopicDetailModel::commentRequirementText() const
{
    if (m_isSubmitting)
        return {};
    const qsizetype typed = graphemeCount(m_comment.trimmed());
    if (typed >= minimumComment)
        return {};
    if (typed == 0)
        return tr("A comment needs at least %1 characters.").arg(minimumComment);
    const qsizetype missing = minimumComment - typed;
    // With 9 characters typed, 10 - 9 = 1 takes the singular text; with 7 the text says 3.
    return missing == 1 ? tr("1 more character needed.") : tr("%1 more characters needed.").arg(missing);
}

void FeedbackTopicDetailModel::load()
{
    spawn(m_manager.fetchItems(m_topic.id), QStringLiteral("Feedback items"));
}

void FeedbackTopicDetailModel::vote()
{
    m_manager.voteTopicOptimistically(m_topic.id);
}

void FeedbackTopicDetailModel::voteItem(const QString& itemId)
{
    m_manager.voteItemOptimistically(itemId);
}

void FeedbackTopicDetailModel::submitComment()
{
    if (!canSubmit())
        return;
    m_isSubmitting = true;
    m_error.clear();
    m_typedSinceSend = false;
    const QString text = m_comment.trimmed();
    // Cleared directly, not through setCommentText: m_isSubmitting is already set, so that call
    // would mark the clearing as typing and a failed send would lose the comment.
    m_comment.clear();
    Q_EMIT commentChanged();
    // Hands over the shared pointer, so the flag can still be read after the model is destroyed.
    spawn(send(text, m_alive), QStringLiteral("Feedback comment"));
}

Task<> FeedbackTopicDetailModel::send(QString text, std::shared_ptr<bool> alive)
{
    FeedbackManager& manager = m_manager;
    // Copied before the wait, during which another topic may be opened.
    const QString topicId = m_topic.id;
    try {
        const QString noTitle;
        const std::vector<FeedbackUploadAttachment> noAttachments;
        co_await manager.createFeedback(noTitle, text, std::nullopt, topicId, std::nullopt, noAttachments);
        if (!*alive)
            co_return;
        m_isSubmitting = false;
    } catch (const std::exception& error) {
        // Touches no member, so it may come before the check, and a failure is logged even when
        // the model is gone.
        logError(error);
        if (!*alive)
            co_return;
        const auto* described = dynamic_cast<const Error*>(&error);
        m_error = described ? described->localizedDescription() : QString::fromUtf8(error.what());
        m_isSubmitting = false;
        // The comment comes back unless the user has typed since.
        if (!m_typedSinceSend && m_comment.isEmpty())
            m_comment = text;
    }
    // Sent once for both outcomes, after the flag, error and draft are all in place.
    Q_EMIT commentChanged();
}

} // namespace tovrani
