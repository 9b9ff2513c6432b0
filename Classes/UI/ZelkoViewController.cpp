/*
 * Turns player settings and application properties into a view controller's answers. Nothing is
 * cached, so a changed setting shows in the next call, and only SupportedInterfaceOrientations
 * depends on the object itself.
 */
#include "Classes/UI/ZelkoViewController.h"
#include <cstring>
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"

unsigned ZelkoViewController::SupportedInterfaceOrientations() const
{
    // Orientation 3 gives 1 << 3 = 8. Any value outside 1 to 4, not just 0, goes on to the
    // engine's mask.
    if (m_FixedOrientation >= 1 && m_FixedOrientation <= 4)
        return 1u << m_FixedOrientation;
    if (!ZelkoIsAutorotationRequested())
        AssertString("ZelkoDefaultViewController should be used only if zelko is set to autorotate");
    return EnabledOrientationMask();
}

bool ZelkoViewController::PrefersStatusBarHidden()
{
    const char* value = GetApplicationProperty("UIStatusBarHidden");
    if (value == nullptr)
        return true;
    // The match is case-sensitive: "YES" hides the bar, "yes" shows it.
    return strcmp(value, "true") == 0 || strcmp(value, "YES") == 0 || strcmp(value, "1") == 0;
}

int ZelkoViewController::PreferredStatusBarStyle()
{
    const char* value = GetApplicationProperty("UIStatusBarStyle");
    return value != nullptr && strcmp(value, "UIStatusBarStyleLightContent") == 0 ? 1 : 0;
}

unsigned ZelkoViewController::PreferredScreenEdgesDeferringSystemGestures()
{
    // Top and bottom together give 1 | 4 = 5.
    return (ZelkoDeferSystemGesturesTopEdge() ? 1u : 0u) | (ZelkoDeferSystemGesturesLeftEdge() ? 2u : 0u) |
           (ZelkoDeferSystemGesturesBottomEdge() ? 4u : 0u) | (ZelkoDeferSystemGesturesRightEdge() ? 8u : 0u);
}

bool ZelkoViewController::PrefersHomeIndicatorAutoHidden()
{
    return ZelkoGetHideHomeButton() != 0;
}
