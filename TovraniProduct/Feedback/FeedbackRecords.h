#pragma once
// The feedback board's value records: topics, requests ("items"), their status and category, and a file
// sent with new feedback. Every record codes itself as JSON with its field names as keys; absent
// optionals are left out. Dates follow the active coder: the backend's ISO 8601 texts when the coder's
// date strategy is iso8601 (see FeedbackAPI), the default numeric form in the local cache.
#include "TovraniFoundation/Codable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tovrani {

enum class FeedbackStatus { pending, open, completed, rejected };
enum class FeedbackCategory { bug, feature, spam };

QString rawValue(FeedbackStatus status);
QString title(FeedbackStatus status);
std::optional<FeedbackStatus> feedbackStatusFromRaw(const QString& raw);
const std::vector<FeedbackStatus>& allFeedbackStatuses();

QString rawValue(FeedbackCategory category);
QString title(FeedbackCategory category);
std::optional<FeedbackCategory> feedbackCategoryFromRaw(const QString& raw);

struct FeedbackTopic {
    QString id;
    QString productId;
    QString title;
    QString summary;
    FeedbackStatus status = FeedbackStatus::open;
    std::optional<FeedbackCategory> category;
    qint64 itemCount = 0;
    qint64 voteCount = 0;
    QDateTime lastActivityAt;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> mergedInto;

    friend bool operator==(const FeedbackTopic&, const FeedbackTopic&) = default;
};

struct FeedbackItem {
    QString id;
    QString productId;
    std::optional<QString> topicId;
    QString title;
    QString description;
    FeedbackStatus status = FeedbackStatus::open;
    qint64 votes = 0;
    std::optional<QString> creatorEmail;
    std::optional<FeedbackCategory> category;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const FeedbackItem&, const FeedbackItem&) = default;
};

struct FeedbackUploadAttachment {
    QString filename;
    std::optional<QString> contentType;
    QByteArray data;

    friend bool operator==(const FeedbackUploadAttachment&, const FeedbackUploadAttachment&) = default;
};

// The backend's date texts: RFC 3339 with fractional seconds, else without; else a DecodingError
// "Cannot decode date: <text>".
QDateTime decodeFeedbackDate(const JSON& json);
// "2024-05-01T12:30:45.123Z".
QString feedbackDateText(const QDateTime& date);

void to_json(JSON& json, FeedbackStatus value);
void from_json(const JSON& json, FeedbackStatus& value);
void to_json(JSON& json, FeedbackCategory value);
void from_json(const JSON& json, FeedbackCategory& value);
void to_json(JSON& json, const FeedbackTopic& value);
void from_json(const JSON& json, FeedbackTopic& value);
void to_json(JSON& json, const FeedbackItem& value);
void from_json(const JSON& json, FeedbackItem& value);
void to_json(JSON& json, const FeedbackUploadAttachment& value);
void from_json(const JSON& json, FeedbackUploadAttachment& value);

// The records of a reply array (a DecodingError when it is none); a record whose status or category
// text is outside the tables is skipped and logged, the others read strictly.
std::vector<FeedbackTopic> decodeFeedbackTopics(const JSON& array);
std::vector<FeedbackItem> decodeFeedbackItems(const JSON& array);

} // namespace tovrani

template <>
struct std::hash<tovrani::FeedbackTopic> {
    std::size_t operator()(const tovrani::FeedbackTopic& topic) const noexcept;
};
template <>
struct std::hash<tovrani::FeedbackItem> {
    std::size_t operator()(const tovrani::FeedbackItem& item) const noexcept;
};
