#pragma once
// Two change systems on the global dispatch for the tests of animated transform writes: one for
// translations and rotations, and one no change kind selects, which only an extra mask reaches.
// Interest is given per tree; Collect answers what each transform gathered since the last call.
// Main thread, one watch at a time.
#include <cstdint>
#include <map>
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"

class ChangeWatch
{
public:
    ChangeWatch()
    {
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        m_Moves = dispatch.RegisterSystem("AnimationTestMoves", (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation));
        m_Extra = dispatch.RegisterSystem("AnimationTestExtra", 0);
    }
    ~ChangeWatch()
    {
        GetTransformChangeDispatch().UnregisterSystem(m_Moves);
        GetTransformChangeDispatch().UnregisterSystem(m_Extra);
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    uint64_t MovesBit() const { return uint64_t(1) << m_Moves; }
    uint64_t ExtraBit() const { return uint64_t(1) << m_Extra; }
    // Every node of the root's tree interested in both systems.
    void Interest(Transform& root)
    {
        TransformAccess access = root.GetTransformAccess();
        for (int32_t slot = 0; slot != -1; slot = access.hierarchy->nextIndex[slot])
            for (int32_t id : {m_Moves, m_Extra})
                GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, uint32_t(slot), id, true);
    }
    std::map<Transform*, uint64_t> Collect()
    {
        dynamic_array<TransformAccess> accesses(kMemTempAlloc);
        dynamic_array<uint64_t> masks(kMemTempAlloc);
        const uint32_t count = GetTransformChangeDispatch().GetChangedTransformsAndMasks(MovesBit() | ExtraBit(), accesses, masks);
        std::map<Transform*, uint64_t> result;
        for (uint32_t i = 0; i < count; ++i)
            result[accesses[i].hierarchy->transforms[accesses[i].index]] |= masks[i];
        return result;
    }

private:
    int32_t m_Moves;
    int32_t m_Extra;
};
