/*
 * Start sends the request and Update waits for the result, with the session state as the meeting
 * point between them. The done field gates Update: the constructor sets it, Start clears it and
 * the first grant found sets it again.
 */
#include "Game/Gameplay/ProgressProps/ProgressDeposit.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ProgressProps/ProgressPropsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using namespace ZelkoEngine;
using namespace ProgressPropsHelpers;

void ProgressDeposit::Start()
{
    registry = Gameplay::RequiredRegistry();
    sessionState = Gameplay::ComponentOf<SessionState>(registry->GetSessionStateObject());
    hints = Gameplay::ComponentOf<HintBuilder>(registry->GetHintsObject());
    // The constructor leaves done true, so without this line Update would return at once in each
    // frame and never see the grant.
    done = false;
    Required(sessionState)->OnGrantRequested(0);
}

void ProgressDeposit::Update()
{
    if (done)
        return;
    record = Required(sessionState)->GetPendingGrant();
    if (record == nullptr)
        return;
    // Set before the merge, so that a merge that raises is not tried again with the same grant in
    // the next frame.
    done = true;
    Required(hints)->MergeGrant(record);
}

ZELKO_BEGIN_MANAGED_CLASS(ProgressDeposit, GAME_ASSEMBLY, "", "ProgressDeposit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_FIELD(hints, kManagedFieldPrivate)
    ZELKO_FIELD(done, kManagedFieldPrivate)
    ZELKO_FIELD(record, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
