/*
 * Runs step functions as engine coroutines. The engine calls MoveNext, which calls the step; the
 * step may use Wait to set what get_Current returns. A delayed routine is built from two routine
 * objects, of which only the outer one is run.
 */
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

using ZelkoEngine::GameObject;

bool GameRoutine::MoveNext()
{
    // Cleared first, so a step that goes on without calling Wait yields null and not the previous
    // wait.
    m_Current = nullptr;
    if (m_Step == nullptr)
        return false;
    if (m_Step(*this))
        return true;
    // Dropping the step makes a finished routine answer false from then on, without running the
    // step again.
    m_Step = nullptr;
    return false;
}

System::Collections::IEnumerator* GameRoutine::Make(ManagedObject* owner, Step step, ManagedObject* value, float number)
{
    auto* routine = static_cast<GameRoutine*>(AllocateManagedObject(&s_ManagedClass));
    routine->m_Owner = owner;
    routine->m_Value = value;
    routine->m_Step = step;
    routine->m_Number = number;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

bool GameRoutine::Wait(float seconds)
{
    auto* wait = static_cast<ZelkoEngine::WaitForSeconds*>(AllocateManagedObject(&ZelkoEngine::WaitForSeconds::s_ManagedClass));
    wait->Ctor(seconds);
    m_Current = wait;
    // Lets the step tell its next call from this one.
    ++m_State;
    return true;
}

namespace
{
// The delayed call keeps its follow-up in a second routine object's step slot.
struct DelayedStep
{
    static bool Run(GameRoutine& routine)
    {
        // With 9 s, the first call waits and raises m_State from 0 to 1; the second falls through
        // to the follow-up.
        if (routine.m_State == 0)
            return routine.Wait(routine.m_Number);
        auto* then = static_cast<GameRoutine*>(routine.m_Value);
        // Replaces the carrier with the caller's value, so the follow-up finds its own value in
        // m_Value.
        routine.m_Value = then->m_Value;
        then->m_Step(routine);
        // The follow-up's answer is ignored, so it runs once even if it returns true or calls
        // Wait.
        return false;
    }
};
}

System::Collections::IEnumerator* MakeDelayedRoutine(ManagedObject* owner, float seconds, GameRoutine::Step then, ManagedObject* value)
{
    auto* follow = reinterpret_cast<GameRoutine*>(GameRoutine::Make(owner, then, value));
    return GameRoutine::Make(owner, &DelayedStep::Run, follow, seconds);
}

ZELKO_BEGIN_MANAGED_CLASS(GameRoutine, GAME_ASSEMBLY, "", "GameRoutine", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(m_Owner, kManagedFieldPrivate)
    ZELKO_FIELD(m_Value, kManagedFieldPrivate)
    ZELKO_FIELD(m_Current, kManagedFieldPrivate)
    ZELKO_FIELD(m_State, kManagedFieldPrivate)
    ZELKO_FIELD(m_Number, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
