/*
 * Draws a two-by-three grid of text buttons and a back button, and turns a click on one of them
 * into a sound and a scene load. All of it happens in OnGUI, which works from the skin and layout
 * fields and keeps no state of its own between calls. Sound and loading come from the base class.
 */
#include "Game/Menus/MenuPanels/ChoiceGridScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"
#include "Game/Menus/MenuPanels/FixedTextPanelAlt.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/MenuPanels/HubButtonLayoutSet.h"
#include "Game/Menus/MenuPanels/HubButtonScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/MenuPanels/MenuPanelsHelpers.h"
#include "Game/Menus/MenuPanels/PlaceholderBehaviour.h"
#include "Game/Menus/MenuPanels/StringTables.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;

void ChoiceGridScreen::OnGUI()
{
    GUI::set_skin(skin);
    // An absent or incomplete layout draws nothing, and returning before the first push leaves no
    // group open.
    if (layout == nullptr || !Filled(layout))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(layout, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Needed(skin)->get_box());
    // Rows are groups and columns are buttons, matching the two loop counters below.
    static const char* const kLabels[2][3] = {{GameNames::ChoiceLabelA1, GameNames::ChoiceLabelA2, GameNames::ChoiceLabelA3},
                                              {GameNames::ChoiceLabelB1, GameNames::ChoiceLabelB2, GameNames::ChoiceLabelB3}};
    for (int32_t group = 0; group < 2; ++group)
    {
        // Depends on kGroupB directly following kGroupA in Slots.
        const Rect area = Place(layout, kGroupA + group, screen);
        GUI::PushGroup(area);
        // The slot is computed, not looked up: group 0, button 1 gives 3 + 0 + 1 = 4, kA2, and
        // group 1, button 0 gives 6, kB1.
        for (int32_t button = 0; button < 3; ++button)
            if (GUI::Button(Place(layout, kA1 + 3 * group + button, area), NameText(kLabels[group][button])))
            {
                PlayClick();
                StartLoad(NameText(GameNames::SceneNames::Entry12));
            }
        // Closes this area before the next one opens; otherwise the second area would be placed
        // inside the first.
        GUI::PopGroup();
    }
    // Has an empty label and sits outside both areas, placed against the whole screen.
    if (GUI::Button(Place(layout, kBack, screen), Empty()))
    {
        PlayClick();
        StartLoad(NameText(GameNames::SceneNames::Entry0));
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ChoiceGridScreen, GAME_ASSEMBLY, "", "ChoiceGridScreen", ClipMenuScreen)
    ZELKO_FIELD(skin, kManagedFieldPublic)
    ZELKO_FIELD(layout, kManagedFieldPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
