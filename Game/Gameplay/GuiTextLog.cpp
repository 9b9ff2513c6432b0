/*
 * Keeps a running text log inside a GUIText component, which holds the only copy of the log.
 * Append reads the text, joins the separator and the new line to it, and writes the result back.
 */
#include "Game/Gameplay/GuiTextLog.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/KeepAwake.h"
#include "Game/Gameplay/LinkOpener.h"
#include "Game/Gameplay/Recenter.h"
#include "Game/Gameplay/SaveResetter.h"
#include "Game/Gameplay/SceneSound.h"
#include "Game/Gameplay/SoundRelay.h"
#include "Game/Gameplay/SpinGate.h"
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

// Each call adds to the end and nothing here trims the text, so the log grows and the whole of it
// is copied on every append.
void GuiTextLog::Append(ManagedString* line)
{
    // Looked up on each call, so Append does not depend on an earlier Start. Without a GUIText on
    // the same object it raises NullReferenceException before any text changes.
    GUIText* text = Gameplay::RequiredComponentOf<GUIText>(this);
    ManagedString* current = text->get_text();
    // The separator goes before the new line, not after it. Text "A" and line "B" give "A",
    // separator, "B"; an empty log therefore begins with the separator.
    ManagedString* joined = System::StringOperations::Concat(current, Gameplay::Text(GameNames::TextLogSeparator));
    // The text is assigned once, when complete, so the half-joined string never reaches the
    // component.
    text->set_text(System::StringOperations::Concat(joined, line));
}

ZELKO_BEGIN_MANAGED_CLASS(GuiTextLog, GAME_ASSEMBLY, "", "GuiTextLog", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Append, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
