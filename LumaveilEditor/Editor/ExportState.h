#pragma once

#include "LumaveilEditor/Encoding/DomainError.h"

#include "TovraniFoundation/Publisher.h"

namespace lumaveil {

enum class ExportOperation { export_, create };

// Progress of the current export or create run. Every assignment is published, also one that keeps the
// value: an assignment of false to isExporting marks the end of a run. Main thread only.
class ExportState {
public:
    tovrani::Published<bool> isExporting{false};
    tovrani::Published<float> progress{0};
    tovrani::Published<ErrorRef> error;
    tovrani::Published<ExportOperation> operation{ExportOperation::export_};
};

} // namespace lumaveil
