/*
 * Serves a node's records from its graph's heap, with the general allocator as fallback when there
 * is no heap or it yields nothing.
 */
#include "Runtime/Animation/Director/AnimationRecordAllocator.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableGraphHeap.h"
#include "Runtime/Memory/MemoryManager.h"

AnimationRecordAllocator::~AnimationRecordAllocator()
{
    if (m_Heap != nullptr)
        m_Heap->Release();
}

void* AnimationRecordAllocator::Allocate(size_t size, size_t alignment)
{
    // The heap is kept once found, so Deallocate asks the one that served the pieces; while none
    // is found, each call looks again.
    if (m_Heap == nullptr)
    {
        PlayableGraph* graph = m_Owner.GetGraph();
        m_Heap = graph != nullptr ? graph->GetHeap() : nullptr;
        if (m_Heap != nullptr)
            m_Heap->Retain();
    }
    void* piece = m_Heap != nullptr ? m_Heap->Allocate(size, alignment) : nullptr;
    return piece != nullptr ? piece : MallocWithLabel(size, alignment, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void AnimationRecordAllocator::Deallocate(void* pointer)
{
    // A false answer from the heap means the piece came from the fallback.
    if (pointer == nullptr || (m_Heap != nullptr && m_Heap->Deallocate(pointer)))
        return;
    FreeWithLabel(pointer, kMemAnimation);
}
