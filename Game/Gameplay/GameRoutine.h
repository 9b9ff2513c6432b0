#pragma once
// The routines of the game's behaviours, run by the engine's coroutine machinery: a routine is a
// step function over its own small state (an owner, a value, a number and a step counter); each
// call sets what to wait for next and answers whether the routine goes on. The engine holds the
// routine while it runs, so the owner and value live as long as it does. Also the list of game
// objects the behaviours keep, with the insert and search the game needs. Main thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct GameRoutine : ManagedObject
{
    using Step = bool (*)(GameRoutine& routine);

    ManagedObject* m_Owner;
    ManagedObject* m_Value;
    ManagedObject* m_Current;
    Step m_Step; // code, not a managed reference
    int32_t m_State;
    float m_Number;

    bool MoveNext();
    ManagedObject* get_Current() { return m_Current; }
    void Reset() {}

    // Makes the routine to hand to StartCoroutine or to return from a routine method.
    static System::Collections::IEnumerator* Make(ManagedObject* owner, Step step, ManagedObject* value = nullptr, float number = 0.0f);
    // Waits the seconds before the next step; answers true so a step can end with it.
    bool Wait(float seconds);
    template<class T> T* Owner() { return static_cast<T*>(m_Owner); }
    ZELKO_MANAGED_CLASS();
};

// A routine that waits the seconds once and then calls then(routine); the common shape.
System::Collections::IEnumerator* MakeDelayedRoutine(ManagedObject* owner, float seconds, GameRoutine::Step then,
                                                     ManagedObject* value = nullptr);
