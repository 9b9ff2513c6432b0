/*
 * Runs the timed wait that comes before a hint shows by itself, as an enumerator the engine steps.
 * HintPopup::Update starts it through DelayedShow, which sets popup and leaves step to begin at 0.
 * The first MoveNext hands out a wait object in current, and the second calls Display on the popup
 * and ends the sequence. The wasShown flag of the popup is the state shared with Update.
 */
#include "Game/Menus/HintPopup/HintDelayCoroutine.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Services/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ScriptSupport;
using System::StringOperations;
using ZelkoEngine::GUI;

bool HintDelayCoroutine::MoveNext()
{
    switch (step)
    {
        // With a delay of 2, this step yields a wait of 2 seconds and returns true, so the routine
        // is resumed once more.
        case 0:
        {
            Needed(popup)->wasShown = true; // no second coroutine from Update meanwhile
            current = WaitSeconds(popup->delay);
            step = 1;
            return true;
        }
        // Display tests the menu mode itself, so what counts is the mode after the wait, not
        // before it. Setting step to -1 first sends any later MoveNext to the default branch.
        case 1:
            step = -1;
            current = nullptr;
            Needed(popup)->Display();
            return false;
        default:
            return false;
    }
}

ZELKO_BEGIN_MANAGED_CLASS(HintDelayCoroutine, GAME_ASSEMBLY, "", "HintDelayCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(popup, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(step, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
