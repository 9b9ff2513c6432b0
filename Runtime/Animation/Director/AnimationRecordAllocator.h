#pragma once
// The allocator of an animation node's runtime records (binding memory, node outputs, scratch):
// pieces of the heap of the graph the node belongs to, taken with a reference at the first
// request made while the node is in a graph, so that a graph's records lie beside its nodes in the
// order binding asks for them. A request that heap does not serve, or one made before the node has
// a graph, is one labelled heap allocation (label Animation); Deallocate tells the two apart.
// One user at a time, as for every RuntimeBaseAllocator.
#include "Runtime/Animation/Morvane/Memory.h"

class Playable;
class PlayableGraphHeap;

class AnimationRecordAllocator final : public RuntimeBaseAllocator
{
public:
    explicit AnimationRecordAllocator(const Playable& owner) : m_Owner(owner) {}
    ~AnimationRecordAllocator();

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

private:
    const Playable& m_Owner;
    PlayableGraphHeap* m_Heap = nullptr;
};
