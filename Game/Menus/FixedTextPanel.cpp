/*
 * Draws one text from the text table in a box of its own. Start fetches the table, and each GUI
 * event goes through Draw, which takes the text number as an argument so that FixedTextPanelAlt
 * shares all of it: 38 here, 42 there.
 */
#include "Game/Menus/FixedTextPanel.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Menus/ChoiceGridScreen.h"
#include "Game/Menus/FixedTextPanelAlt.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Menus/HubButtonLayoutSet.h"
#include "Game/Menus/HubButtonScreen.h"
#include "Game/Menus/LoadingOverlay.h"
#include "Game/Menus/MenuPanelsHelpers.h"
#include "Game/Menus/PlaceholderBehaviour.h"
#include "Game/Menus/StringTables.h"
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

void FixedTextPanel::Start()
{
    registry = FindRegistry();
    // The table is kept as a reference, while the text itself is looked up again at each Draw.
    texts = Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

void FixedTextPanel::Draw(int32_t textNumber)
{
    ScreenSlots::ApplyInline(this, kSlotCount);
    // Returns before the group is pushed, so nothing is left open when the layout is incomplete.
    if (!Filled(inUse))
        return;
    // In IMGUI a lower depth lies on top, so the hint popup, drawn at depth 0, covers this panel.
    GUI::set_depth(10);
    const Rect screen = GuiLayoutHelper::ScreenRect(Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(Whole(screen), Empty(), Style(1));
    // The label is placed relative to the group pushed above, not to the display.
    GUI::Label(Place(inUse, kLabel, screen), Text(texts, textNumber), Style(11));
    GUI::PopGroup();
}

// Draw is not listed, so the managed side reaches it only through OnGUI.
ZELKO_BEGIN_MANAGED_CLASS(FixedTextPanel, GAME_ASSEMBLY, "", "FixedTextPanel", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
