#pragma once

// The orientation arithmetic shared by the views, the view controllers and the splash screen.
// Orientations: 1 portrait, 2 portrait upside down, 3 landscape right (home button right, the
// setting "allowedAutorotateToLandscapeLeft"), 4 landscape left, 0 unknown; 5 asks for
// auto-rotation in requests. An interface orientation mask has bit (1 << o) for orientation o.
// Main thread.

// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    static AffineTransform Rotation(double radians);
    // This transform, then other.
    AffineTransform Then(const AffineTransform& other) const;
    // The identity for a transform that cannot be inverted.
    AffineTransform Inverted() const;
};

// o for 0 to 4, else portrait.
int ClampOrientation(int orientation);
// The content's rotation for the orientation: none, pi, pi/2, -pi/2; identity for others.
AffineTransform TransformForOrientation(int orientation);
// The rotation that takes content laid out for one orientation to another.
AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation after the content turned by the transform (a multiple of 90 degrees; an
// all-zero transform counts as none). Orientations outside 1-4 are said on the console and kept.
int OrientationAfterTransform(int orientation, const AffineTransform& transform);
// The orientation a screen's coordinate space has, from where its origin lies in the screen's
// fixed (portrait) coordinate space.
int OrientationFromScreenOrigin(float x, float y);
// The screen's origin in its fixed space for a screen of that portrait size (points) turned to
// the orientation: the inverse of OrientationFromScreenOrigin.
void ScreenOriginForOrientation(int orientation, float portraitWidth, float portraitHeight, float& x, float& y);
// The mask of orientations the engine allows for auto-rotation.
unsigned EnabledOrientationMask();
// The bounds size of a view of that size turned from one orientation to another: width and
// height swap on a quarter turn.
void RotatedBoundsSize(int from, int to, float& width, float& height);

// A size laid out for the orientation: wide for landscape (3, 4), tall for portrait (1, 2).
void OrientSizeTo(int orientation, float& width, float& height);

// The engine's allowed orientations changed: the delegate refreshes its auto-rotation.
void ZelkoRefreshAutorotation();
