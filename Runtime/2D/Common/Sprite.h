#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"
#include "Runtime/Utilities/ZelkoGUID.h"

class Sprite;
class SpriteAtlas;
struct SpriteAtlasData;

// An object that depends on a sprite: told when the sprite goes away and when its atlas binding
// changes. It links a SpriteUserNode into the sprite's user list. Main thread.
class SpriteUser
{
public:
    virtual void OnSpriteDestroyed(Sprite& sprite) = 0;
    virtual void OnSpriteAtlasChanged(Sprite& sprite) = 0;

protected:
    ~SpriteUser() = default;
};

// The link of one user in a sprite's user list; the sprite clears it when it is destroyed.
struct SpriteUserNode : ListElement
{
    SpriteUser* user = nullptr;
};

// One bone of a sprite's skeleton; a bone made by resizing is zero with an empty name.
struct SpriteBone
{
    core::string name{kMemString};
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 0);
    float length = 0.0f;
    int32_t parentId = 0;

    static const char* GetTypeString() { return "SpriteBone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A rectangle of a texture drawn as a 2D image: its rectangle in pixels, pivot, pixels per world
// unit, borders, physics outlines, bones and its render data; packed into an atlas it names the
// atlas tags and the key of its atlas entry, and the atlas in use is bound when it loads or when
// one for its tags is registered later. It holds a run-time sprite ID from load to clean-up.
// Main thread.
class Sprite : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Sprite(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    Vector2f GetRectSize() const { return Vector2f(m_Rect.width, m_Rect.height); }
    void SetRectSize(const Vector2f& size)
    {
        m_Rect.width = size.x;
        m_Rect.height = size.y;
    }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    void SetPixelsToUnits(float pixelsPerUnit) { m_PixelsToUnits = pixelsPerUnit; }
    Vector2f GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    // Between the rectangle's centre and the pivot, in pixels.
    Vector2f GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    SpriteRenderData& RenderDataBlock() { return m_RD; }
    const SpriteRenderData& RenderDataBlock() const { return m_RD; }
    std::pair<ZelkoGUID, int64_t> GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const std::pair<ZelkoGUID, int64_t>& key) { m_RenderDataKey = key; }
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    void SetAtlasTags(const dynamic_array<core::string>& tags) { m_AtlasTags = tags; }
    PPtr<SpriteAtlas> GetSpriteAtlas() const { return m_SpriteAtlas; }
    uint32_t GetSpriteID() const { return m_SpriteID; }

    // Binds the atlas in use: with tag lookup allowed, one the atlas manager finds for the tags
    // when the referenced one is gone; the bound atlas's entry for the render-data key replaces
    // the render data's texture fields. The entry used, or null (the render data unchanged).
    const SpriteAtlasData* BindAtlas(bool allowTagLookup);
    // Binds the atlas (lookup allowed) and tells every user, in list order.
    void SetAtlas(PPtr<SpriteAtlas> atlas);

    void AddUser(SpriteUserNode& node) { m_Users.PushBack(node); }

    // The box in world units for the flips; pivot-centred it spans the pivot's farther side both
    // ways around the origin, otherwise it is centred at minus the offset. The zero box without a
    // positive, finite pixels per unit.
    AABB GetBounds(bool flipX = false, bool flipY = false, bool pivotCentred = false) const;

    // Every sprite's drawing data is to be rebuilt (its textures were reloaded): both geometry
    // flags of each live sprite's render data are set and its render-data version moves on,
    // which the sprite's drawers compare with the one they built.
    static void MarkAllRenderDataChanged();
    uint32_t GetRenderDataVersion() const { return m_RenderDataVersion; }

private:
    Rectf m_Rect = Rectf(0, 0, 0, 0);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector4f m_Border = Vector4f(0, 0, 0, 0);
    Vector2f m_Pivot = Vector2f(0, 0);
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    List m_Users;
    std::pair<ZelkoGUID, int64_t> m_RenderDataKey{ZelkoGUID(), 0};
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    std::vector<dynamic_array<Vector2f>> m_PhysicsShape;
    dynamic_array<SpriteBone> m_Bones{kMemDynamicArray};
    uint32_t m_SpriteID = 0;
    uint32_t m_RenderDataVersion = 0;
};

// The renderer that draws one sprite. The engine's class table leaves it out, so it exists only
// where a module registers it. Main thread.
class SpriteRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode) {}

    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    void SetSprite(PPtr<Sprite> sprite) { m_Sprite = sprite; }

private:
    PPtr<Sprite> m_Sprite;
};
