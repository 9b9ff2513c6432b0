/*
 * Supplies two small inline functions that take a behaviour from the scene registry to a usable
 * SoundEffects pointer. SoundsOf does the lookup, usually once at start, and Required guards the
 * stored pointer at the moment of use. The using directive above the namespace reaches every
 * source that includes this header.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SpinLoop.h"
#include "Game/Gameplay/Spinner.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/SwingSpinner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

namespace SmallBehavioursHelpers
{
// Turns a missing pointer into a managed null-reference exception, which managed callers can
// handle, where a plain native call through null would be undefined behaviour.
inline SoundEffects* Required(SoundEffects* sounds)
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    // Returning the argument lets the check stand inside a call, as in
    // Required(sounds)->PlayCueA().
    return sounds;
}

// The registry itself is dereferenced unchecked, so callers pass one they know exists. The result
// is not checked here either; pass it through Required before calling on it.
inline SoundEffects* SoundsOf(SceneRegistry* registry)
{
    return Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
}
}
