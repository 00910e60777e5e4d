#pragma once
// What the board's QML shows of a topic or a request: its texts, badges and vote state as a map.
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QVariantMap>

namespace tovrani {

class FeedbackManager;

// "1 request", "0 requests", "7 requests".
QString feedbackRequestCountText(qint64 count);
// id, title, summary, status, statusTitle, category ("" for none or spam: no badge), itemCount,
// requestCountText, voteCount, voted, canVote (open and no vote in flight), isPending.
QVariantMap feedbackTopicMap(const FeedbackTopic& topic, const FeedbackManager& manager);
// id, title, description, status, votes, voted, canVote.
QVariantMap feedbackItemMap(const FeedbackItem& item, const FeedbackManager& manager);

} // namespace tovrani
