/*
 * Answers the shell's questions from the player settings, looked up afresh on every call, so
 * nothing is cached here. The four edge queries each pick one bit out of the same gesture mask,
 * and the frame rate comes from the engine rather than from the settings.
 */
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"

// The shell's questions about the player's settings: they read the loaded settings, so they sit
// above the player while the rest of the device facts and services sit below it.

bool GetHideHomeButtonSetting()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->hideHomeButton;
}

uint32_t GetDeferSystemGesturesSetting()
{
    const PlayerSettings* settings = FindPlayerSettings();
    // One bit per screen edge. A mask of 5 makes the top query return 1, the bottom one 4, and the
    // left and right ones 0.
    return settings != nullptr ? uint32_t(settings->deferSystemGesturesMode) : 0;
}

int ZelkoGetUseOSAutorotation()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->useOSAutorotation ? 1 : 0;
}

int ZelkoGetAccelerometerFrequency()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}

int ZelkoGetAppInBackgroundBehavior()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

unsigned ZelkoDeferSystemGesturesTopEdge()
{
    return GetDeferSystemGesturesSetting() & 1u;
}

unsigned ZelkoDeferSystemGesturesLeftEdge()
{
    return GetDeferSystemGesturesSetting() & 2u;
}

unsigned ZelkoDeferSystemGesturesBottomEdge()
{
    return GetDeferSystemGesturesSetting() & 4u;
}

unsigned ZelkoDeferSystemGesturesRightEdge()
{
    // Returns the bit in place, so a set right edge gives 8; callers should test for non-zero, not
    // for 1.
    return GetDeferSystemGesturesSetting() & 8u;
}

int ZelkoGetHideHomeButton()
{
    return GetHideHomeButtonSetting() ? 1 : 0;
}

int ZelkoGetTargetFrameRate()
{
    const int rate = GetTargetFrameRate();
    // A rate of 0 or -1 gives 30, while 1 and 60 pass unchanged.
    return rate >= 1 ? rate : 30;
}
