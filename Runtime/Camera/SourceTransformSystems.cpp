/*
 * Registers one replacement callback per source kind with the hierarchy change dispatch and sets
 * or clears that system's mark on single transform nodes. The handles in m_Systems link the steps:
 * Mark has no effect on a kind until Register has filled its slot, nor after Unregister. The free
 * function at the end turns replaced nodes back into the lights on their game objects.
 */
#include "Runtime/Camera/SourceTransformSystems.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/TextFormatting.h"

void SourceTransformSystems::Register(const char* nameFormat, TransformHierarchyChangeDispatch::Callback callback)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    if (dispatch == nullptr)
        return;
    // A kind that already holds a handle is skipped, so a repeated call fills only the slots still
    // at -1.
    for (int32_t kind = 0; kind < kSourceKinds; ++kind)
        if (m_Systems[kind] == -1)
            m_Systems[kind] = dispatch->RegisterSystem(Format(nameFormat, int(kind)).c_str(), kHierarchyChangeTransformReplaced, callback);
}

void SourceTransformSystems::Unregister()
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
    for (TransformHierarchyChangeSystemHandle& system : m_Systems)
    {
        if (dispatch != nullptr)
            dispatch->UnregisterSystem(system);
        // Reset even without a dispatch, so that Mark ignores the old handle and a later Register
        // can fill the slot again.
        system = -1;
    }
}

void SourceTransformSystems::Mark(Transform& transform, int32_t sourceKind, bool on) const
{
    if (sourceKind < 0 || sourceKind >= kSourceKinds || m_Systems[sourceKind] == -1)
        return;
    if (!on && transform.GetHierarchyNoSync() == nullptr)
        return;
    const TransformAccess access = transform.GetTransformAccess();
    TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, m_Systems[sourceKind], on);
}

void VisitLightsOfReplacedTransforms(const TransformAccess* accesses, uint32_t count, void (*visit)(Light& light, Transform& replacement))
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* replacement = accesses[i].hierarchy->transforms[accesses[i].index];
        GameObject* owner = replacement != nullptr ? replacement->GetGameObjectPtr() : nullptr;
        if (owner == nullptr)
            continue;
        // An object with two lights gets two visits, both with the same replacement.
        for (int c = 0; c < owner->GetComponentCount(); ++c)
        {
            Zelko::Component* component = owner->GetComponentContainer()[size_t(c)].component;
            if (component != nullptr && component->Is<Light>())
                visit(*static_cast<Light*>(component), *replacement);
        }
    }
}
