#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"

// The sorting-group side of a drawable: each sorting entry keeps a 32-bit word with its group
// index in the upper 20 bits (0xFFFFF: no group) and its order within the group in the lower 12.
// Main thread only.
class BaseRenderer
{
public:
    static constexpr uint32_t kNoSortingGroup = 0xFFFFF;

    virtual ~BaseRenderer() {}
    virtual int GetSortingEntryCount() const { return 1; }
    virtual uint32_t GetSortingGroupIndex(int entry) const { (void)entry; return m_SortingGroupWord >> 12; }
    virtual void SetSortingGroupIndex(int entry, uint32_t index)
    {
        (void)entry;
        m_SortingGroupWord = (m_SortingGroupWord & 0xFFFu) | (index << 12);
    }
    virtual uint32_t GetSortingGroupOrder(int entry) const { (void)entry; return m_SortingGroupWord & 0xFFFu; }
    virtual void SetSortingGroupOrder(int entry, uint32_t order)
    {
        (void)entry;
        m_SortingGroupWord = (m_SortingGroupWord & ~0xFFFu) | (order & 0xFFFu);
    }

protected:
    uint32_t m_SortingGroupWord = kNoSortingGroup << 12;
};

// The component base of everything drawn for a game object; its matrices are held in the space
// of its game object's transform. Concrete renderers derive from it. Main thread only.
class Renderer : public Zelko::Component, public BaseRenderer
{
    ZELKO_DECLARE_OBJECT_CLASS(Renderer, Zelko::Component)
public:
    Renderer(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}

    // Null while the renderer is not attached to a game object with a transform.
    Transform* GetTransform() const;
};
