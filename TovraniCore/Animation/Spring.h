#pragma once

// Springs given as response (seconds per undamped oscillation) and damping fraction, turned into the
// parameters of Qt Quick's SpringAnimation.

namespace tovrani {

struct SpringParameters {
    double stiffness = 0; // per second², unit mass
    double damping = 0;   // per second, unit mass
    // SpringAnimation steps every 16 ms with velocity += spring·diff − damping·velocity: the continuous
    // constants times that step. Its damping stops at 1.
    double spring = 0;
    double springDamping = 0;
    double epsilon = 0.01;
};

SpringParameters springParameters(double responseSeconds, double dampingFraction);

} // namespace tovrani
