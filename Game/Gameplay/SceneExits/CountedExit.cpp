/*
 * Ends a level through its counted exit: Start looks up the once-flags and the overlay, Finish
 * shows the hint, records the flag and asks for the hub scene. The load itself runs in the
 * coroutine made by LoadSceneAfterClick, which reads delay, overlay and busy from this object.
 */
#include "Game/Gameplay/SceneExits/CountedExit.h"
#include "Game/Gameplay/SceneExits/SceneExitsHelpers.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ScriptSupport;
using namespace SceneExitsHelpers;

void CountedExit::Start()
{
    registry = FindRegistry();
    onceFlags = ComponentOf<OnceFlags>(Needed(registry)->GetOnceFlagsObject());
    overlay = ComponentOf<LoadingOverlay>(registry->GetLoadingOverlayObject());
}

// The hint and the flag come before the coroutine starts, so they take effect right away and do
// not wait for the delay.
void CountedExit::Finish()
{
    Needed(hintPopup)->Show(true);
    if (!Needed(onceFlags)->IsSet(0))
        onceFlags->Set(0);
    StartCoroutine(NameText(GameNames::LoadSceneMethodName), SceneNameTable::Get(SceneNameTable::kHub));
}

System::Collections::IEnumerator* CountedExit::LoadSceneAfterClick(ManagedString* target)
{
    return NewExitCoroutine(target, nullptr, this);
}

// The constructor is registered as .ctor because it sets the default delay of 8 s; the public
// delay field can then be given another value.
ZELKO_BEGIN_MANAGED_CLASS(CountedExit, GAME_ASSEMBLY, "", "CountedExit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(overlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Finish, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
