#include "Runtime/2D/Common/Sprite.h"
#include <cmath>
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/HandleAllocator.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeIdentifierTypes.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/RunBeforeMain.h"

RTTI Sprite::s_TypeRecord;
RTTI SpriteRenderer::s_TypeRecord;

namespace
{
// A reset rect transform on a game object with a sprite renderer takes the sprite's size in world
// units and its pivot; a renderer without a sprite gives a unit square.
void ResetRectFromSpriteRenderer(UI::RectTransform& rect)
{
    GameObject* gameObject = rect.GetGameObjectPtr();
    SpriteRenderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<SpriteRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    Sprite* sprite = dynamic_pptr_cast<Sprite>(Object::IDToPointer(renderer->GetSprite().GetInstanceID()));
    if (sprite == nullptr)
    {
        rect.SetSizeDelta(Vector2f(1, 1));
        return;
    }
    // A sprite without pixels per unit has no size in world units (rather than an infinite one).
    float pixelsPerUnit = sprite->GetPixelsToUnits();
    Vector2f size = pixelsPerUnit > 0.0f ? Vector2f(sprite->GetRectSize().x / pixelsPerUnit, sprite->GetRectSize().y / pixelsPerUnit)
                                         : Vector2f(0, 0);
    rect.SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
    {
        Vector3f lower = sprite->GetBounds().GetMin();
        rect.SetPivot(Vector2f(-lower.x / size.x, -lower.y / size.y));
    }
}

// Rect transforms reset themselves from a sprite renderer through this hook, installed before main.
const RunBeforeMain s_RectTransformHookInstaller([] {
    UI::GetRectTransformHooks().resetFromSpriteRenderer = &ResetRectFromSpriteRenderer;
});
// The run's sprite IDs: one allocator, made by the registry's init pass and freed by its cleanup.
struct SpriteIDGenerator
{
    HandleAllocator allocator{kMemUtility};
};
LazyStaticObject<SpriteIDGenerator> s_SpriteIDGenerator(kMemResource, "Rendering", "SpriteIDGenerator");

// Reloaded textures mark the sprites' render data changed through this hook, installed before main.
const RunBeforeMain s_TextureHookInstaller([] { GetTextureHooks().markAllSpriteRenderDataChanged = &Sprite::MarkAllRenderDataChanged; });
}

template<class TransferFunction>
void SpriteBone::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(position, "position");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(length, "length");
    transfer.Transfer(parentId, "parentId");
}

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_AtlasTags(label)
{
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        m_RD.Transfer(transfer);
    }
    else
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        transfer.Align();
        transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
        transfer.Transfer(m_AtlasTags, "m_AtlasTags");
        transfer.Align();
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        transfer.Align();
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();
        transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
        transfer.Align();
        transfer.Transfer(m_Bones, "m_Bones");
        transfer.Align();
        // A fresh read of the whole asset rebuilds whatever was made from the old geometry.
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            m_RD.geometryChanged[0] = m_RD.geometryChanged[1] = true;
        else if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryRead)
            if (transfer.GetFlags() == kTransferSkipHierarchy)
                m_RD.geometryChanged[0] = m_RD.geometryChanged[1] = true;
    }
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(Sprite)

void Sprite::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Geometry that cannot be drawn is dropped here, once, so that no drawer meets it.
    m_RD.ValidateGeometry(GetName());
    BindAtlas((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0);
    if (m_SpriteID == 0)
        m_SpriteID = s_SpriteIDGenerator.GetOrCreate().allocator.AllocateIndex();
}

void Sprite::CleanupBeforeDestroy()
{
    for (ListElement* element = m_Users.First(); element != m_Users.GetHead();)
    {
        ListElement* next = element->GetNext();
        static_cast<SpriteUserNode*>(element)->user->OnSpriteDestroyed(*this);
        element = next;
    }
    while (!m_Users.IsEmpty())
        m_Users.First()->RemoveFromList();
    m_RD.Release();
    if (m_SpriteID != 0)
    {
        if (SpriteIDGenerator* generator = s_SpriteIDGenerator.Get())
            generator->allocator.ReleaseIndex(m_SpriteID);
        m_SpriteID = 0;
    }
    Super::CleanupBeforeDestroy();
}

const SpriteAtlasData* Sprite::BindAtlas(bool allowTagLookup)
{
    SpriteAtlas* atlas = dynamic_pptr_cast<SpriteAtlas>(Object::IDToPointer(m_SpriteAtlas.GetInstanceID()));
    if (atlas == nullptr && allowTagLookup && !m_AtlasTags.empty())
    {
        // Without an answer the manager keeps the sprite for a later request of its tags.
        atlas = GetSpriteAtlasManager().FindAtlasForSprite(GetInstanceID());
        if (atlas != nullptr)
            m_SpriteAtlas = PPtr<SpriteAtlas>(atlas->GetInstanceID());
    }
    if (atlas == nullptr)
        return nullptr;
    const SpriteAtlasData* entry = atlas->FindSpriteRenderData(m_RenderDataKey);
    if (entry == nullptr)
        return nullptr;
    m_RD.texture = entry->texture;
    m_RD.alphaTexture = entry->alphaTexture;
    m_RD.textureRect = entry->textureRect;
    m_RD.textureRectOffset = entry->textureRectOffset;
    m_RD.atlasRectOffset = entry->atlasRectOffset;
    m_RD.uvTransform = entry->uvTransform;
    m_RD.downscaleMultiplier = entry->downscaleMultiplier;
    m_RD.settingsRaw = entry->settingsRaw;
    m_RD.geometryChanged[0] = m_RD.geometryChanged[1] = true;
    return entry;
}

void Sprite::SetAtlas(PPtr<SpriteAtlas> atlas)
{
    m_SpriteAtlas = atlas;
    BindAtlas(true);
    for (ListElement* element = m_Users.First(); element != m_Users.GetHead();)
    {
        ListElement* next = element->GetNext();
        static_cast<SpriteUserNode*>(element)->user->OnSpriteAtlasChanged(*this);
        element = next;
    }
}

AABB Sprite::GetBounds(bool flipX, bool flipY, bool pivotCentred) const
{
    // Without a positive, finite scale the sprite has no size in world units.
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        return AABB::zero;
    const float w = m_Rect.width / m_PixelsToUnits;
    const float h = m_Rect.height / m_PixelsToUnits;
    float ax = 0.5f, ay = 0.5f, ox = 0.0f, oy = 0.0f;
    if (pivotCentred)
    {
        ax = std::fabs(m_Pivot.x - 0.5f) + 0.5f;
        ay = std::fabs(m_Pivot.y - 0.5f) + 0.5f;
    }
    else
    {
        ox = m_Offset.x / m_PixelsToUnits;
        oy = m_Offset.y / m_PixelsToUnits;
    }
    // A flip mirrors the span around the origin.
    const float cx = flipX ? ox : -ox;
    const float cy = flipY ? oy : -oy;
    return AABB(Vector3f(cx, cy, 0.0f), Vector3f(w * ax, h * ay, 0.1f));
}

void Sprite::MarkAllRenderDataChanged()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(Sprite::GetTypeStatic(), sprites, true);
    for (Object* object : sprites)
    {
        Sprite* sprite = static_cast<Sprite*>(object);
        sprite->m_RD.geometryChanged[0] = sprite->m_RD.geometryChanged[1] = true;
        ++sprite->m_RenderDataVersion;
    }
}

void Sprite::RegisterClass()
{
    RegisterObjectClassOf<Sprite>("Sprite", "", "Core", 213, kClassFlagNone);
}
