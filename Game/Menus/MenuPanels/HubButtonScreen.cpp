/*
 * Draws one icon button that leads to the hub and starts the scene load when it is pressed. Start
 * collects the layout sets and looks up the services once, including the overlay and sound
 * references that the base class needs for form A. Each OnGUI pass then applies the current layout
 * set, reads its slots and draws only while the menu mode is 0. A press passes the progress flags
 * to the session state before the load begins.
 */
#include "Game/Menus/MenuPanels/HubButtonScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MenuPanels/ChoiceGridScreen.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"
#include "Game/Menus/MenuPanels/FixedTextPanelAlt.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/MenuPanels/HubButtonLayoutSet.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuPanels/MenuPanelsHelpers.h"
#include "Game/Menus/MenuPanels/PlaceholderBehaviour.h"
#include "Game/Menus/MenuPanels/StringTables.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

void HubButtonScreen::Start()
{
    sets = ScreenLayoutSets::Collect(this, &HubButtonLayoutSet::s_ManagedClass);
    registry = FindRegistry();
    localizedTexts = ServiceOf<LocalizedTexts>(registry, &SceneRegistry::GetTextsObject);
    texts = Needed(localizedTexts)->GetTable();
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    // OnGUI tests this reference before using it, so the button still starts the load when there
    // is no session state.
    sessionState = ComponentOn<SessionState>(registry->GetSessionStateObject());
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
}

void HubButtonScreen::OnGUI()
{
    // Apply has to run before any Slot call, because Slot reads the set that Apply made current.
    if (sets == nullptr || sets->Apply() == nullptr)
        return;
    // The group is closed again before the button is drawn, so the button's rectangle is not
    // relative to kScreen.
    GUI::PushGroup(GuiLayoutHelper::ScreenRect(sets->Slot(kScreen)));
    GUI::PopGroup();
    // In any other mode the button is neither drawn nor clickable, though the skin has already
    // been set by Apply.
    if (Needed(menuState)->GetMode() != 0)
        return;
    const Rect button = GuiLayoutHelper::ScreenRect(sets->Slot(kButton));
    if (GUI::Button(button, Empty()))
    {
        ProgressFlagsRecord* flags = Needed(progress)->GetProgressFlags();
        if (ZelkoEngine::Object::op_Implicit(sessionState))
            sessionState->OnProgressFlags(flags);
        // This only starts the coroutine; the rest of this pass still runs and draws the icon.
        StartLoad(SceneNameTable::Get(SceneNameTable::kHub));
    }
    // Drawn after the button so that the icon lies on top of it, in a group whose origin is the
    // button's corner.
    GUI::PushGroup(button);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(sets->Slot(kIcon), button), iconTexture, kFitted);
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(HubButtonScreen, GAME_ASSEMBLY, "", "HubButtonScreen", MenuScreen)
    ZELKO_FIELD(iconTexture, kManagedFieldPublic)
    ZELKO_FIELD(sets, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(localizedTexts, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
