#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class Mesh;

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
// of its game object's transform. It is switched on and off by its own enabled flag and draws
// with one material per slot (a slot may be empty). Concrete renderers derive from it. Main
// thread only.
class Renderer : public Zelko::Component, public BaseRenderer
{
    ZELKO_DECLARE_OBJECT_CLASS(Renderer, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Renderer(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode), m_Materials(label) {}

    // Null while the renderer is not attached to a game object with a transform.
    Transform* GetTransform() const;

    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    int GetMaterialCount() const { return int(m_Materials.size()); }
    // Null for an empty slot or an index outside the slots.
    Material* GetMaterial(int index) const;
    void SetMaterialCount(int count);
    void SetMaterial(Material* material, int index);
    // The material of the slot as this renderer's own instance: a material another object owns is
    // copied once and the copy takes the slot (Material::GetInstantiatedMaterial). Null for an
    // empty slot.
    Material* GetAndAssignInstantiatedMaterial(int index);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_Enabled = true;
    dynamic_array<PPtr<Material> > m_Materials;
};

// The renderer of a mesh filter's mesh: the sibling filter hands it the mesh to draw (a
// reference that is not stored); a second, stored mesh may supply extra vertex streams. Main
// thread only.
class MeshRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The mesh the filter gave; 0 for none.
    InstanceID GetSharedMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetSharedMesh(InstanceID mesh) { m_Mesh = PPtr<Mesh>(mesh); }
    InstanceID GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(InstanceID mesh) { m_AdditionalVertexStreams = PPtr<Mesh>(mesh); }

private:
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// The ribbon left behind a moving transform. Until the line builder exists it records no points
// and draws nothing; it keeps the renderer's switch and materials. Main thread only.
class TrailRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode) {}
};
