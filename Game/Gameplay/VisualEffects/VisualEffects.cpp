/*
 * Supplies the text form of PropClip, used by the animation components to name clips, and
 * registers the enum's members with the managed runtime.
 */
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
#include <string>
#include "Game/Names/GameAssembly.h"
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

// Builds a new managed string on each call, from a local buffer whose length is passed explicitly.
// The name comes from the enum's registered class, so there is no switch here to keep in step with
// the members.
ManagedString* PropClipName(PropClip clip)
{
    std::u16string name;
    AppendManagedValueText(name, BoxManagedValue(ManagedClassOf<PropClip>::Get(), &clip), u"");
    return NewManagedStringUtf16(name.data(), int32_t(name.size()));
}

// A member added to PropClip needs its own entry here to have a name.
ZELKO_BEGIN_MANAGED_ENUM(PropClip, GAME_ASSEMBLY, "", "PropClip")
    ZELKO_ENUM_VALUE("Idle", PropClip::Idle)
    ZELKO_ENUM_VALUE("Open", PropClip::Open)
    ZELKO_ENUM_VALUE("Close", PropClip::Close)
    ZELKO_ENUM_VALUE("Wave", PropClip::Wave)
    ZELKO_ENUM_VALUE("Spin", PropClip::Spin)
    ZELKO_ENUM_VALUE("Pose", PropClip::Pose)
ZELKO_END_MANAGED_CLASS()
