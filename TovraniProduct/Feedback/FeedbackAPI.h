#pragma once
// The client of the feedback backend's five functions, each a POST to the feedback base followed by the
// function's name. Replies are read with the backend's date texts; failures are APIError (bad status, not
// HTTP), URLError (transport, 60 s time-out) or the reader's DecodingError, passed on unchanged.
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/JSONCoder.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"
#include "TovraniProduct/Notices/ProductAPI.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tovrani {

struct ListFeedbackTopicsRequest {
    std::optional<QString> productId;
    std::optional<FeedbackStatus> status;
    std::optional<qint64> limit;
    std::optional<QString> sort;
    std::optional<QString> userId;
};

struct ListFeedbackItemsRequest {
    QString productId;
    std::optional<QString> topicId;
    std::optional<qint64> limit;
    std::optional<QString> sort;
    std::optional<QString> userId;
};

struct VoteFeedbackTopicRequest {
    QString topicId;
    QString userId;
};

struct VoteFeedbackItemRequest {
    QString itemId;
    QString userId;
};

struct CreateFeedbackRequest {
    QString productId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> creatorEmail;
    QString userId;
    std::optional<QString> topicId;
    std::optional<FeedbackCategory> category;
    std::optional<std::vector<FeedbackUploadAttachment>> attachments;
};

struct ListFeedbackTopicsResponse {
    std::vector<FeedbackTopic> topics;
    std::optional<std::vector<FeedbackItem>> items;
    std::optional<std::vector<QString>> votedTopicIds;
    std::optional<std::vector<QString>> votedItemIds;
};

struct ListFeedbackItemsResponse {
    std::vector<FeedbackItem> items;
    std::optional<std::vector<QString>> votedItemIds;
};

struct VoteFeedbackTopicResponse {
    bool voted = false;
    qint64 voteCount = 0;
};

struct VoteFeedbackItemResponse {
    bool voted = false;
    qint64 votes = 0;
};

struct CreateFeedbackResponse {
    FeedbackItem item;
};

void to_json(JSON& json, const ListFeedbackTopicsRequest& value);
void from_json(const JSON& json, ListFeedbackTopicsRequest& value);
void to_json(JSON& json, const ListFeedbackItemsRequest& value);
void from_json(const JSON& json, ListFeedbackItemsRequest& value);
void to_json(JSON& json, const VoteFeedbackTopicRequest& value);
void from_json(const JSON& json, VoteFeedbackTopicRequest& value);
void to_json(JSON& json, const VoteFeedbackItemRequest& value);
void from_json(const JSON& json, VoteFeedbackItemRequest& value);
void to_json(JSON& json, const CreateFeedbackRequest& value);
void from_json(const JSON& json, CreateFeedbackRequest& value);
void to_json(JSON& json, const ListFeedbackTopicsResponse& value);
void from_json(const JSON& json, ListFeedbackTopicsResponse& value);
void to_json(JSON& json, const ListFeedbackItemsResponse& value);
void from_json(const JSON& json, ListFeedbackItemsResponse& value);
void to_json(JSON& json, const VoteFeedbackTopicResponse& value);
void from_json(const JSON& json, VoteFeedbackTopicResponse& value);
void to_json(JSON& json, const VoteFeedbackItemResponse& value);
void from_json(const JSON& json, VoteFeedbackItemResponse& value);
void to_json(JSON& json, const CreateFeedbackResponse& value);
void from_json(const JSON& json, CreateFeedbackResponse& value);

namespace FeedbackAPI {

// The one reader of replies: the backend's date texts, everything else default.
const JSONDecoder& decoder();

// `api` carries the feedback base ("TovraniKit.feedbackBaseURL"); a request goes only to an https base
// or an http base on the loopback address, otherwise the call fails before anything is sent.
Task<ListFeedbackTopicsResponse> listFeedbackTopics(
    ProductAPIHosts api, std::optional<QString> productId, std::optional<FeedbackStatus> status, std::optional<QString> userId);
Task<ListFeedbackItemsResponse> listFeedbackItems(
    ProductAPIHosts api, QString productId, std::optional<QString> topicId, std::optional<QString> userId);
Task<VoteFeedbackTopicResponse> voteFeedbackTopic(ProductAPIHosts api, QString topicId, QString userId);
Task<VoteFeedbackItemResponse> voteFeedbackItem(ProductAPIHosts api, QString itemId, QString userId);
Task<CreateFeedbackResponse> createFeedback(ProductAPIHosts api, CreateFeedbackRequest request);

// The multipart form of new feedback with files: the request's text fields, one part per attachment
// under "attachments", then the closing line. CR LF ends every line.
QByteArray makeMultipartBody(const CreateFeedbackRequest& request, const std::vector<FeedbackUploadAttachment>& attachments, const QString& boundary);
void appendFormField(const QString& name, const std::optional<QString>& value, const QString& boundary, QByteArray& body);
void appendAttachmentPart(const FeedbackUploadAttachment& attachment, const QString& boundary, QByteArray& body);

// "Server error: <status> - <body text or Unknown error>".
QString serverErrorMessage(int status, const QByteArray& body);

} // namespace FeedbackAPI

} // namespace tovrani
