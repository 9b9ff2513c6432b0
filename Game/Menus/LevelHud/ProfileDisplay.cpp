/*
 * Draws the profile's text lines as a column of labels on a panel, reading the list anew in each
 * OnGUI, so a changed list shows at the next call.
 */
#include "Game/Menus/LevelHud/ProfileDisplay.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StringList.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

void ProfileDisplay::OnGUI()
{
    // The null test must come first, as the size is read through the pointer. Leaving here is
    // possible without a PopGroup because no group has been pushed yet.
    if (lines == nullptr || lines->m_Size <= 0 || !ScreenSlots::ApplyInline(this, kSlotCount))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    GUI::Box(GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kPanel), screen), Empty(), ScreenSlots::Style(SkinStyle::Panel));
    Rect line = GuiLayoutHelper::LayoutRect(ScreenSlots::Slot(inUse, kLine), screen);
    for (int32_t i = 0; i < lines->m_Size; ++i)
    {
        ManagedString* text = ManagedListGet<ManagedString*>(lines, i);
        // A null entry is drawn as an empty label, so the lines after it keep their places.
        GUI::Label(line, text != nullptr ? text : Empty(), ScreenSlots::Style(i == 0 ? SkinStyle::Name : SkinStyle::Value));
        // Moves the rectangle down by its own height: a line at 10 with height 20 is followed by
        // lines at 30 and 50.
        line.m_YMin += line.m_Height;
    }
    GUI::PopGroup();
}

ZELKO_BEGIN_MANAGED_CLASS(ProfileDisplay, GAME_ASSEMBLY, "", "ProfileDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(lines, kManagedFieldPublic)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
