#pragma once

// A desktop command runner for tests: records every call and answers through `answer` (success with no
// output without one).

#include "Platform/DesktopPicture/DesktopCommand.h"

#include <functional>
#include <vector>

namespace platform {

struct DesktopCommandCall {
    QString program;
    QStringList arguments;
};

class FakeDesktopCommandRunner : public DesktopCommandRunner {
public:
    std::vector<DesktopCommandCall> calls;
    std::function<DesktopCommandResult(const DesktopCommandCall&)> answer;

    DesktopCommandResult run(const QString& program, const QStringList& arguments) override
    {
        calls.push_back({program, arguments});
        return answer ? answer(calls.back()) : DesktopCommandResult{true, {}, {}};
    }
};

} // namespace platform
