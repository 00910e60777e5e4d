/*
 * Converts a response time and a damping fraction into spring constants: 0.5 s at fraction 1 gives
 * stiffness about 158, damping 25.1, spring 2.53 and springDamping 0.40.
 */
#include "TovraniCore/Animation/Spring.h"

#include <algorithm>
#include <numbers>

namespace tovrani {

SpringParameters springParameters(double responseSeconds, double dampingFraction)
{
    constexpr double stepSeconds = 0.016;
    SpringParameters result;
    // Negated so that a NaN response also leaves the constants at 0.
    if (!(responseSeconds > 0.0))
        return result;
    const double omega = 2.0 * std::numbers::pi / responseSeconds;
    result.stiffness = omega * omega;
    result.damping = 2.0 * std::max(0.0, dampingFraction) * omega;
    result.spring = result.stiffness * stepSeconds;
    result.springDamping = std::min(1.0, result.damping * stepSeconds);
    return result;
}

} // namespace tovrani
