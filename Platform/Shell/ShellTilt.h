#pragma once

// The accelerometer reading of a device held in an interface orientation and leant toward a
// direction of the screen: `right` and `up` (each -1 to 1, screen right and screen top) lean it
// half a g an axis at full deflection, so that gravity, and with it a rolling ball, points that
// way on screen. The reading is the device's own axes (x toward its right edge and y toward its
// top edge held upright, z out of its face, flat at (0, 0, -1)) and always one g long.
// Orientations: 1 upright, 2 upside down, 3 landscape with the top edge to the left, 4 landscape
// with it to the right; any other (none known yet, auto-rotation) reads as upright. Pure.
struct ShellTilt
{
    double x;
    double y;
    double z;
};
ShellTilt ShellTiltTowards(double right, double up, int orientation);

// A controller stick's lean with its dead zone taken out: within kShellStickDeadZone of the centre
// (where a worn or cheap stick rests) it leans nothing; beyond, the lean grows from 0 at the dead
// zone's edge, so that it shows no step there, to the full lean at full deflection, in the
// stick's own direction. Pure.
constexpr double kShellStickDeadZone = 0.15;
struct ShellStickLean
{
    double x;
    double y;
};
ShellStickLean ShellStickOutsideDeadZone(double x, double y);
