#pragma once
// The feedback board's process-wide manager, as far as the application shell uses it: the user
// identifier sent with votes and reports, and the configuration with the attachments added to reports.
#include "TovraniFoundation/Concurrency/Task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tovrani {

struct FeedbackAttachment {
    QString fileName;
    QString contentType;
    QByteArray data;
};

class FeedbackManager {
public:
    struct Config {
        QString productIdentifier;
        std::optional<QString> userId;
        // Each gives an attachment for a report being sent, or none.
        std::vector<std::function<Task<std::optional<FeedbackAttachment>>()>> automaticAttachmentProviders;
    };

    static FeedbackManager& shared();

    std::optional<QString> userId;
    void configure(Config config);
    const Config& configuration() const { return m_config; }

private:
    Config m_config;
};

} // namespace tovrani
