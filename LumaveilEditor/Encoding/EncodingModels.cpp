/*
 * Resets the published source facts one by one and gives an encoding phase its text form.
 */
#include "LumaveilEditor/Encoding/EncodingModels.h"

namespace lumaveil {

void SourceAssetInfo::reset()
{
    // These are separate published assignments, so an observer may run while later fields still
    // describe the earlier source.
    url = std::nullopt;
    fileName = QString();
    fileSize = 0;
    duration = 0;
    width = 0;
    height = 0;
    frameRate = 0;
    codecType = QString();
    hasAudio = false;
    bitrate = 0;
    isAnalyzed = false;
    analysisError = nullptr;
}

QString EncodingState::description() const
{
    switch (value) {
    case Case::idle: return QStringLiteral("idle");
    case Case::analyzing: return QStringLiteral("analyzing");
    case Case::encoding: return QStringLiteral("encoding");
    case Case::writing: return QStringLiteral("writing");
    case Case::completed: return QStringLiteral("completed");
    case Case::failed: return QStringLiteral("failed(") + describe(error) + QStringLiteral(")");
    }
    // Reached only if the value is none of the named cases.
    return {};
}

} // namespace lumaveil
