/*
 * Shows the splash picture while a coroutine counts down to the main menu. Start collects the
 * layout sets and starts the coroutine; from then on drawing and waiting run independently, linked
 * only by the wait times stored on the screen.
 */
#include "Game/Menus/Intro/IntroScreen.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Intro/IntroLayoutSet.h"
#include "Game/Menus/Intro/IntroWaitCoroutine.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

namespace
{
constexpr int32_t kSplash = 0;
}

// Starting values in seconds: a wait of 2, or 2 + 6 = 8 on the phone player.
void IntroScreen::Ctor()
{
    waitSeconds = 2.0f;
    iPhoneExtraSeconds = 6.0f;
}

void IntroScreen::Start()
{
    CollectLayoutSets();
    // The coroutine is started by name with the scene name as its argument, so the name constant
    // and the method registration at the end must stay in step.
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kMainMenu));
}

void IntroScreen::CollectLayoutSets()
{
    sets = ScreenLayoutSets::Collect(this, &IntroLayoutSet::s_ManagedClass);
}

void IntroScreen::ApplyLayout()
{
    // Collects on demand, so the method also works when called before Start.
    if (sets == nullptr)
        CollectLayoutSets();
    sets->Apply();
}

void IntroScreen::OnGUI()
{
    // One set in any of the five places is enough to go on and draw.
    if (sets == nullptr || (sets->current == nullptr && sets->set0 == nullptr && sets->set1 == nullptr && sets->set2 == nullptr &&
                            sets->set3 == nullptr))
        return; // an intro without layout sets shows nothing and still waits
    ApplyLayout();
    GUI::DrawTexture(GuiLayoutHelper::ScreenRect(sets->Slot(kSplash)), splashTexture, kFitted);
}

// Only builds the routine object; the waiting happens in its MoveNext. Despite the name no click
// is awaited. The routine keeps the screen because it reads the wait times from it.
System::Collections::IEnumerator* IntroScreen::LoadSceneAfterClick(ManagedString* target)
{
    auto* routine = static_cast<IntroWaitCoroutine*>(AllocateManagedObject(&IntroWaitCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

ZELKO_BEGIN_MANAGED_CLASS(IntroScreen, GAME_ASSEMBLY, "", "IntroScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(waitSeconds, kManagedFieldPublic)
    ZELKO_FIELD(iPhoneExtraSeconds, kManagedFieldPublic)
    ZELKO_FIELD(splashTexture, kManagedFieldPublic)
    ZELKO_FIELD(sets, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(CollectLayoutSets, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
