/*
 * Lays out a small immediate-mode panel: one label on its own line, then a row with a second label
 * and a button. Nothing is kept between calls, as the engine calls OnGUI again for each GUI event
 * and the controls are declared anew each time.
 */
#include "Game/Gameplay/SmallBehaviours/LinkOpener.h"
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

void LinkOpener::OnGUI()
{
    GUILayout::Label(Gameplay::Text(GameNames::LinkOpenerFirstText), nullptr);
    // Begin and End must pair up on every pass, so no return may be added between them.
    GUILayout::BeginHorizontal(nullptr);
    GUILayout::Label(Gameplay::Text(GameNames::LinkOpenerSecondText), nullptr);
    // The link serves as both the button's caption and the address opened. Button returns true
    // only in the pass that handles the click, so one click opens the link once.
    if (GUILayout::Button(Gameplay::Text(GameNames::LinkOpenerLink), nullptr))
        Application::OpenURL(Gameplay::Text(GameNames::LinkOpenerLink));
    GUILayout::EndHorizontal();
}

ZELKO_BEGIN_MANAGED_CLASS(LinkOpener, GAME_ASSEMBLY, "", "LinkOpener", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
