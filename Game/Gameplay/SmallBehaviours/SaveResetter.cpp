/*
 * Gives the scene parameterless entry points to SaveManager, which does the loading, saving and
 * deleting. Only the marking of named flags works on a record here; the other methods are single
 * calls. The component holds no state, so the methods can be called in any order.
 */
#include "Game/Gameplay/SmallBehaviours/SaveResetter.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/SaveManager.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

// Loads the record, sets every flag and stores it again; flags {false, true, false} become {true,
// true, true}.
void SaveResetter::MarkAllNamedFlags()
{
    NamedFlagsRecord* flags = SaveManager::LoadNamedFlags();
    // The array is tested on each pass, so a record without one skips the loop and is still saved
    // unchanged.
    for (int32_t i = 0; flags->Flags != nullptr && i < flags->Flags->length; ++i)
        flags->Flags->At<bool>(i) = true;
    // The loop changes only the loaded record, so without this call the marks would not be handed
    // to the save.
    SaveManager::SaveNamedFlags(flags);
}

void SaveResetter::ResetOnceFlags()
{
    SaveManager::CreateOptionFlags();
}

// The key is fixed in GameNames, so a caller cannot choose another one.
void SaveResetter::DeleteSavedKey()
{
    SaveManager::DeleteKey(Gameplay::Text(GameNames::ResetterKey));
}

void SaveResetter::DeleteAllSaved()
{
    SaveManager::DeleteAll();
}

ZELKO_BEGIN_MANAGED_CLASS(SaveResetter, GAME_ASSEMBLY, "", "SaveResetter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(MarkAllNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(ResetOnceFlags, kManagedMethodPublic)
    ZELKO_METHOD(DeleteSavedKey, kManagedMethodPublic)
    ZELKO_METHOD(DeleteAllSaved, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
