// The Animator's culling by the renderers below it: their visibility events keep its visible flag,
// an invisible Animator in mode 2 pauses the playables that feed it, and one that comes back into
// view is evaluated at once so that it shows no stale pose.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The list holds instance IDs, not pointers, so each use looks the renderer up again and must cope
// with a null result.
Renderer* CullingRendererOf(int32_t id)
{
    return dynamic_pptr_cast<Renderer>(Object::IDToPointer(id));
}

bool AnyCullingRendererVisible(const dynamic_array<int32_t>& renderers)
{
    for (int32_t id : renderers)
    {
        const Renderer* renderer = CullingRendererOf(id);
        if (renderer != nullptr && renderer->IsInScene() && renderer->IsVisibleInScene())
            return true;
    }
    return false;
}
} // namespace

void Animator::InitializeCulling()
{
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    // Dropping the old subscriptions first keeps a repeated call from registering OnRendererEvent
    // twice on the same renderer.
    ClearCullingRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        // The renderer list stays empty in this mode, so no renderer event can later turn the flag
        // off.
        m_Visible = true;
        return;
    }
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(GetGameObject().GetTransformPtr());
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (Renderer* renderer = transform->GetGameObject().QueryComponent<Renderer>())
        {
            m_CullingRenderers.push_back(renderer->GetInstanceID());
            ObjectEventList::Add(renderer->GetEventList(), &Animator::OnRendererEvent, this);
        }
        // Pushing children last to first makes child 0 pop first: three children go on as 2, 1, 0
        // and are visited as 0, 1, 2.
        for (int i = transform->GetChildrenCount(); i-- > 0;)
            stack.push_back(&transform->GetChild(i));
    }
    // Set directly rather than through SetVisible, so this neither evaluates the Animator nor
    // changes any play state.
    m_Visible = AnyCullingRendererVisible(m_CullingRenderers);
}

void Animator::ClearCullingRenderers()
{
    for (int32_t id : m_CullingRenderers)
    {
        if (Renderer* renderer = CullingRendererOf(id))
            ObjectEventList::Remove(renderer->GetEventList(), &Animator::OnRendererEvent, this);
    }
    m_CullingRenderers.clear();
    m_CullingRenderers.shrink_to_fit();
}

void Animator::OnRendererEvent(void* userData, Object* object, int eventCode)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (eventCode)
    {
        case kBecameVisibleEvent: self.SetVisible(true); break;
        // One renderer leaving view is not enough to hide the Animator; another in the list may
        // still be visible.
        case kBecameInvisibleEvent: self.SetVisible(AnyCullingRendererVisible(self.m_CullingRenderers)); break;
        case kWillDestroyEvent:
        {
            dynamic_array<int32_t>& renderers = self.m_CullingRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
            {
                if (renderers[i] == object->GetInstanceID())
                {
                    // The last ID fills the gap, so removing 5 from 5, 8, 9 leaves 9, 8. Order
                    // carries no meaning here.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            }
            // Scanned only after the removal, so the dying renderer cannot keep the Animator
            // visible.
            self.SetVisible(AnyCullingRendererVisible(renderers));
            break;
        }
        default: break;
    }
}

void Animator::SetVisible(bool visible)
{
    const bool becomingVisible = visible && !m_Visible;
    // Stored before evaluating, because the process stage skips Animators whose flag is still
    // false.
    m_Visible = visible;
    if (!IsActiveAndEnabled())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    if (becomingVisible && time != nullptr && time->GetDeltaTime() != 0.0f && EnsureBindings())
    {
        Morvane::animation::AvatarMemory& memory = *m_AvatarBindings.memory;
        // Read before the next line sets m_FirstEval, which would make this always true. In other
        // modes the prepare stage keeps running while invisible, so only processing has to catch
        // up.
        const bool prepare = m_CullingMode == kCullCompletely || memory.m_FirstEval;
        memory.m_FirstEval = true;
        dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
        for (const AnimatorOutputRecord& record : m_Outputs)
            if (PlayableOutput* output = record.output.Resolve())
                outputs.push_back(output);
        EvaluateOutputs(outputs, prepare, true, true);
    }
    ApplyCullingToOutputs();
}

void Animator::ApplyCullingToOutputs()
{
    // Both conditions are needed, so in any other mode the sources are set playing even while
    // invisible.
    const bool paused = !m_Visible && m_CullingMode == kCullCompletely;
    for (const AnimatorOutputRecord& record : m_Outputs)
    {
        if (Playable* source = record.source.Resolve())
        {
            source->SetPlayState(paused ? 0 : 1);
            source->SetDelay(0.0);
        }
    }
}
