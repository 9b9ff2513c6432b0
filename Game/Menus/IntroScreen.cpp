/*
 * Draws the intro picture while a coroutine counts down to the scene change. Start collects the
 * layout sets, then starts LoadSceneAfterClick by its name with the first entry of the scene
 * table. That method only builds an IntroWaitCoroutine, whose MoveNext yields one wait and then
 * hands over to ScreenNavigation::LoadStep. OnGUI draws independently of the coroutine; the two
 * share the screen object, from which the coroutine takes its wait times.
 */
#include "Game/Menus/IntroScreen.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"

using namespace ScriptSupport;
using ZelkoEngine::GUI;

namespace
{
constexpr int32_t kPhonePlayer = 8;
// Scale mode for GUI::DrawTexture: the whole texture is fitted into the rectangle with its
// proportions kept.
constexpr int32_t kFitted = 2;
// Slot of the splash picture's descriptor in the layout set.
constexpr int32_t kSplash = 0;
}

void IntroScreen::Ctor()
{
    // With these defaults the wait is 2 s, or 2 + 6 = 8 s on the phone player.
    waitSeconds = 2.0f;
    iPhoneExtraSeconds = 6.0f;
}

void IntroScreen::Start()
{
    CollectLayoutSets();
    // The coroutine is looked up by name, so the text must match the name under which
    // LoadSceneAfterClick is registered below.
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(0));
}

void IntroScreen::CollectLayoutSets()
{
    sets = ScreenLayoutSets::Collect(this, &IntroLayoutSet::s_ManagedClass);
}

void IntroScreen::ApplyLayout()
{
    // Collects on demand, so a caller may come here before Start has run.
    if (sets == nullptr)
        CollectLayoutSets();
    sets->Apply();
}

void IntroScreen::OnGUI()
{
    // One set, or a current one already chosen, is enough to go on; the check must precede
    // ApplyLayout, which would otherwise collect and apply without any set to use.
    if (sets == nullptr || (sets->current == nullptr && sets->set0 == nullptr && sets->set1 == nullptr && sets->set2 == nullptr &&
                            sets->set3 == nullptr))
        return; // an intro without layout sets shows nothing and still waits
    ApplyLayout();
    GUI::DrawTexture(GuiLayoutHelper::ScreenRect(sets->Slot(kSplash)), splashTexture, kFitted);
}

System::Collections::IEnumerator* IntroScreen::LoadSceneAfterClick(ManagedString* target)
{
    // No state is set here: the routine relies on the allocation leaving it at 0, the first case
    // of MoveNext.
    auto* routine = static_cast<IntroWaitCoroutine*>(AllocateManagedObject(&IntroWaitCoroutine::s_ManagedClass));
    routine->target = target;
    routine->screen = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

bool IntroWaitCoroutine::MoveNext()
{
    switch (state)
    {
        case 0:
            // The sum is written back to the screen's field, so the longer wait stays there after
            // this step.
            if (ZelkoEngine::Application::get_platform() == kPhonePlayer)
                Needed(screen)->waitSeconds += screen->iPhoneExtraSeconds;
            current = WaitSeconds(Needed(screen)->waitSeconds);
            // The state moves on before the yield, so the step after the wait enters case 1 and
            // does not wait again.
            state = 1;
            return true;
        case 1:
            // LoadStep's result becomes MoveNext's own, so it decides whether the runner steps the
            // routine again.
            return ScreenNavigation::LoadStep(state, current, target);
        default:
            return false;
    }
}

void IntroWaitCoroutine::Dispose()
{
    disposing = true;
    // No case matches -1, so a later MoveNext takes the default branch and returns false without
    // loading anything.
    state = -1;
}

void IntroWaitCoroutine::Reset()
{
    ScreenNavigation::RefuseReset();
}

ZELKO_BEGIN_MANAGED_CLASS(IntroLayoutSet, GAME_ASSEMBLY, "", "IntroLayoutSet", ScreenLayoutSet)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(IntroWaitCoroutine, GAME_ASSEMBLY, "", "IntroWaitCoroutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(target, kManagedFieldPrivate)
    ZELKO_FIELD(screen, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_FIELD(disposing, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
