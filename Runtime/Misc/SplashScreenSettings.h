#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Utilities/DynamicArray.h"

class PlayerSettings;
class Sprite;
class Texture2D;

// One logo of the splash sequence and how long it is shown. Plain data.
struct SplashScreenLogo
{
    PPtr<Sprite> logo;
    float duration = 2.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

// The splash-screen part of the player settings, embedded in them: its owner is the settings object
// that holds it, set at construction and never changed. Read-only after loading; main thread.
struct PlayerSettingsSplashScreen
{
    PlayerSettings* m_Owner = nullptr;
    bool m_ShowZelkoSplashScreen = false;
    bool m_ShowZelkoSplashLogo = false;
    int32_t m_SplashScreenLogoStyle = 0;
    int32_t m_SplashScreenAnimation = 0;
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 0.0f;
    float m_SplashScreenLogoAnimationZoom = 0.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 0.0f;
    float m_SplashScreenBackgroundPortraitAspect = 0.0f;
    float m_SplashScreenOverlayOpacity = 0.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs = {0.0f, 0.0f, 0.0f, 0.0f};
    Rectf m_SplashScreenBackgroundPortraitUvs = {0.0f, 0.0f, 0.0f, 0.0f};
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    ColorRGBAf m_SplashScreenBackgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

    void Reset();
    // The stored fields, inline in the settings' layout.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

bool IsSplashScreenShown(const PlayerSettingsSplashScreen& splash);
float GetSplashBackgroundLandscapeAspect(const PlayerSettingsSplashScreen& splash);
float GetSplashBackgroundPortraitAspect(const PlayerSettingsSplashScreen& splash);
// Never below 0, whatever was stored.
float GetSplashOverlayOpacity(const PlayerSettingsSplashScreen& splash);
const Rectf& GetSplashBackgroundLandscapeUvs(const PlayerSettingsSplashScreen& splash);
const Rectf& GetSplashBackgroundPortraitUvs(const PlayerSettingsSplashScreen& splash);
PPtr<Texture2D> GetSplashBackgroundLandscape(const PlayerSettingsSplashScreen& splash);
PPtr<Texture2D> GetSplashBackgroundPortrait(const PlayerSettingsSplashScreen& splash);
