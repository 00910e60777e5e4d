/*
 * Turns a topic or a request into a map by joining two sources: the record passed in gives the
 * texts, status and counts, and the manager, asked by the record's id, gives the vote state. A map
 * is a snapshot, so it has to be built again after the record, the votes or the calls in flight
 * change.
 */
#include "TovraniProduct/Feedback/FeedbackPresentation.h"

#include "TovraniProduct/Feedback/FeedbackManager.h"

namespace tovrani {

QString feedbackRequestCountText(qint64 count)
{
    return QStringLiteral("%1 request%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap feedbackTopicMap(const FeedbackTopic& topic, const FeedbackManager& manager)
{
    // Also guards the two reads of the optional below. A spam topic keeps its other keys but gets
    // empty category texts, just like a topic without a category.
    const bool badged = topic.category && *topic.category != FeedbackCategory::spam;
    return {
        {QStringLiteral("id"), topic.id},
        {QStringLiteral("title"), topic.title},
        {QStringLiteral("summary"), topic.summary},
        {QStringLiteral("status"), rawValue(topic.status)},
        {QStringLiteral("statusTitle"), title(topic.status)},
        {QStringLiteral("category"), badged ? rawValue(*topic.category) : QString()},
        {QStringLiteral("categoryTitle"), badged ? title(*topic.category) : QString()},
        {QStringLiteral("itemCount"), topic.itemCount},
        {QStringLiteral("requestCountText"), feedbackRequestCountText(topic.itemCount)},
        {QStringLiteral("voteCount"), topic.voteCount},
        {QStringLiteral("voted"), manager.state().votedTopicIds.count(topic.id) > 0},
        {QStringLiteral("canVote"), topic.status == FeedbackStatus::open && !manager.isVoteInFlight(topic.id)},
        {QStringLiteral("isPending"), topic.status == FeedbackStatus::pending},
    };
}

// The vote is looked up in votedItemIds, not votedTopicIds, while topics and requests share one
// set of ids in flight.
QVariantMap feedbackItemMap(const FeedbackItem& item, const FeedbackManager& manager)
{
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("description"), item.description},
        {QStringLiteral("status"), rawValue(item.status)},
        {QStringLiteral("votes"), item.votes},
        {QStringLiteral("voted"), manager.state().votedItemIds.count(item.id) > 0},
        {QStringLiteral("canVote"), item.status == FeedbackStatus::open && !manager.isVoteInFlight(item.id)},
    };
}

} // namespace tovrani
