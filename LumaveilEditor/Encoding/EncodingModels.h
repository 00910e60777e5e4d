#pragma once

#include "LumaveilEditor/Encoding/DomainError.h"

#include "TovraniFoundation/Publisher.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lumaveil {

// Facts of the source video. Written on the main thread.
class SourceAssetInfo {
public:
    tovrani::Published<std::optional<QUrl>> url;
    tovrani::Published<QString> fileName;
    tovrani::Published<qint64> fileSize{0};
    tovrani::Published<double> duration{0};
    tovrani::Published<qint64> width{0};
    tovrani::Published<qint64> height{0};
    tovrani::Published<double> frameRate{0};
    tovrani::Published<QString> codecType;
    tovrani::Published<bool> hasAudio{false};
    tovrani::Published<double> bitrate{0};
    tovrani::Published<bool> isAnalyzed{false};
    tovrani::Published<ErrorRef> analysisError;

    // Every property back to its initial value, in declaration order.
    void reset();
};

// The planned output and the measured result.
class VideoOutputInfo {
public:
    tovrani::Published<qint64> width{0};
    tovrani::Published<qint64> height{0};
    tovrani::Published<double> frameRate{0};
    tovrani::Published<double> baseLayerFrameRate{0};
    tovrani::Published<qint64> targetBitrate{0};
    tovrani::Published<qint64> estimatedFileSize{0};
    tovrani::Published<qint64> actualFileSize{0};
    tovrani::Published<double> actualCompressionRatio{0};
    tovrani::Published<QString> colorPrimaries{QStringLiteral("rec709")};
    tovrani::Published<QString> transferFunction{QStringLiteral("rec709")};
    tovrani::Published<QString> colorMatrix{QStringLiteral("rec709")};
};

// The user's choices.
class EncodingParameters {
public:
    tovrani::Published<double> compressionPercentage{100.0};
    tovrani::Published<bool> includeAudio{true};
    tovrani::Published<qint64> gopSize{60};
};

// What one encoding job reports.
struct EncodingEvent {
    enum class Kind { progress, failed, completed };
    Kind kind = Kind::completed;
    double fraction = 0;
    ErrorRef error;

    static EncodingEvent progress(double fraction) { return {Kind::progress, fraction, nullptr}; }
    static EncodingEvent failed(ErrorRef error) { return {Kind::failed, 0, std::move(error)}; }
    static EncodingEvent completed() { return {Kind::completed, 0, nullptr}; }
};

// Phase of the encoder's current or last job.
struct EncodingState {
    enum class Case { idle, analyzing, encoding, writing, completed, failed };
    Case value = Case::idle;
    ErrorRef error;

    static EncodingState failed(ErrorRef error) { return {Case::failed, std::move(error)}; }
    bool operator==(const EncodingState& other) const { return value == other.value && error == other.error; }
    // The case name; for `failed` with the error.
    QString description() const;
};

} // namespace lumaveil
