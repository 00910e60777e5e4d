// How a request's answer reaches its caller, whatever thread or moment the service answers on.

#include "Platform/Cloud/CloudDatabase.h"
#include "Platform/Cloud/CloudError.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Answers every operation inside add(), before the caller's co_await is reached.
class AnsweringAtOnce : public CloudDatabase {
public:
    void add(std::shared_ptr<Operation> operation) override
    {
        if (auto fetch = std::dynamic_pointer_cast<FetchRecordsOperation>(operation)) {
            for (const RecordID& id : fetch->recordIDs) {
                RecordResult result;
                if (id.recordName == QStringLiteral("known"))
                    result.record = makeRecord(QStringLiteral("Item"), id);
                else
                    result.error = std::make_exception_ptr(CloudError(CloudError::Code::unknownItem));
                fetch->perRecordResultBlock(id, result);
            }
            fetch->fetchRecordsResultBlock(std::make_exception_ptr(CloudError(CloudError::Code::partialFailure)));
        }
    }
};

TEST(CloudDelivery, AnAnswerGivenAtOnceStillResumesTheCallerOnALaterTurn)
{
    AnsweringAtOnce database;
    for (const QString& name : {QStringLiteral("known"), QStringLiteral("missing")}) {
        bool ended = false;
        bool found = false;
        // Named: the coroutine reads its captures from the closure after it suspends.
        const auto body = [&]() -> tovrani::Task<> {
            try {
                const RecordID id(name);
                const OperationConfiguration configuration;
                found = bool(co_await database.record(id, configuration));
            } catch (const CloudError&) {
            }
            ended = true;
        };
        auto request = body();
        // The caller has returned before its request ends, as it does with a service on another thread.
        EXPECT_FALSE(ended) << name.toStdString();
        QTRY_VERIFY(ended);
        EXPECT_EQ(found, name == QStringLiteral("known"));
    }
}

} // namespace
