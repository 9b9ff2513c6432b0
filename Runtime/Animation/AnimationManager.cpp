/*
 * Owns the global manager and drives the updates of legacy animations. StaticInitialize creates it
 * once, UpdateStep forwards to it when it exists, and the clean-up callback registered here
 * destroys it. Update picks one of two lists by whether the time manager is in a fixed step.
 */
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/ListNode.h"

namespace
{
AnimationManager* s_AnimationManager = nullptr;

void DestroyAnimationManager(void*)
{
    AnimationManager::StaticDestroy();
}
InitCleanupRegistry::Node s_AnimationManagerNode;
// No set-up callback is given, so this registration covers destruction only; creation depends on a
// call to StaticInitialize.
RegisterInitCleanup s_AnimationManagerRegistration(s_AnimationManagerNode, nullptr, &DestroyAnimationManager, 0);
}

AnimationManager* GetAnimationManagerPtr()
{
    return s_AnimationManager;
}

void AnimationManager::StaticInitialize()
{
    if (s_AnimationManager == nullptr)
        s_AnimationManager = ZELKO_NEW(AnimationManager, kMemAnimation)();
}

void AnimationManager::StaticDestroy()
{
    if (s_AnimationManager == nullptr)
        return;
    // Components outlive the manager only at shutdown: cut them loose so none points into it.
    for (List* list : {&s_AnimationManager->m_LateAnimations, &s_AnimationManager->m_FixedAnimations})
        while (!list->IsEmpty())
            list->First()->RemoveFromList();
    ZELKO_DELETE(s_AnimationManager, kMemAnimation);
}

void AnimationManager::Update()
{
    const TimeManager* time = GetTimeManagerPtr();
    const bool fixed = time != nullptr && time->IsInFixedStep();
    // Read once, so all components in the pass get the same time. Without a time manager the late
    // list is updated at time 0.
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    // A component removed during its own update simply stays unlinked.
    SafeListIterator it(fixed ? m_FixedAnimations : m_LateAnimations);
    while (ListElement* element = it.Next())
        static_cast<ListNode<Animation>*>(element)->GetData()->UpdateAnimation(now);
}

void AnimationManager::UpdateStep()
{
    if (s_AnimationManager != nullptr)
        s_AnimationManager->Update();
}
