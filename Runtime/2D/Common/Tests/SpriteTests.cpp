// The sprite's box in world units: pixels per unit, pivot, and the values that give no size.
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(Sprite, BoundsFollowPixelsPerUnitAndPivotAndAreEmptyWithoutASize)
{
    struct Case
    {
        float pixelsPerUnit;
        Vector2f pivot;
        Vector3f center, extent;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {100.0f, Vector2f(0.5f, 0.5f), Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0)},
        {50.0f, Vector2f(0.0f, 1.0f), Vector3f(2, -1, 0), Vector3f(2, 1, 0)},
        {0.0f, Vector2f(0.5f, 0.5f), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {-5.0f, Vector2f(0.5f, 0.5f), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {inf, Vector2f(0.0f, 0.0f), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {std::nanf(""), Vector2f(0.0f, 0.0f), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    Sprite* sprite = CreateObject<Sprite>();
    sprite->SetRectSize(Vector2f(200, 100));
    for (const Case& c : cases)
    {
        sprite->SetPixelsToUnits(c.pixelsPerUnit);
        sprite->SetPivot(c.pivot);
        const AABB box = sprite->GetBounds();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(box.m_Center[k], c.center[k]) << c.pixelsPerUnit << " axis " << k;
            EXPECT_EQ(box.m_Extent[k], c.extent[k]) << c.pixelsPerUnit << " axis " << k;
        }
    }
    DestroyObjectImmediately(sprite);
}
