#include "Runtime/2D/Common/Sprite.h"
#include <cmath>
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
// Reloaded textures mark the sprites' render data changed through this hook, installed before main.
const RunBeforeMain s_TextureHookInstaller([] { GetTextureHooks().markAllSpriteRenderDataChanged = &Sprite::MarkAllRenderDataChanged; });
}

AABB Sprite::GetBounds() const
{
    // Without a positive, finite scale the sprite has no size in world units.
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        return AABB::zero;
    Vector3f size(m_RectSize.x / m_PixelsToUnits, m_RectSize.y / m_PixelsToUnits, 0.0f);
    Vector3f extent = size * 0.5f;
    Vector3f center(extent.x - size.x * m_Pivot.x, extent.y - size.y * m_Pivot.y, 0.0f);
    return AABB(center, extent);
}

void Sprite::MarkAllRenderDataChanged()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(Sprite::GetTypeStatic(), sprites, false);
    for (Object* sprite : sprites)
        ++static_cast<Sprite*>(sprite)->m_RenderDataVersion;
}

void Sprite::RegisterClass()
{
    RegisterObjectClassOf<Sprite>("Sprite", "", "Core", 213, kClassFlagNone);
}
