#pragma once
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "Game/Services/StickBounds.h"

// The phases of a touch as the input reports them, for the touch controls.
namespace TouchPhases
{
constexpr int32_t kBegan = 0;
constexpr int32_t kEnded = 3;
constexpr int32_t kCanceled = 4;
}

struct TouchStick : ZelkoEngine::MonoBehaviour
{
    bool padMode;
    ZelkoEngine::Rect padZone;
    ZelkoEngine::Vector2 deadBand;
    bool rescaleOutsideDeadBand;
    ZelkoEngine::Vector2 value;
    int32_t taps;
    int32_t activeFinger;
    float tapWindowLeft;
    ZelkoEngine::Vector2 padDownPoint;
    float padDownTime;
    // A scene setting that no operation reads.
    float reservedSetting;
    ZelkoEngine::GUITexture* graphic;
    ZelkoEngine::Rect restRect;
    StickBounds* bounds;
    ZelkoEngine::Vector2 halfSize;
    ZelkoEngine::Vector2 center;

    static ManagedArray* allSticks;
    static bool sticksCollected;
    static float tapWindow;
    static void StaticInitialize();

    void Ctor();
    void Start();
    void Update();
    void Disable();
    void Release();
    bool IsHeld() { return activeFinger != -1; }
    void OnFingerTaken(int32_t fingerId);
    void Placeholder() {}

    // The dead band of one axis: inside it 0, outside it the value, or with rescaling the part
    // beyond the band stretched back to 0..1 (a band of 1 or more leaves nothing to stretch: 0).
    static float ApplyDeadBand(float raw, float band, bool rescale);
    ZELKO_MANAGED_CLASS();
};
