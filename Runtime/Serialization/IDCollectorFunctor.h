#pragma once
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Utilities/OpenHashSet.h"

class Object;

// Gathers the instance IDs of the objects that hang together with a root through references
// marked kMetaFollowReference. Objects reached for the first time wait in a worklist and are
// walked one after another, so deep hierarchies cost no native stack. The set belongs to the
// caller and keeps growing across calls. One thread; resolving may load objects.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(OpenHashSet<int32_t>& collected);
    int32_t RemapID(int32_t instanceID, uint32_t metaFlags) override;
    // Walks every object queued so far, and those they reach.
    void Drain();

private:
    OpenHashSet<int32_t>& m_Collected;
    dynamic_array<Object*> m_Worklist;
};

// Adds the object's own ID and those of every object reachable from it through followed references.
void CollectPPtrs(Object& object, OpenHashSet<int32_t>& collected);
