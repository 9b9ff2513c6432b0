/*
 * Turns a screen direction into a one-g reading and a stick position into a lean, by arithmetic
 * alone.
 */
#include "Platform/Shell/ShellTilt.h"
#include <algorithm>
#include <cmath>

ShellTilt ShellTiltTowards(double right, double up, int orientation)
{
    const double r = 0.5 * std::clamp(right, -1.0, 1.0);
    const double u = 0.5 * std::clamp(up, -1.0, 1.0);
    ShellTilt tilt;
    switch (orientation)
    {
        case 2: tilt = {-r, -u, 0.0}; break;
        case 3: tilt = {u, -r, 0.0}; break;
        case 4: tilt = {-u, r, 0.0}; break;
        default: tilt = {r, u, 0.0}; break;
    }
    // The halves keep x² + y² at 0.5 or less, so the root is real: right 1, up 0 upright gives
    // (0.5, 0, -0.866).
    tilt.z = -std::sqrt(1.0 - tilt.x * tilt.x - tilt.y * tilt.y);
    return tilt;
}

ShellStickLean ShellStickOutsideDeadZone(double x, double y)
{
    // Radial, so that a diagonal lean keeps its direction and is not snapped to an axis.
    const double length = std::sqrt(x * x + y * y);
    if (length <= kShellStickDeadZone)
        return {0.0, 0.0};
    // With x = 0.575 and y = 0 the lean is (0.575 - 0.15) / 0.85 = 0.5.
    const double scale = (length - kShellStickDeadZone) / (1.0 - kShellStickDeadZone) / length;
    return {x * scale, y * scale};
}
