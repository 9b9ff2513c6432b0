/*
 * Builds the log as one growing string held by the object's GUIText, which is the only state it
 * has. Each call reads the text back, joins the separator and the new line to its end and writes
 * the whole string again, so a change made to the text elsewhere is carried along.
 */
#include "Game/Gameplay/SmallBehaviours/GuiTextLog.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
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

void GuiTextLog::Append(ManagedString* line)
{
    // The component is looked up on each call, so the object must carry a GUIText whenever a line
    // is appended.
    GUIText* text = Gameplay::RequiredComponentOf<GUIText>(this);
    ManagedString* current = text->get_text();
    // The separator goes in before the line, not after it: text "a" and line "b" give "a",
    // separator, "b", and the first line added to an empty text also has a separator in front.
    ManagedString* joined = System::StringOperations::Concat(current, Gameplay::Text(GameNames::TextLogSeparator));
    text->set_text(System::StringOperations::Concat(joined, line));
}

ZELKO_BEGIN_MANAGED_CLASS(GuiTextLog, GAME_ASSEMBLY, "", "GuiTextLog", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Append, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
