#pragma once
// The load coroutine of a menu screen, one managed class per screen class: its first step asks
// the screen to begin leaving (Screen::BeginLeaving: the screen's own busy flag, overlay and click
// sound, false when an earlier click already leaves), waits 0.35 s of game time, then loads the
// target scene or quits for the quit marker. Started by the shared load method name with the
// target; it ends with its screen's object. Main thread.
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"

template<class Screen>
struct ScreenLoadCoroutine : ManagedObject
{
    static constexpr float kWaitSeconds = 0.35f;

    ManagedString* target; // a scene name or the quit marker
    Screen* screen;
    ManagedObject* current;
    int32_t state; // 0 before the first step, 1 after the wait, -1 finished

    static System::Collections::IEnumerator* New(Screen* owner, ManagedString* destination)
    {
        auto* routine = static_cast<ScreenLoadCoroutine*>(AllocateManagedObject(&s_ManagedClass));
        routine->target = destination;
        routine->screen = owner;
        return reinterpret_cast<System::Collections::IEnumerator*>(routine);
    }

    bool MoveNext()
    {
        switch (state)
        {
            case 0:
                if (!ScriptSupport::Needed(screen)->BeginLeaving())
                {
                    state = -1;
                    return false;
                }
                current = ScriptSupport::WaitSeconds(kWaitSeconds);
                state = 1;
                return true;
            case 1:
                state = -1;
                current = nullptr;
                ScriptSupport::LoadSceneOrQuit(target);
                return false;
            default:
                return false;
        }
    }
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};

// The registration of one screen's load coroutine class (in that screen's source file).
#define ZELKO_SCREEN_LOAD_COROUTINE(TYPEDEF, ASSEMBLY, NAME)                                                          \
    ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(TYPEDEF, ASSEMBLY, "", NAME, ManagedObject)                                    \
        ZELKO_INTERFACE(System::Collections::IEnumerator)                                                            \
        ZELKO_FIELD(target, kManagedFieldPrivate)                                                                    \
        ZELKO_FIELD(screen, kManagedFieldPrivate)                                                                    \
        ZELKO_FIELD(current, kManagedFieldPrivate)                                                                   \
        ZELKO_FIELD(state, kManagedFieldPrivate)                                                                     \
        ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)                                                         \
        ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)                          \
        ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)                                                            \
    ZELKO_END_MANAGED_CLASS()
