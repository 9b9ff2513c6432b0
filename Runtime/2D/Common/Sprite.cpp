#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Utilities/DynamicArray.h"

RTTI Sprite::s_TypeRecord;
RTTI SpriteRenderer::s_TypeRecord;

AABB Sprite::GetBounds() const
{
    if (m_PixelsToUnits <= 0.0f)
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
