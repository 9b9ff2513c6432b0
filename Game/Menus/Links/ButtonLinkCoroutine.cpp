/*
 * Plays the click sound for a link button and opens the link's URL in a later step, as a coroutine
 * object driven through MoveNext. Its progress is kept in the state and current fields, which
 * MoveNext passes to WaitThenFinish along with the two steps to run. The rest registers the class
 * as a managed IEnumerator.
 */
#include "Game/Menus/Links/ButtonLinkCoroutine.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/Links/LinksScreen.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

bool ButtonLinkCoroutine::MoveNext()
{
    // The two lambdas are the steps: the first plays the click and returns the wait in seconds,
    // the second opens the URL. They capture this, so screen and url are read when a step runs and
    // must still be set then.
    return WaitThenFinish(state, current, [this] {
            // Both the screen and its sound effects are checked, so the click step needs the two
            // of them present.
            Needed(Needed(screen)->soundEffects)->PlayClick();
            // The wait is the load coroutine's constant, so a change there alters the delay of
            // links as well.
            return ButtonLoadCoroutine::kWaitSeconds;
        },
                          [this] { ZelkoEngine::Application::OpenURL(url); });
}

// Lists the IEnumerator members and the three fields that hold a screen coroutine's progress. A
// class that uses it must have fields with exactly these names. Each line but the last needs its
// backslash, and a line comment placed inside would swallow the lines continued after it.
#define ZELKO_SCREEN_COROUTINE_MEMBERS()                                                                             \
    ZELKO_INTERFACE(System::Collections::IEnumerator)                                                                \
    ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                        \
    ZELKO_FIELD(current, kManagedFieldPrivate)                                                                       \
    ZELKO_FIELD(state, kManagedFieldPrivate)                                                                         \
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                             \
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                              \
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)

// The base is ManagedObject and not MonoBehaviour, as this is a plain object and no scene
// component. Only url is listed separately, because the macro covers the other fields.
ZELKO_BEGIN_MANAGED_CLASS(ButtonLinkCoroutine, GAME_ASSEMBLY, "", "ButtonLinkCoroutine", ManagedObject)
    ZELKO_FIELD(url, kManagedFieldPrivate)
    ZELKO_SCREEN_COROUTINE_MEMBERS()
ZELKO_END_MANAGED_CLASS()
