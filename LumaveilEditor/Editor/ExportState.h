#pragma once

#include "LumaveilEditor/Encoding/DomainError.h"

#include "TovraniFoundation/Publisher.h"

namespace lumaveil {

enum class ExportOperation { export_, create };

// The step of a create run that the progress measures: the main encode, then the two preview clips.
enum class ExportStep { encoding, makingPreviews };

// Progress of the current export or create run. Every assignment is published, also one that keeps the
// value: an assignment of false to isExporting marks the end of a run. Main thread only.
class ExportState {
public:
    tovrani::Published<bool> isExporting{false};
    tovrani::Published<float> progress{0};
    tovrani::Published<ErrorRef> error;
    tovrani::Published<ExportOperation> operation{ExportOperation::export_};
    tovrani::Published<ExportStep> step{ExportStep::encoding};
};

} // namespace lumaveil
