#include "TovraniProduct/Feedback/FeedbackManager.h"

#include "TovraniFoundation/AppLogger.h"

namespace tovrani {

FeedbackManager& FeedbackManager::shared()
{
    static FeedbackManager manager;
    return manager;
}

void FeedbackManager::configure(Config config)
{
    m_config = std::move(config);
    if (m_config.userId)
        userId = m_config.userId;
    logInfo(QStringLiteral("FeedbackManager configured for ") + m_config.productIdentifier);
}

} // namespace tovrani
