#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class Mesh;

extern MessageDefinition kBecameVisible;
extern MessageDefinition kBecameInvisible;

// The kinds of renderer, fixed by the concrete class at construction and kept in the low six bits
// of its flags word.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererSpriteMask = 10,
    kRendererSpriteShape = 11,
    kRendererIntermediate = 12,
    kRendererTypeCount
};

// The data half of a drawable that culling and the render loops read without knowing the
// concrete class: the flags word (type in bits 0-5, cast-shadows mode in bits 6-7, visible in bit
// 12, dynamic occludee in bit 18), the renderer scene's node index (-1 while not in the scene),
// the frame stamp of its last transform update, and the sorting-group word (group index in the
// upper 20 bits, 0xFFFFF none, order within the group in the lower 12). Main thread only, except
// the transform jobs that write the stamp while the main thread waits.
class BaseRenderer
{
public:
    static constexpr uint32_t kNoSortingGroup = 0xFFFFF;
    static constexpr uint32_t kRendererTypeMask = 0x3Fu;
    static constexpr int kCastShadowsShift = 6;
    static constexpr uint32_t kCastShadowsMask = 3u << kCastShadowsShift;
    static constexpr uint32_t kVisibleBit = 1u << 12;
    static constexpr uint32_t kDynamicOccludeeBit = 1u << 18;

    explicit BaseRenderer(RendererType type = kRendererUnknown)
        : m_RendererFlags((uint32_t(type) & kRendererTypeMask) | (1u << kCastShadowsShift) | kDynamicOccludeeBit) {}
    virtual ~BaseRenderer() {}

    RendererType GetRendererType() const { return RendererType(m_RendererFlags & kRendererTypeMask); }
    uint32_t GetRendererFlags() const { return m_RendererFlags; }
    // 0 off, 1 on, 2 two-sided, 3 shadows only.
    uint32_t GetCastShadows() const { return (m_RendererFlags & kCastShadowsMask) >> kCastShadowsShift; }
    bool GetDynamicOccludee() const { return (m_RendererFlags & kDynamicOccludeeBit) != 0; }
    bool IsVisibleInScene() const { return (m_RendererFlags & kVisibleBit) != 0; }

    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    int32_t GetTransformUpdateStamp() const { return m_TransformUpdateStamp; }
    void SetTransformUpdateStamp(int32_t stamp) { m_TransformUpdateStamp = stamp; }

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
    uint32_t m_RendererFlags;
    int32_t m_SceneHandle = -1;
    int32_t m_TransformUpdateStamp = -1;
    uint32_t m_SortingGroupWord = kNoSortingGroup << 12;
};

// The component base of everything drawn for a game object; its matrices are held in the space
// of its game object's transform. It is switched on and off by its own enabled flag and draws
// with one material per slot (a slot may be empty). It owns exactly one renderer scene node while
// it is enabled, attached and its game object active, and none otherwise; its destruction leaves
// neither a node nor a deferred addition behind. Concrete renderers derive from it. Main thread
// only.
class Renderer : public Zelko::Component, public BaseRenderer
{
    ZELKO_DECLARE_OBJECT_CLASS(Renderer, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Renderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererUnknown, label, mode) {}
    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
        : Zelko::Component(label, mode), BaseRenderer(type), m_Materials(label) {}

    // Null while the renderer is not attached to a game object with a transform.
    Transform* GetTransform() const;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int mode) override;
    void CleanupBeforeDestroy() override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // Adds the renderer to the renderer scene when it is enabled, attached and its game object is
    // active, and removes it otherwise; nothing when it already is where the rule puts it.
    void UpdateSceneRegistration();
    // UpdateSceneRegistration, then the node's copies of the cast-shadows mode and occludee flag.
    // The renderer scene calls it for an addition it had to defer.
    void RefreshSceneRegistration();
    bool IsInScene() const { return m_SceneHandle != -1; }

    // Culling's notifications: "OnBecameVisible" / "OnBecameInvisible" to the game object.
    virtual void BecameVisible();
    virtual void BecameInvisible();
    // The game object's layer (0 without one).
    virtual int GetLayer() const;
    // Copies the current world matrix over the previous frame's; renderers without matrices of
    // their own keep nothing to copy.
    virtual void CopyCachedMatrix() {}

    void SetCastShadows(uint32_t mode);
    void SetDynamicOccludee(bool occludee);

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
    void AddToScene();
    void RemoveFromScene();
    // The node's copies of the cast-shadows mode and the occludee flag.
    void WriteShadowFieldsToNode();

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
    MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}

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
    TrailRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode) {}
};
