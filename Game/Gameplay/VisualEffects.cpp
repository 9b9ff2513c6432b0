/*
 * Turns a PropClip value into a managed string holding its member name, and registers the enum
 * with the managed runtime. The two halves depend on each other: PropClipName boxes the value with
 * the class object of PropClip, and the registration at the end gives that class its member names.
 * AnimationPose and AnimationSequence pass the resulting string to the Animation component as the
 * clip to find or queue.
 */
#include "Game/Gameplay/VisualEffects.h"
#include <string>
#include "Game/Gameplay/AnimationPose.h"
#include "Game/Gameplay/AnimationSequence.h"
#include "Game/Gameplay/AnimationStep.h"
#include "Game/Gameplay/BehaviourGroup.h"
#include "Game/Gameplay/EffectSequence.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LightPulse.h"
#include "Game/Gameplay/MaterialList.h"
#include "Game/Gameplay/MaterialSwapper.h"
#include "Game/Gameplay/ParticleGroup.h"
#include "Game/Gameplay/PulseScaler.h"
#include "Game/Gameplay/SoundRelay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

ManagedString* PropClipName(PropClip clip)
{
    std::u16string name;
    // Boxing attaches the enum's class to the bare integer, so the text can be the member name:
    // PropClip::Open gives "Open".
    AppendManagedValueText(name, BoxManagedValue(ManagedClassOf<PropClip>::Get(), &clip), u"");
    return NewManagedStringUtf16(name.data(), int32_t(name.size()));
}

// These strings double as animation clip names, so changing one changes which clip gets looked up.
ZELKO_BEGIN_MANAGED_ENUM(PropClip, GAME_ASSEMBLY, "", "PropClip")
    ZELKO_ENUM_VALUE("Idle", PropClip::Idle)
    ZELKO_ENUM_VALUE("Open", PropClip::Open)
    ZELKO_ENUM_VALUE("Close", PropClip::Close)
    ZELKO_ENUM_VALUE("Wave", PropClip::Wave)
    ZELKO_ENUM_VALUE("Spin", PropClip::Spin)
    ZELKO_ENUM_VALUE("Pose", PropClip::Pose)
ZELKO_END_MANAGED_CLASS()
