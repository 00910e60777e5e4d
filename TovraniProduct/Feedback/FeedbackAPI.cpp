/*
 * Talks to the feedback backend: turns request records into JSON or multipart bodies, posts them,
 * and decodes the replies. The to_json and from_json pairs fix the key names on the wire. The list
 * and vote calls go through exchange(), which encodes, posts, checks the status and decodes.
 * createFeedback() takes its own path, because it may carry files and reads error replies
 * differently. Both end in post(), which bounds time and reply size and separates transport
 * failures from HTTP answers.
 */
#include "TovraniProduct/Feedback/FeedbackAPI.h"

#include "TovraniFoundation/JSONCoder.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>

#include <memory>

namespace tovrani {

namespace {

constexpr int timeoutMs = 60000;
// The backend answers in kilobytes; anything past this is not one of its replies.
constexpr qint64 maxReplyBytes = 2000000;

// Created on first use and never deleted, so it is not torn down among the static objects at exit.
// As a QObject it belongs to the thread of that first call, and requests must be made from there.
QNetworkAccessManager& network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager;
        m->setTransferTimeout(timeoutMs);
        return m;
    }();
    return *manager;
}

// Carries any HTTP answer, error statuses included; the callers judge the status.
struct Reply {
    int status = 0;
    QByteArray body;
};

// One POST, no retry. Transport failures are URLError; a reply that is not HTTP is "Invalid response".
Task<Reply> post(QUrl url, QByteArray contentType, QByteArray body)
{
    // Stops before the network is touched when there is no address to post to.
    if (url.isEmpty())
        throw URLError(URLError::Code::other, QStringLiteral("The feedback service is not available."));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    // The QPointer turns null if the reply is deleted during the wait, which is tested before the
    // reply is used again.
    QPointer<QNetworkReply> reply = network().post(request, body);
    QNetworkReply* const sent = reply.data();
    // Shared between this coroutine and the progress handler, so neither depends on the other's
    // lifetime.
    auto oversized = std::make_shared<bool>(false);
    const auto bound = [sent, oversized](qint64 received, qint64 total) {
        // total is -1 when the length is not announced, and then only the received count matters.
        // An announced 5000000 bytes ends the request at the first progress signal, long before
        // that much has arrived. The flag keeps a further signal from aborting twice.
        if (*oversized || (received <= maxReplyBytes && total <= maxReplyBytes))
            return;
        *oversized = true;
        // The flag is set before this call because abort() emits signals at once, and code running
        // from them must already see the reason.
        sent->abort();
    };
    // With the reply as context object, the connection ends together with it.
    QObject::connect(sent, &QNetworkReply::downloadProgress, sent, bound);
    co_await qCoro(sent).waitForFinished();
    if (!reply)
        throw URLError(URLError::Code::cancelled, QStringLiteral("The request was cancelled."));
    // Deletion waits for the event loop, and there is no further co_await below, so the reply can
    // still be read until this coroutine returns.
    reply->deleteLater();
    // Tested before the status and the error: an aborted reply may already have a status with only
    // part of its body, or an error that would pass for a timeout below.
    if (*oversized)
        throw APIError(QStringLiteral("The feedback service sent a reply larger than %1 bytes.").arg(maxReplyBytes));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Without a status no HTTP answer arrived, so the network error decides. With one, a 404 or
    // 500 is returned normally, although Qt reports an error for those too.
    if (!status.isValid()) {
        // Qt ends a request that exceeds the transfer timeout with OperationCanceledError, which
        // is why a cancelled request counts as timed out here.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            throw URLError(URLError::Code::timedOut, reply->errorString());
        if (error == QNetworkReply::ConnectionRefusedError)
            throw URLError(URLError::Code::cannotConnectToHost, reply->errorString());
        if (error == QNetworkReply::HostNotFoundError)
            throw URLError(URLError::Code::cannotFindHost, reply->errorString());
        if (error != QNetworkReply::NoError)
            throw URLError(URLError::Code::other, reply->errorString());
        throw APIError(QStringLiteral("Invalid response"));
    }
    co_return Reply{status.toInt(), reply->readAll()};
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

template <typename Request>
QByteArray jsonBody(const Request& request)
{
    return JSONEncoder().encode(request);
}

// The arguments are taken by value, since the coroutine frame must own them across the wait. Any
// status outside 200 to 299 throws with the status and body in the message; decoding errors pass
// through to the caller.
template <typename Response, typename Request>
Task<Response> exchange(ProductAPIHosts api, QString function, Request request)
{
    const QByteArray body = jsonBody(request);
    const QUrl url = API::feedbackFunctionURL(api, function);
    const QByteArray contentType = QByteArrayLiteral("application/json");
    const Reply reply = co_await post(url, contentType, body);
    if (!isSuccess(reply.status))
        throw APIError(FeedbackAPI::serverErrorMessage(reply.status, reply.body));
    co_return FeedbackAPI::decoder().decode<Response>(reply.body);
}

std::optional<std::vector<QString>> optionalIds(const KeyedDecodingContainer& c, std::string_view key)
{
    return c.decodeIfPresent<std::vector<QString>>(key);
}

// The "error" text of a body that is a JSON object of texts only.
std::optional<QString> errorText(const QByteArray& body)
{
    // The last argument turns parse exceptions off; malformed input gives a discarded value,
    // tested next.
    const auto json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    // {"error":"Too long"} yields Too long, but {"error":"Too long","code":7} yields nothing
    // because of the number, and the caller falls back to the general message.
    for (const auto& [key, value] : json.items())
        if (!value.is_string())
            return std::nullopt;
    const auto it = json.find("error");
    if (it == json.end())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// The key names must match those in from_json below. The same holds for each pair that follows: a
// key renamed on one side alone no longer survives a round trip.
void to_json(JSON& json, const ListFeedbackTopicsRequest& v)
{
    KeyedEncodingContainer c(json);
    c.encodeIfPresent("productId", v.productId);
    c.encodeIfPresent("status", v.status);
    c.encodeIfPresent("limit", v.limit);
    c.encodeIfPresent("sort", v.sort);
    c.encodeIfPresent("userId", v.userId);
}

void from_json(const JSON& json, ListFeedbackTopicsRequest& v)
{
    KeyedDecodingContainer c(json);
    v.productId = c.decodeIfPresent<QString>("productId");
    v.status = c.decodeIfPresent<FeedbackStatus>("status");
    v.limit = c.decodeIfPresent<qint64>("limit");
    v.sort = c.decodeIfPresent<QString>("sort");
    v.userId = c.decodeIfPresent<QString>("userId");
}

// Unlike in the topic list, the product is required here, in both directions.
void to_json(JSON& json, const ListFeedbackItemsRequest& v)
{
    KeyedEncodingContainer c(json);
    c.encode("productId", v.productId);
    c.encodeIfPresent("topicId", v.topicId);
    c.encodeIfPresent("limit", v.limit);
    c.encodeIfPresent("sort", v.sort);
    c.encodeIfPresent("userId", v.userId);
}

void from_json(const JSON& json, ListFeedbackItemsRequest& v)
{
    KeyedDecodingContainer c(json);
    v.productId = c.decode<QString>("productId");
    v.topicId = c.decodeIfPresent<QString>("topicId");
    v.limit = c.decodeIfPresent<qint64>("limit");
    v.sort = c.decodeIfPresent<QString>("sort");
    v.userId = c.decodeIfPresent<QString>("userId");
}

void to_json(JSON& json, const VoteFeedbackTopicRequest& v)
{
    KeyedEncodingContainer c(json);
    c.encode("topicId", v.topicId);
    c.encode("userId", v.userId);
}

void from_json(const JSON& json, VoteFeedbackTopicRequest& v)
{
    KeyedDecodingContainer c(json);
    v.topicId = c.decode<QString>("topicId");
    v.userId = c.decode<QString>("userId");
}

void to_json(JSON& json, const VoteFeedbackItemRequest& v)
{
    KeyedEncodingContainer c(json);
    c.encode("itemId", v.itemId);
    c.encode("userId", v.userId);
}

void from_json(const JSON& json, VoteFeedbackItemRequest& v)
{
    KeyedDecodingContainer c(json);
    v.itemId = c.decode<QString>("itemId");
    v.userId = c.decode<QString>("userId");
}

void to_json(JSON& json, const CreateFeedbackRequest& v)
{
    KeyedEncodingContainer c(json);
    c.encode("productId", v.productId);
    c.encode("title", v.title);
    c.encodeIfPresent("description", v.description);
    c.encodeIfPresent("creatorEmail", v.creatorEmail);
    c.encode("userId", v.userId);
    c.encodeIfPresent("topicId", v.topicId);
    c.encodeIfPresent("category", v.category);
    // createFeedback() takes the JSON route only when there are no attachments, so file contents
    // travel as multipart instead.
    c.encodeIfPresent("attachments", v.attachments);
}

void from_json(const JSON& json, CreateFeedbackRequest& v)
{
    KeyedDecodingContainer c(json);
    v.productId = c.decode<QString>("productId");
    v.title = c.decode<QString>("title");
    v.description = c.decodeIfPresent<QString>("description");
    v.creatorEmail = c.decodeIfPresent<QString>("creatorEmail");
    v.userId = c.decode<QString>("userId");
    v.topicId = c.decodeIfPresent<QString>("topicId");
    v.category = c.decodeIfPresent<FeedbackCategory>("category");
    v.attachments = c.decodeIfPresent<std::vector<FeedbackUploadAttachment>>("attachments");
}

void to_json(JSON& json, const ListFeedbackTopicsResponse& v)
{
    KeyedEncodingContainer c(json);
    c.encode("topics", v.topics);
    c.encodeIfPresent("items", v.items);
    c.encodeIfPresent("votedTopicIds", v.votedTopicIds);
    c.encodeIfPresent("votedItemIds", v.votedItemIds);
}

void from_json(const JSON& json, ListFeedbackTopicsResponse& v)
{
    KeyedDecodingContainer c(json);
    // Checked by hand because the list goes to decodeFeedbackTopics() as raw JSON; at() on a
    // missing key would throw the JSON library's own exception instead of a DecodingError.
    if (!c.contains("topics"))
        throw DecodingError(
            DecodingError::Kind::keyNotFound, {CodingKey::member("topics")}, QStringLiteral("No value associated with key \"topics\"."));
    try {
        v.topics = decodeFeedbackTopics(json.at("topics"));
    } catch (const DecodingError& error) {
        // Puts the key in front of the error's path, so the message leads from the top of the
        // reply to the faulty element.
        throw error.prefixed(CodingKey::member("topics"));
    }
    // Clears an earlier value, so that a missing or null "items" leaves none even when v is
    // reused.
    v.items.reset();
    if (const auto it = json.find("items"); it != json.end() && !it->is_null()) {
        try {
            v.items = decodeFeedbackItems(*it);
        } catch (const DecodingError& error) {
            throw error.prefixed(CodingKey::member("items"));
        }
    }
    v.votedTopicIds = optionalIds(c, "votedTopicIds");
    v.votedItemIds = optionalIds(c, "votedItemIds");
}

void to_json(JSON& json, const ListFeedbackItemsResponse& v)
{
    KeyedEncodingContainer c(json);
    c.encode("items", v.items);
    c.encodeIfPresent("votedItemIds", v.votedItemIds);
}

// Here "items" is required, whereas the topic list may come without it.
void from_json(const JSON& json, ListFeedbackItemsResponse& v)
{
    KeyedDecodingContainer c(json);
    if (!c.contains("items"))
        throw DecodingError(
            DecodingError::Kind::keyNotFound, {CodingKey::member("items")}, QStringLiteral("No value associated with key \"items\"."));
    try {
        v.items = decodeFeedbackItems(json.at("items"));
    } catch (const DecodingError& error) {
        throw error.prefixed(CodingKey::member("items"));
    }
    v.votedItemIds = optionalIds(c, "votedItemIds");
}

void to_json(JSON& json, const VoteFeedbackTopicResponse& v)
{
    KeyedEncodingContainer c(json);
    c.encode("voted", v.voted);
    c.encode("voteCount", v.voteCount);
}

void from_json(const JSON& json, VoteFeedbackTopicResponse& v)
{
    KeyedDecodingContainer c(json);
    v.voted = c.decode<bool>("voted");
    v.voteCount = c.decode<qint64>("voteCount");
}

// The count is called "votes" for an item but "voteCount" for a topic; the two responses are not
// interchangeable.
void to_json(JSON& json, const VoteFeedbackItemResponse& v)
{
    KeyedEncodingContainer c(json);
    c.encode("voted", v.voted);
    c.encode("votes", v.votes);
}

void from_json(const JSON& json, VoteFeedbackItemResponse& v)
{
    KeyedDecodingContainer c(json);
    v.voted = c.decode<bool>("voted");
    v.votes = c.decode<qint64>("votes");
}

void to_json(JSON& json, const CreateFeedbackResponse& v)
{
    KeyedEncodingContainer c(json);
    c.encode("item", v.item);
}

void from_json(const JSON& json, CreateFeedbackResponse& v)
{
    KeyedDecodingContainer c(json);
    v.item = c.decode<FeedbackItem>("item");
}

namespace FeedbackAPI {

// Set up once, on first use, and shared by all calls, so every reply reads its dates as ISO 8601.
const JSONDecoder& decoder()
{
    static const JSONDecoder reader = [] {
        JSONDecoder d;
        d.setDateDecodingStrategy(DateDecodingStrategy::iso8601);
        return d;
    }();
    return reader;
}

QString serverErrorMessage(int status, const QByteArray& body)
{
    // Stateless makes a character cut off at the end of the body count as an error, where the
    // decoder would otherwise hold it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() means something only after
    // it.
    const QString text = utf8(body);
    // Status 503 with the body "busy" gives "Server error: 503 - busy". The body is filled in
    // last, so a "%1" inside it stays as it is.
    return QStringLiteral("Server error: %1 - %2").arg(status).arg(utf8.hasError() ? QStringLiteral("Unknown error") : text);
}

Task<ListFeedbackTopicsResponse> listFeedbackTopics(
    ProductAPIHosts api, std::optional<QString> productId, std::optional<FeedbackStatus> status, std::optional<QString> userId)
{
    // The values are matched to the fields by position, so reordering the struct would silently
    // change the request. One request with a limit of 200 is made, and no further page is asked
    // for.
    ListFeedbackTopicsRequest request{std::move(productId), status, 200, QStringLiteral("voteCount"), std::move(userId)};
    const QString function = QStringLiteral("listFeedbackTopics");
    co_return co_await exchange<ListFeedbackTopicsResponse>(std::move(api), function, std::move(request));
}

Task<ListFeedbackItemsResponse> listFeedbackItems(
    ProductAPIHosts api, QString productId, std::optional<QString> topicId, std::optional<QString> userId)
{
    // Items are sorted by "votes", topics by "voteCount", in line with the field names of the vote
    // responses.
    ListFeedbackItemsRequest request{std::move(productId), std::move(topicId), 200, QStringLiteral("votes"), std::move(userId)};
    const QString function = QStringLiteral("listFeedbackItems");
    co_return co_await exchange<ListFeedbackItemsResponse>(std::move(api), function, std::move(request));
}

Task<VoteFeedbackTopicResponse> voteFeedbackTopic(ProductAPIHosts api, QString topicId, QString userId)
{
    VoteFeedbackTopicRequest request{std::move(topicId), std::move(userId)};
    const QString function = QStringLiteral("voteFeedbackTopic");
    co_return co_await exchange<VoteFeedbackTopicResponse>(std::move(api), function, std::move(request));
}

Task<VoteFeedbackItemResponse> voteFeedbackItem(ProductAPIHosts api, QString itemId, QString userId)
{
    VoteFeedbackItemRequest request{std::move(itemId), std::move(userId)};
    const QString function = QStringLiteral("voteFeedbackItem");
    co_return co_await exchange<VoteFeedbackItemResponse>(std::move(api), function, std::move(request));
}

Task<CreateFeedbackResponse> createFeedback(ProductAPIHosts api, CreateFeedbackRequest request)
{
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    if (request.attachments && !request.attachments->empty()) {
        // A fresh UUID makes it practically impossible for the separator to occur inside a file.
        // The header and the body must use the same string, or the receiver cannot split the
        // parts.
        const QString boundary = QStringLiteral("TovraniFeedback-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        contentType = QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toUtf8();
        body = makeMultipartBody(request, *request.attachments, boundary);
    } else {
        body = jsonBody(request);
    }
    const QUrl url = API::feedbackFunctionURL(api, QStringLiteral("createFeedback"));
    const Reply reply = co_await post(url, contentType, body);
    if (!isSuccess(reply.status)) {
        // The backend's own text is preferred, as the form shows the message to the user;
        // otherwise the status and the raw body are given.
        if (const auto text = errorText(reply.body))
            throw APIError(*text);
        throw APIError(serverErrorMessage(reply.status, reply.body));
    }
    co_return decoder().decode<CreateFeedbackResponse>(reply.body);
}

// A missing value adds no part at all, while an empty text adds a part with empty content. The
// name goes in unescaped, so it must hold no quotes or line breaks.
void appendFormField(const QString& name, const std::optional<QString>& value, const QString& boundary, QByteArray& body)
{
    if (!value)
        return;
    body += "--" + boundary.toUtf8() + "\r\n";
    // The blank line made by the doubled CRLF ends the part's headers; what follows is content.
    body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n";
    body += value->toUtf8();
    body += "\r\n";
}

void appendAttachmentPart(const FeedbackUploadAttachment& attachment, const QString& boundary, QByteArray& body)
{
    QString name = attachment.filename;
    // Backslashes are doubled before the quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too. The name a"b\c becomes a\"b\\c.
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // A line break would end the header line in the middle of the name, so it becomes a space.
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    body += "--" + boundary.toUtf8() + "\r\n";
    body += "Content-Disposition: form-data; name=\"attachments\"; filename=\"" + name.toUtf8() + "\"\r\n";
    body += "Content-Type: " + attachment.contentType.value_or(QStringLiteral("application/octet-stream")).toUtf8() + "\r\n\r\n";
    // The bytes go in raw, without base64, so the size grows only by the part headers.
    body += attachment.data;
    body += "\r\n";
}

QByteArray makeMultipartBody(const CreateFeedbackRequest& request, const std::vector<FeedbackUploadAttachment>& attachments, const QString& boundary)
{
    QByteArray body;
    appendFormField(QStringLiteral("productId"), request.productId, boundary, body);
    appendFormField(QStringLiteral("title"), request.title, boundary, body);
    appendFormField(QStringLiteral("description"), request.description, boundary, body);
    appendFormField(QStringLiteral("creatorEmail"), request.creatorEmail, boundary, body);
    appendFormField(QStringLiteral("userId"), request.userId, boundary, body);
    appendFormField(QStringLiteral("topicId"), request.topicId, boundary, body);
    // The category is sent as the same raw text that the form exposes as feedbackType.
    appendFormField(
        QStringLiteral("category"), request.category ? std::optional<QString>(rawValue(*request.category)) : std::nullopt, boundary, body);
    for (const auto& attachment : attachments)
        appendAttachmentPart(attachment, boundary, body);
    // The two dashes after the boundary mark the end of the whole body; without them the receiver
    // would expect another part.
    body += "--" + boundary.toUtf8() + "--\r\n";
    return body;
}

} // namespace FeedbackAPI

} // namespace tovrani
