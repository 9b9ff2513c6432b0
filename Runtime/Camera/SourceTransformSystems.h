#pragma once
// The pair of hierarchy systems through which the records a light keeps in a manager (its halo,
// its flare) follow a transform exchanged under them: one system per kind of source component,
// each told when a transform whose node carries its mark is replaced. A record marks its
// transform's node for the system of its source kind and clears the mark when it leaves. Main
// thread only, as the hierarchy systems are.
#include <cstdint>
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

class Light;
class Transform;

class SourceTransformSystems
{
public:
    static constexpr int32_t kSourceKinds = 2;

    // Registers the systems named by the format with 0 and 1; none while no dispatch exists.
    void Register(const char* nameFormat, TransformHierarchyChangeDispatch::Callback callback);
    void Unregister();
    // Sets or clears the mark of the source kind's system on the transform's node; a kind outside
    // the two, or a transform without storage when clearing, has nothing to change.
    void Mark(Transform& transform, int32_t sourceKind, bool on) const;

private:
    TransformHierarchyChangeSystemHandle m_Systems[kSourceKinds] = {-1, -1};
};

// Calls `visit` with each light on the game object of each replaced transform, and the transform
// that now holds the node. Lights are the only source components of this program.
void VisitLightsOfReplacedTransforms(const TransformAccess* accesses, uint32_t count, void (*visit)(Light& light, Transform& replacement));
