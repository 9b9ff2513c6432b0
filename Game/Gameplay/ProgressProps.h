#pragma once
// The props that act once on saved progress: FlagSwitch (switches its targets on for onSeconds,
// at start or after a delay, by a once-flag set or not set), FlagReveal (shows two objects and
// activates the first 9 s later while a once-flag is not set), RewardSpawner (a reward per pair
// unless its named flag says it was claimed, when its unlock holds) and LowCounterHint (its hint
// 1.5 s after start while the unlock counter is at most its threshold). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CameraRig;
struct ExitZonePopup;
struct HintPopup;
struct LevelSelectScreen;
struct MenuState;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct Collider;
}

struct FlagSwitch : ZelkoEngine::MonoBehaviour
{
    ManagedString* flagName;
    bool whenNotSet;
    int32_t onSeconds;
    bool destroyWhenDone;
    ManagedArrayOf<ZelkoEngine::GameObject*>* targets;
    float startDelay;
    SceneRegistry* registry;
    SoundEffects* sounds;
    OnceFlags* onceFlags;
    float timer;
    bool active;
    bool activated;
    bool flagWasSet;

    void Ctor();
    void Start();
    void Update();
    void TurnOn();
    void TurnOff();
    System::Collections::IEnumerator* TurnOnLater();
    ZELKO_MANAGED_CLASS();
};

struct FlagReveal : ZelkoEngine::MonoBehaviour
{
    static constexpr float kRevealWait = 9.0f;

    ManagedString* flagName;
    ZelkoEngine::GameObject* shownFirst;
    ZelkoEngine::GameObject* shownAlso;
    SceneRegistry* registry;
    OnceFlags* onceFlags;

    void Start();
    void Idle1() {}
    void Idle2() {}
    System::Collections::IEnumerator* RevealRoutine();
    ZELKO_MANAGED_CLASS();
};

struct RewardSpawner : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kFlagA = 6;
    static constexpr int32_t kFlagB = 8;
    static constexpr int32_t kUnlockA = 14;
    static constexpr int32_t kUnlockB = 15;

    ZelkoEngine::GameObject* prefabA;
    ZelkoEngine::Transform* pointA;
    ZelkoEngine::GameObject* placeholderA;
    ZelkoEngine::GameObject* placeholderB;
    ZelkoEngine::GameObject* prefabB;
    ZelkoEngine::Transform* pointB;
    SceneRegistry* registry;
    ProgressFacade* progress;

    void Start();
    ZELKO_MANAGED_CLASS();
};

struct LowCounterHint : ZelkoEngine::MonoBehaviour
{
    static constexpr float kHintWait = 1.5f;

    HintPopup* hintPopup;
    SceneRegistry* registry;
    ProgressFacade* progress;
    int32_t threshold;

    void Ctor() { threshold = 2; }
    void Start();
    System::Collections::IEnumerator* ShowHintLater();
    ZELKO_MANAGED_CLASS();
};

// Shows its hint 1 s after start when levels 1 to 9 of the world are won and level 10 is not.
struct AllLevelsHint : ZelkoEngine::MonoBehaviour
{
    static constexpr float kHintWait = 1.0f;

    HintPopup* hintPopup;
    SceneRegistry* registry;
    LevelSelectScreen* levelScreen;

    void Start();
    System::Collections::IEnumerator* ShowHintLater();
    ZELKO_MANAGED_CLASS();
};

// Brings up the focus screen while the followed ball is in the zone, the camera idle, no menu open
// and the tagged hint already shown; leaving takes it down.
struct FocusZone : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ExitZonePopup* focusScreen;
    HintPopup* hintPopup;
    MenuState* menuState;
    CameraRig* cameraRig;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// Whether the once-flag of the member name (case-sensitive; an unknown name raises
// ArgumentException) is set.
bool IsOnceFlagSet(OnceFlags* flags, ManagedString* memberName);
