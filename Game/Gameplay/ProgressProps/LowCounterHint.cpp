/*
 * Start compares the saved credits with the threshold and, when they are low enough, starts the
 * delayed routine by name. The comparison happens once, before the wait, so credits gained or
 * spent during the 1.5 s do not change whether the hint appears.
 */
#include "Game/Gameplay/ProgressProps/LowCounterHint.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void LowCounterHint::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    // The limit itself is included: with the default threshold of 2, credits of 0, 1 or 2 bring
    // the hint and 3 does not.
    if (progress->GetCounters()->Credits <= threshold)
        StartCoroutine(Gameplay::Text(GameNames::HintLaterMethod));
}

System::Collections::IEnumerator* LowCounterHint::ShowHintLater()
{
    return MakeDelayedRoutine(this, kHintWait, [](GameRoutine& r) {
        LowCounterHint* self = r.Owner<LowCounterHint>();
        // The popup is needed only when the hint is due, so a missing one raises here, after the
        // wait, and not at all when credits are above the threshold.
        if (!ObjectExists(self->hintPopup))
            RaiseManagedNullReference();
        self->hintPopup->Show(true);
        return false;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(LowCounterHint, GAME_ASSEMBLY, "", "LowCounterHint", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(threshold, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ShowHintLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
