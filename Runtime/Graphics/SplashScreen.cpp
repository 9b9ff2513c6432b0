#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
enum SplashState
{
    kSplashNotStarted,
    kSplashShowingLogos,
    kSplashFading,
    kSplashFinished
};

SplashState s_State = kSplashNotStarted;
double s_StartTime = 0.0;
double s_LogoDuration = 0.0;
double s_FadeStart = -1.0;
float s_FadeDuration = 0.5f;
bool s_HoldTiming = false;

double Now()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStart();
    return GetTimeSinceStartup();
}

void Advance()
{
    const double now = Now();
    if (s_State == kSplashShowingLogos && now - s_StartTime >= s_LogoDuration)
        s_State = kSplashFading;
    if (s_State == kSplashFading && s_FadeStart >= 0.0 && !s_HoldTiming && now - s_FadeStart >= s_FadeDuration)
        s_State = kSplashFinished;
}
}

bool SplashScreenIsEnabled()
{
    PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && IsSplashScreenShown(settings->GetSplashScreenSettings());
}

void SplashScreenBegin()
{
    double total = 0.0;
    if (PlayerSettings* settings = FindPlayerSettings())
        for (const SplashScreenLogo& logo : settings->GetSplashScreenSettings().m_SplashScreenLogos)
            total += logo.duration > 0.0f ? logo.duration : 0.0f;
    s_LogoDuration = total > 0.0 ? total : 2.0;
    s_StartTime = Now();
    s_FadeStart = -1.0;
    s_HoldTiming = false;
    s_State = kSplashShowingLogos;
}

bool SplashScreenIsPastLogos()
{
    Advance();
    return s_State >= kSplashFading;
}

bool SplashScreenIsFinished()
{
    Advance();
    return s_State == kSplashNotStarted || s_State == kSplashFinished;
}

void SplashScreenBeginFade(float seconds)
{
    if (s_State == kSplashShowingLogos)
        s_State = kSplashFading;
    s_FadeDuration = seconds;
    s_FadeStart = Now();
}

void SplashScreenHoldTiming(bool hold)
{
    s_HoldTiming = hold;
}

void SplashScreenDraw(bool)
{
    Advance();
}

bool SplashScreenIsShowing()
{
    return s_State == kSplashShowingLogos || s_State == kSplashFading;
}
