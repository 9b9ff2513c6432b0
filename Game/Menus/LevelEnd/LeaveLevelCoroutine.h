#pragma once
// Both leave through LeaveLevelCoroutine: with a bonus prize in the scene the match goes to state 7
// and the prize plays for 16 s of game time first, then the overlay, the click and the load 0.35 s
// later. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct BonusPrize;
struct MatchController;
struct SceneRegistry;

namespace LeaveLevel
{
// The first step of a leaving screen's coroutine: false when the screen already leaves; else it
// is busy from now on and, with a bonus prize in the scene, the match goes to state 7, the prize
// is revealed with the outcome and its object and component are given back.
bool Begin(bool& busy, SceneRegistry* registry, MatchController* match, int32_t outcome, ZelkoEngine::GameObject*& prizeObject,
           BonusPrize*& prize);
}

template<class Screen, int32_t Outcome>
struct LeaveLevelCoroutine : ManagedObject
{
    static constexpr float kPrizeSeconds = 16.0f;
    static constexpr float kWaitSeconds = 0.35f;

    ManagedString* target;
    Screen* screen;
    ZelkoEngine::GameObject* prizeObject;
    BonusPrize* prize;
    ManagedObject* current;
    bool disposing;
    int32_t state; // 0 first step, 1 after the prize's wait, 2 after the short wait, -1 finished

    static System::Collections::IEnumerator* New(Screen* owner, ManagedString* destination)
    {
        auto* routine = static_cast<LeaveLevelCoroutine*>(AllocateManagedObject(&s_ManagedClass));
        routine->target = destination;
        routine->screen = owner;
        return reinterpret_cast<System::Collections::IEnumerator*>(routine);
    }

    bool MoveNext()
    {
        switch (state)
        {
            case 0:
                if (!LeaveLevel::Begin(ScriptSupport::Needed(screen)->busy, screen->registry, screen->match, Outcome, prizeObject, prize))
                {
                    state = -1;
                    return false;
                }
                if (prizeObject != nullptr)
                    return Yield(kPrizeSeconds, 1);
                [[fallthrough]];
            case 1:
                ScriptSupport::Needed(screen->loadingOverlay)->Show(true);
                ScriptSupport::Needed(screen->soundEffects)->PlayClick();
                return Yield(kWaitSeconds, 2);
            case 2:
                state = -1;
                current = nullptr;
                ScriptSupport::LoadSceneOrQuit(target);
                return false;
            default:
                return false;
        }
    }
    ManagedObject* get_Current() { return current; }
    void Reset();
    ZELKO_MANAGED_CLASS();

private:
    bool Yield(float seconds, int32_t next)
    {
        current = ScriptSupport::WaitSeconds(seconds);
        state = disposing ? -1 : next;
        return true;
    }
};
