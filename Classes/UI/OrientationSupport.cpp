#include "Classes/UI/OrientationSupport.h"
#include <cmath>
#include <cstdio>
#include <utility>
#include "Classes/ZelkoAppController.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RunBeforeMain.h"

AffineTransform AffineTransform::Rotation(double radians)
{
    AffineTransform t;
    t.a = std::cos(radians);
    t.b = std::sin(radians);
    t.c = -t.b;
    t.d = t.a;
    return t;
}

AffineTransform AffineTransform::Then(const AffineTransform& o) const
{
    AffineTransform t;
    t.a = a * o.a + b * o.c;
    t.b = a * o.b + b * o.d;
    t.c = c * o.a + d * o.c;
    t.d = c * o.b + d * o.d;
    t.tx = tx * o.a + ty * o.c + o.tx;
    t.ty = tx * o.b + ty * o.d + o.ty;
    return t;
}

AffineTransform AffineTransform::Inverted() const
{
    const double det = a * d - b * c;
    if (det == 0.0)
        return *this;
    AffineTransform t;
    t.a = d / det;
    t.b = -b / det;
    t.c = -c / det;
    t.d = a / det;
    t.tx = (c * ty - d * tx) / det;
    t.ty = (b * tx - a * ty) / det;
    return t;
}

int ClampOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

AffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
        case 2:
            return AffineTransform::Rotation(3.141592653589793);
        case 3:
            return AffineTransform::Rotation(1.5707963267948966);
        case 4:
            return AffineTransform::Rotation(-1.5707963267948966);
        default:
            return AffineTransform();
    }
}

AffineTransform TransformBetweenOrientations(int from, int to)
{
    return TransformForOrientation(from).Inverted().Then(TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const AffineTransform& transform)
{
    // Single precision as the platform computes it, halves away from zero.
    const float degrees = float(std::atan2(float(transform.b), float(transform.a)) * 57.29577951308232);
    const int angle = int(std::lround(degrees));
    static const int kQuarterLeft[] = {3, 4, 2, 1};
    static const int kQuarterRight[] = {4, 3, 1, 2};
    static const int kHalf[] = {2, 1, 4, 3};
    const int* table = nullptr;
    if (angle == 0)
        return orientation;
    if (angle == 90)
        table = kQuarterLeft;
    else if (angle == -90)
        table = kQuarterRight;
    else if (angle == 180 || angle == -180)
        table = kHalf;
    else
    {
        AssertString("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        printf("rotation unhandled: %d\n", angle);
        return orientation;
    }
    return table[orientation - 1];
}

int OrientationFromScreenOrigin(float x, float y)
{
    const float epsilon = 1.1920928955078125e-07f;
    const bool xZero = std::fabs(x) < epsilon;
    const bool yZero = std::fabs(y) < epsilon;
    if (xZero && yZero)
        return 1;
    if (xZero)
        return 4;
    if (yZero)
        return 3;
    return 2;
}

void ScreenOriginForOrientation(int orientation, float portraitWidth, float portraitHeight, float& x, float& y)
{
    x = orientation == 2 || orientation == 3 ? portraitWidth : 0.0f;
    y = orientation == 2 || orientation == 4 ? portraitHeight : 0.0f;
}

unsigned EnabledOrientationMask()
{
    unsigned mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (ZelkoIsOrientationEnabled(orientation))
            mask |= 1u << orientation;
    return mask;
}

void RotatedBoundsSize(int from, int to, float& width, float& height)
{
    const AffineTransform r = TransformBetweenOrientations(ClampOrientation(from), to);
    const double w = width;
    const double h = height;
    width = float(std::fabs(w * r.a + h * r.c));
    height = float(std::fabs(w * r.b + h * r.d));
}

void OrientSizeTo(int orientation, float& width, float& height)
{
    const bool portrait = orientation == 1 || orientation == 2;
    const bool landscape = orientation == 3 || orientation == 4;
    if ((portrait && width > height) || (landscape && height > width))
        std::swap(width, height);
}

void ZelkoRefreshAutorotation()
{
    if (ZelkoAppController* controller = GetAppController())
        controller->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
}

namespace
{
// The screen manager below the shell refreshes the auto-rotation through this hook.
const RunBeforeMain s_AutorotationHookInstaller([] { GetShellHooks().refreshAutorotation = &ZelkoRefreshAutorotation; });
}
