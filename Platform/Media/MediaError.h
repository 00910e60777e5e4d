#pragma once

#include "TovraniFoundation/Error.h"

#include <QString>

namespace platform {

// A media file could not be read, decoded, encoded or written. The text names the step and FFmpeg's reason.
class MediaError : public tovrani::Error {
public:
    using tovrani::Error::Error;
    QString typeName() const override { return QStringLiteral("MediaError"); }
};

// FFmpeg's text for an error code.
QString ffmpegErrorText(int code);

} // namespace platform
