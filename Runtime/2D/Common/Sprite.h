#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Vector2.h"

// A rectangle of a texture drawn as a 2D image: its size in pixels, how many pixels make one
// world unit, and its pivot as a normalised point of the rectangle. Main thread only.
class Sprite : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
public:
    Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    Vector2f GetRectSize() const { return m_RectSize; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    Vector2f GetPivot() const { return m_Pivot; }
    void SetRectSize(const Vector2f& size) { m_RectSize = size; }
    void SetPixelsToUnits(float pixelsPerUnit) { m_PixelsToUnits = pixelsPerUnit; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }

    // The sprite's box in world units with the pivot at the origin (zero without a positive, finite
    // pixels per unit).
    AABB GetBounds() const;

    // Every sprite's drawing data is to be rebuilt (its textures were reloaded): each sprite's
    // render-data version moves on, which the sprite's drawers compare with the one they built.
    static void MarkAllRenderDataChanged();
    uint32_t GetRenderDataVersion() const { return m_RenderDataVersion; }

private:
    uint32_t m_RenderDataVersion = 0;
    Vector2f m_RectSize = Vector2f(0, 0);
    float m_PixelsToUnits = 100.0f;
    Vector2f m_Pivot = Vector2f(0.5f, 0.5f);
};

// The renderer that draws one sprite. The engine's class table leaves it out, so it exists only
// where a module registers it. Main thread only.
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
