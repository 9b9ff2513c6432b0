#pragma once
// A level's movement and light: EffectSequence (particles and a sound at once, its behaviours off
// from the call until 2 s later, the second sound at 1 s), ParticleGroup and BehaviourGroup
// (switched together), LightPulse (the tie-break's alarm: red ping-pong for `delay` seconds, then
// back to white; a second alarm restarts the wait, the earlier one still restores at its time),
// PulseScaler (a twinkling scale), MaterialSwapper and MaterialList, AnimationSequence (clips
// queued one after another for their durations) and AnimationPose (a clip held at one frame).
// The spinners are Spinners.h's. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SoundRelay;
namespace ZelkoEngine
{
struct Material;
struct ParticleSystem;
}

struct ParticleGroup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::ParticleSystem*>* systems;
    void PlayAll();
    ZELKO_MANAGED_CLASS();
};

struct BehaviourGroup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Behaviour*>* members;
    void EnableAll();
    void DisableAll();
    ZELKO_MANAGED_CLASS();
};

struct EffectSequence : ZelkoEngine::MonoBehaviour
{
    ParticleGroup* particles;
    BehaviourGroup* behaviours;
    SoundRelay* sounds;

    void Start();
    void Play();
    System::Collections::IEnumerator* DisableLater();
    System::Collections::IEnumerator* EnableLater();
    System::Collections::IEnumerator* SecondSoundLater();
    ZELKO_MANAGED_CLASS();
};

struct LightPulse : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Color dimColour;
    ZelkoEngine::Color alarmColour;
    ZelkoEngine::Color alarmLightColour;
    float delay;

    void Ctor() { delay = 3.0f; }
    void Start();
    void Alarm();
    void PulseDim(float seconds);
    void Restore();
    System::Collections::IEnumerator* RestoreLater();
    ZELKO_MANAGED_CLASS();
};

struct PulseScaler : ZelkoEngine::MonoBehaviour
{
    float bigTime;
    float smallBase;
    float timer;
    bool isBig;

    void Ctor();
    void Start() { Reset(); }
    void Reset();
    void Update();
    void Flash();
    ZELKO_MANAGED_CLASS();
};

struct MaterialSwapper : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* materials;
    int32_t slot;
    void SetMaterial(int32_t index);
    ZELKO_MANAGED_CLASS();
};

struct MaterialList : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ZelkoEngine::Material*>* materials;
    ZelkoEngine::Material* GetMaterial(int32_t index);
    ZELKO_MANAGED_CLASS();
};

// The clips the props' animations play, by member name.
enum class PropClip : int32_t
{
    Idle,
    Open,
    Close,
    Wave,
    Spin,
    Pose
};
ZELKO_DECLARE_MANAGED_ENUM(PropClip);

struct AnimationStep : ManagedObject
{
    PropClip clip;
    float duration;
    ZELKO_MANAGED_CLASS();
};

struct AnimationSequence : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<AnimationStep*>* steps;
    int32_t index;
    float timer;
    bool playing;

    void Start();
    void Update();
    ZELKO_MANAGED_CLASS();
};

struct AnimationPose : ZelkoEngine::MonoBehaviour
{
    PropClip clip;
    float poseTime;
    void Start();
    ZELKO_MANAGED_CLASS();
};

// The member name of the clip.
ManagedString* PropClipName(PropClip clip);
