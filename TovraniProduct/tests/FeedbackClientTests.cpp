// The feedback records and the backend client against a loopback server.
#include "LoopbackHTTPServer.h"

#include "TovraniFoundation/JSONCoder.h"
#include "TovraniProduct/Feedback/FeedbackAPI.h"

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// Holds one date in each accepted form: with milliseconds, with Z and with an offset. The exact
// text of createdAt occurs only once, so the replacements in the tests below change that field
// alone. The category and mergedInto keys are absent on purpose.
const QByteArray topicJSON =
    R"({"id":"t1","productId":"lumaveil","title":"Dark mode","summary":"Please","status":"open","itemCount":2,"voteCount":5,)"
    R"("lastActivityAt":"2024-05-01T12:30:45.123Z","createdAt":"2024-05-01T12:30:45Z","updatedAt":"2024-05-01T14:30:45+02:00"})";

// Sets only the feedback address; the other hosts keep their defaults.
ProductAPIHosts hostsFor(const LoopbackHTTPServer& server)
{
    ProductAPIHosts hosts;
    hosts.feedbackBase = server.base();
    return hosts;
}

// Runs the task to its end and turns the outcome into one comparable text, such as "APIError:
// Title required". A success gives "no error", which matches none of the expected failures.
// Exceptions not derived from Error pass through and fail the test.
template <typename T>
QString errorOf(Task<T> task)
{
    try {
        tovrani::waitFor(task);
    } catch (const Error& error) {
        return error.typeName() + QStringLiteral(": ") + error.localizedDescription();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(FeedbackRecordsTest, BackendDatesReadInAllThreeFormsAndOtherTextsFail)
{
    const auto topic = FeedbackAPI::decoder().decode<FeedbackTopic>(topicJSON);
    // The remainder is the millisecond part, so this fails if the fraction were parsed but
    // dropped.
    EXPECT_EQ(topic.lastActivityAt.toMSecsSinceEpoch() % 1000, 123);
    EXPECT_EQ(topic.createdAt, topic.updatedAt); // Z and +02:00 name one instant
    EXPECT_EQ(topic.createdAt, QDateTime(QDate(2024, 5, 1), QTime(12, 30, 45), Qt::UTC));
    EXPECT_FALSE(topic.category);
    EXPECT_FALSE(topic.mergedInto);

    // A date without a time and a time without a zone are both refused. The message repeats the
    // text as it was received, without the JSON quotes.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, QString>>{
             {R"("2024-05-01")", QStringLiteral("Cannot decode date: 2024-05-01")},
             {R"("2024-05-01T12:30:45")", QStringLiteral("Cannot decode date: 2024-05-01T12:30:45")},
         }) {
        QByteArray json = topicJSON;
        // The quotes belong to the pattern, so each replacement text has to bring its own.
        json.replace(R"("2024-05-01T12:30:45Z")", QByteArray::fromStdString(text));
        try {
            FeedbackAPI::decoder().decode<FeedbackTopic>(json);
            // Reached only if decoding did not throw; without this line a decoder that accepts the
            // text would pass unnoticed.
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.debugDescription(), expected);
        }
    }
    QByteArray number = topicJSON;
    // Leaves a bare 12 in place of the string. A value of the wrong JSON type is reported as a
    // type mismatch, unlike a string that merely fails to parse.
    number.replace(R"("2024-05-01T12:30:45Z")", "12");
    try {
        FeedbackAPI::decoder().decode<FeedbackTopic>(number);
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    }
}

TEST(FeedbackRecordsTest, OptionalsAreLeftOutAndTheCacheKeepsItsOwnDates)
{
    const auto topic = FeedbackAPI::decoder().decode<FeedbackTopic>(topicJSON);
    const QByteArray written = JSONEncoder().encode(topic);
    EXPECT_FALSE(written.contains("category"));
    EXPECT_FALSE(written.contains("mergedInto"));
    EXPECT_FALSE(written.contains("null"));
    EXPECT_FALSE(written.contains(R"("createdAt":")")) << written.toStdString(); // the coder's numeric form
    // Read back with the plain decoder, because the backend's decoder refuses numeric dates, as
    // the test above shows. Records in the cache therefore need the plain pair for both writing
    // and reading.
    EXPECT_EQ(JSONDecoder().decode<FeedbackTopic>(written), topic);

    // The shown title differs from the raw value: open is displayed as "Active".
    EXPECT_EQ(title(FeedbackStatus::open), QStringLiteral("Active"));
    EXPECT_EQ(title(FeedbackCategory::bug), QStringLiteral("Bug"));
    EXPECT_EQ(feedbackStatusFromRaw(QStringLiteral("completed")), FeedbackStatus::completed);
    // Raw values are matched with their case, so the capital C gives no status.
    EXPECT_FALSE(feedbackStatusFromRaw(QStringLiteral("Completed")));
}

TEST(FeedbackRecordsTest, AttachmentsCodeTheirBytesAsStrictBase64)
{
    const FeedbackUploadAttachment attachment{QStringLiteral("a.txt"), std::nullopt, QByteArray("hi")};
    // The two bytes of "hi" become "aGk=", padding included, and the missing content type leaves
    // no key behind.
    EXPECT_EQ(JSONEncoder().encode(attachment), QByteArray(R"({"filename":"a.txt","dataBase64":"aGk="})"));
    try {
        // Qt's default Base64 decoding skips characters outside the alphabet and would return
        // empty data here; the record must report corrupted data instead.
        JSONDecoder().decode<FeedbackUploadAttachment>(R"({"filename":"a","dataBase64":"!!"})");
        ADD_FAILURE() << "invalid Base64 read";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
    }
}

TEST(FeedbackRecordsTest, AListReplySkipsARecordWithAnUnknownStatusAndReadsTheRest)
{
    QByteArray completed = topicJSON;
    // replace() changes the array in place and returns it, so both edits land in the same copy.
    // The capitalised "Completed" is a status the records do not know.
    completed.replace(R"("id":"t1")", R"("id":"t2")").replace(R"("status":"open")", R"("status":"Completed")");
    const QByteArray reply = "{\"topics\":[" + topicJSON + "," + completed + "]}";
    const auto response = FeedbackAPI::decoder().decode<ListFeedbackTopicsResponse>(reply);
    // One unreadable record costs only itself; the list still holds t1 and does not fail as a
    // whole.
    ASSERT_EQ(response.topics.size(), 1u);
    EXPECT_EQ(response.topics[0].id, QStringLiteral("t1"));
    EXPECT_FALSE(response.items);
}

TEST(FeedbackAPITest, TheMultipartBodyIsExactlyTheForm)
{
    // Filled by position. The empty optionals must produce no form part at all, so only productId,
    // title and userId appear ahead of the files.
    CreateFeedbackRequest request{QStringLiteral("lumaveil"), QStringLiteral("Crash"), std::nullopt, std::nullopt, QStringLiteral("u1"), std::nullopt,
        std::nullopt, std::nullopt};
    // The first file tests the header rules: quotes in its name get a backslash and the line break
    // becomes a space, since a raw break would end the header line. The line break inside its
    // content must stay untouched.
    const std::vector<FeedbackUploadAttachment> files{
        {QStringLiteral("my \"log\"\nfile.txt"), std::nullopt, QByteArray("a\r\nb")},
        {QStringLiteral("x.zip"), QStringLiteral("application/zip"), QByteArray("PK")},
    };
    // Compared byte for byte. Each part is a delimiter line, its headers, an empty line and the
    // value; a file without a content type is sent as application/octet-stream, and the last
    // delimiter ends in two extra dashes.
    const QByteArray golden = "--B\r\nContent-Disposition: form-data; name=\"productId\"\r\n\r\nlumaveil\r\n"
                              "--B\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCrash\r\n"
                              "--B\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\nu1\r\n"
                              "--B\r\nContent-Disposition: form-data; name=\"attachments\"; filename=\"my \\\"log\\\" file.txt\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\na\r\nb\r\n"
                              "--B\r\nContent-Disposition: form-data; name=\"attachments\"; filename=\"x.zip\"\r\n"
                              "Content-Type: application/zip\r\n\r\nPK\r\n"
                              "--B--\r\n";
    // The boundary is an argument, which lets the test use a fixed "B" and expect an exact body.
    EXPECT_EQ(FeedbackAPI::makeMultipartBody(request, files, QStringLiteral("B")), golden);
}

TEST(FeedbackAPITest, RequestsCarryTheirFixedValuesAndNewFeedbackPicksItsBody)
{
    LoopbackHTTPServer server;
    server.reply({200, R"({"topics":[]})"});
    auto list = FeedbackAPI::listFeedbackTopics(hostsFor(server), QStringLiteral("lumaveil"), std::nullopt, std::nullopt);
    EXPECT_TRUE(tovrani::waitFor(list).topics.empty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/fn/listFeedbackTopics");
    EXPECT_EQ(server.requests()[0].headers.value("content-type"), "application/json");
    // Neither optional was given, yet limit and sort are sent with fixed values. The whole text is
    // compared, so the order of the keys is checked too.
    EXPECT_EQ(server.requests()[0].body, R"({"productId":"lumaveil","limit":200,"sort":"voteCount"})");

    const QByteArray created = "{\"item\":{\"id\":\"i1\",\"productId\":\"lumaveil\",\"title\":\"T\",\"description\":\"D\",\"status\":\"pending\","
                               "\"votes\":0,\"createdAt\":\"2024-05-01T12:30:45Z\",\"updatedAt\":\"2024-05-01T12:30:45Z\"}}";
    // Two copies, one for each createFeedback call below.
    server.reply({200, created});
    server.reply({200, created});
    CreateFeedbackRequest request{QStringLiteral("lumaveil"), QStringLiteral("T"), QStringLiteral("D"), std::nullopt, QStringLiteral("u1"),
        std::nullopt, FeedbackCategory::bug, std::nullopt};
    auto plain = FeedbackAPI::createFeedback(hostsFor(server), request);
    EXPECT_EQ(tovrani::waitFor(plain).item.id, QStringLiteral("i1"));
    EXPECT_EQ(server.requests()[1].headers.value("content-type"), "application/json");
    EXPECT_FALSE(server.requests()[1].body.contains("attachments"));

    // The same request with a file attached switches the body from JSON to a multipart form.
    request.attachments = std::vector<FeedbackUploadAttachment>{{QStringLiteral("a.txt"), QStringLiteral("text/plain"), QByteArray("x")}};
    auto multipart = FeedbackAPI::createFeedback(hostsFor(server), request);
    tovrani::waitFor(multipart);
    const QByteArray type = server.requests()[2].headers.value("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=TovraniFeedback-")) << type.toStdString();
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    // 16 is the length of the prefix "TovraniFeedback-"; the 36 characters after it must contain
    // no lower-case letters.
    EXPECT_EQ(boundary.size(), 16 + 36);
    EXPECT_EQ(boundary.mid(16), boundary.mid(16).toUpper());
    // The body has to close with the same boundary that the header announced, or a server could
    // not find the end of the form.
    EXPECT_TRUE(server.requests()[2].body.endsWith("--" + boundary + "--\r\n"));
}

TEST(FeedbackAPITest, FailedRepliesGiveTheirMessages)
{
    struct Case {
        int status;
        QByteArray body;
        bool create;
        QString expected;
    };
    // The usual text is the status and the body. An empty body leaves nothing after the dash, and
    // bytes that are not valid UTF-8 become "Unknown error". Only creating feedback unpacks
    // {"error": ...}, and only if that is the sole key: with "code" beside it, the raw body is
    // shown again.
    const std::vector<Case> cases{
        {404, "Not found", false, QStringLiteral("APIError: Server error: 404 - Not found")},
        {500, "", false, QStringLiteral("APIError: Server error: 500 - ")},
        {502, "\xff\xfe", false, QStringLiteral("APIError: Server error: 502 - Unknown error")},
        {400, R"({"error":"Title required"})", true, QStringLiteral("APIError: Title required")},
        {400, R"({"error":"Title required"})", false, QStringLiteral(R"(APIError: Server error: 400 - {"error":"Title required"})")},
        {400, R"({"error":"Title required","code":4})", true, QStringLiteral(R"(APIError: Server error: 400 - {"error":"Title required","code":4})")},
    };
    for (const auto& c : cases) {
        LoopbackHTTPServer server;
        // Sent as text/plain throughout, so an error object is recognised by its content and not
        // by its type.
        server.reply({c.status, c.body, "text/plain"});
        const QString error = c.create ? errorOf(FeedbackAPI::createFeedback(hostsFor(server),
                                  CreateFeedbackRequest{QStringLiteral("p"), QStringLiteral("t"), {}, {}, QStringLiteral("u"), {}, {}, {}}))
                                       : errorOf(FeedbackAPI::voteFeedbackTopic(hostsFor(server), QStringLiteral("t1"), QStringLiteral("u")));
        EXPECT_EQ(error, c.expected) << c.status;
    }

    LoopbackHTTPServer empty;
    // 204 counts as success, so the missing body surfaces as a decoding error and not as a server
    // error.
    empty.reply({204, ""});
    EXPECT_TRUE(
        errorOf(FeedbackAPI::listFeedbackItems(hostsFor(empty), QStringLiteral("p"), std::nullopt, std::nullopt)).startsWith("DecodingError"));
}

TEST(FeedbackAPITest, NothingLeavesWithoutASafeBase)
{
    // An empty base, plain http to a host other than loopback, and a scheme other than http on
    // loopback. Each is refused with a URLError in place of a reply.
    for (const QString& base : {QString(), QStringLiteral("http://example.com/fn/"), QStringLiteral("ftp://127.0.0.1/fn/")}) {
        ProductAPIHosts hosts;
        hosts.feedbackBase = base;
        EXPECT_TRUE(errorOf(FeedbackAPI::voteFeedbackItem(hosts, QStringLiteral("i"), QStringLiteral("u"))).startsWith("URLError"))
            << base.toStdString();
    }
}
