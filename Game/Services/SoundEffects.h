#pragma once
// The game's short sound clips, one slot per sound event, played as one-shots on the audio
// source of the component's own object (looked up again on every call), and the game-wide mute
// switch of effects: muting sets that source's volume to 0 (one-shots are scaled by it, so the
// play operations need not check) and hides the rolling clip. The sound flag is not saved.
// Without an audio source the play, mute and unmute operations raise NullReferenceException.
// One per scene, on the object SceneRegistry::GetSoundObject finds. Main thread.
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"

// ZELKO_SOUND_SLOT(index, field) for the 41 clip slots in their order.
#define ZELKO_SOUND_SLOTS(SLOT)                                                                                     \
    SLOT(0, clickClip) SLOT(1, unusedClip1) SLOT(2, collectClip) SLOT(3, targetHitClip) SLOT(4, targetBreakClip)     \
    SLOT(5, unusedClip5) SLOT(6, animatedPropHitClip) SLOT(7, spawnerPropHitClip) SLOT(8, clip8)                     \
    SLOT(9, unusedClip9) SLOT(10, actorLoopClip) SLOT(11, sourceClipA) SLOT(12, clip12) SLOT(13, rollClip)          \
    SLOT(14, blastSpawnClip) SLOT(15, spawnClip) SLOT(16, spawnStepAClip) SLOT(17, cueAClip) SLOT(18, cueBClip)      \
    SLOT(19, explosionClip) SLOT(20, extraBClip) SLOT(21, blastClip) SLOT(22, actorClipB) SLOT(23, actorClipC)      \
    SLOT(24, padHitClip) SLOT(25, timedPropStartClip) SLOT(26, timedPropResetClip) SLOT(27, coinClip)              \
    SLOT(28, bonusPropClip) SLOT(29, launcherClip) SLOT(30, popupClip) SLOT(31, sourceClipB) SLOT(32, lightPropClip) \
    SLOT(33, sideAGoalClip) SLOT(34, sideBGoalClip) SLOT(35, actorStateAClip) SLOT(36, actorStateBClip)            \
    SLOT(37, ballStateClip) SLOT(38, launchClip) SLOT(39, spawnStepBClip) SLOT(40, counterChangeClip)

// ZELKO_SOUND_PLAY(operation, field) and ZELKO_SOUND_GET(getter, field).
#define ZELKO_SOUND_OPERATIONS(PLAY, GET)                                                                           \
    PLAY(PlayClick, clickClip) PLAY(PlayCollect, collectClip) PLAY(PlayTargetHit, targetHitClip)                     \
    PLAY(PlayTargetBreak, targetBreakClip) PLAY(PlayAnimatedPropHit, animatedPropHitClip)                            \
    PLAY(PlaySpawnerPropHit, spawnerPropHitClip) GET(GetClip8, clip8) GET(GetActorLoopClip, actorLoopClip)            \
    GET(GetSourceClipA, sourceClipA) GET(GetClip12, clip12) PLAY(PlayBlastSpawn, blastSpawnClip)                      \
    GET(GetBlastSpawnClip, blastSpawnClip) PLAY(PlaySpawn, spawnClip) PLAY(PlaySpawnStepA, spawnStepAClip)            \
    PLAY(PlayCueA, cueAClip) PLAY(PlayCueB, cueBClip) PLAY(PlayExplosion, explosionClip)                              \
    GET(GetExplosionClip, explosionClip) PLAY(PlayExtraB, extraBClip) GET(GetExtraBClip, extraBClip)                   \
    PLAY(PlayBlast, blastClip) GET(GetActorClipB, actorClipB) PLAY(PlayExtraA, actorClipC)                            \
    GET(GetActorClipC, actorClipC) PLAY(PlayPadHit, padHitClip) PLAY(PlayTimedPropStart, timedPropStartClip)          \
    PLAY(PlayTimedPropReset, timedPropResetClip) PLAY(PlayCoin, coinClip) PLAY(PlayBonusProp, bonusPropClip)          \
    PLAY(PlayLauncher, launcherClip) PLAY(PlayPopup, popupClip) GET(GetSourceClipB, sourceClipB)                      \
    PLAY(PlayLightProp, lightPropClip) PLAY(PlaySideAGoal, sideAGoalClip) PLAY(PlaySideBGoal, sideBGoalClip)          \
    PLAY(PlayActorStateA, actorStateAClip) PLAY(PlayActorStateB, actorStateBClip) PLAY(PlayBallState, ballStateClip)  \
    PLAY(PlayLaunch, launchClip) PLAY(PlaySpawnStepB, spawnStepBClip) PLAY(PlayCounterChange, counterChangeClip)

struct SoundEffects : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kSlotCount = 41;

#define ZELKO_SOUND_FIELD(INDEX, FIELD) ZelkoEngine::AudioClip* FIELD;
    ZELKO_SOUND_SLOTS(ZELKO_SOUND_FIELD)
#undef ZELKO_SOUND_FIELD
    bool soundOn;

    void Ctor() { soundOn = true; }
    void Start() {}
    void Update() {}
    void Idle() {}

#define ZELKO_SOUND_PLAY_DECLARATION(OPERATION, FIELD) void OPERATION();
#define ZELKO_SOUND_GET_DECLARATION(GETTER, FIELD) ZelkoEngine::AudioClip* GETTER() { return FIELD; }
    ZELKO_SOUND_OPERATIONS(ZELKO_SOUND_PLAY_DECLARATION, ZELKO_SOUND_GET_DECLARATION)
#undef ZELKO_SOUND_PLAY_DECLARATION
#undef ZELKO_SOUND_GET_DECLARATION

    // The rolling clip while the sound is on, else none.
    ZelkoEngine::AudioClip* GetRollClip() { return soundOn ? rollClip : nullptr; }
    void Mute();
    void Unmute();
    bool IsSoundOn() { return soundOn; }
    ZELKO_MANAGED_CLASS();
};
