/*
 * Checks the rect transform's layout arithmetic, read-back of moved positions, message order,
 * stored bytes, reparenting, sprite sizing and animation binding. The tests build small
 * hierarchies of game objects, change one through its setters and compare rectangles and local
 * positions with values worked out by hand. A labelled test component on each rect object writes
 * the messages it receives to a shared event log, so tests that look at messages clear the log
 * after their set-up. Objects are destroyed at the end of each test.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Animation/Tests/RecordingAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include <cstring>
#include "Runtime/Transform/RectTransform/RectTransform.h"

using UI::RectTransform;

namespace
{
// The label becomes the prefix of this object's log entries, as in "item.message", and so tells
// objects apart in the message tests.
GameObject& MakeRectObject(const char* name, GameObject* parent, const char* label)
{
    GameObject& gameObject = MakeGameObject(name, parent, true, RectTransform::GetTypeStatic());
    AddTestComponent<TestComponent>(gameObject, label);
    return gameObject;
}

RectTransform& RectOf(GameObject& gameObject)
{
    // Valid only for objects from MakeRectObject; the cast is not checked.
    return *static_cast<RectTransform*>(gameObject.GetTransformPtr());
}

// Moves a float by whole representable steps by adding to its bits. For a positive value positive
// steps go up; the result must not cross zero, where the bit order changes.
float Ulps(float value, int32_t steps)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    bits += steps;
    memcpy(&value, &bits, sizeof(bits));
    return value;
}

std::vector<std::string> Messages()
{
    // Keeps the log's order, which is what the tests of message order rely on.
    std::vector<std::string> out;
    for (const std::string& entry : TestEventLog())
        if (entry.find(".message") != std::string::npos)
            out.push_back(entry);
    return out;
}

void ExpectRect(const UI::Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

// A plain parent counts as a zero rectangle, so both anchor points are (0, 0): the local position
// equals the anchored position, and the default size of 100 with pivot 0.5 puts the corner at -50.
TEST(RectTransform, NewRectTransformUnderAPlainTransform)
{
    GameObject& plain = MakeGameObject("Plain");
    GameObject& item = MakeRectObject("Item", &plain, "item");
    RectTransform& rect = RectOf(item);
    rect.SetAnchoredPosition(Vector2f(7, -3));
    ExpectRect(rect.GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(7, -3, 0));
    DestroyGameObject(plain);
}

// Parent rectangle (-100, -50, 200, 100); the child's layout fields give its rectangle and local x, y.
TEST(RectTransform, LayoutInsideTheParentRectangle)
{
    // The first five fields are set on the child; `rect` and `local` are the expected results.
    struct Case
    {
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchoredPosition;
        UI::Rectf rect;
        Vector2f local;
    };
    // The second row traced: the anchors lie at (-100, -50) and (100, 50), so the size is 200 - 20
    // by 100 - 10. Pivot (1, 0) puts the corner at (-180, 0) and the local position on the right
    // lower anchor point, (100, -50). In the last row both anchors have y = 50, so the height is
    // the delta of 20 alone.
    const Case cases[] = {
        // stretched over the parent
        {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-100, -50, 200, 100}, {0, 0}},
        // stretched with a margin, pivot at the lower right
        {{0, 0}, {1, 1}, {-20, -10}, {1, 0}, {0, 0}, {-180, 0, 180, 90}, {100, -50}},
        // pinned to the lower-left corner
        {{0, 0}, {0, 0}, {30, 40}, {0, 0}, {10, 20}, {0, 0, 30, 40}, {-90, -30}},
        // centred, fixed size
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0.5f, 0.5f}, {5, 0}, {-50, -50, 100, 100}, {5, 0}},
        // stretched horizontally along the top edge
        {{0, 1}, {1, 1}, {0, 20}, {0.5f, 1}, {0, 0}, {-100, -20, 200, 20}, {0, 50}},
    };
    GameObject& parent = MakeRectObject("Parent", nullptr, "parent");
    // The parent has no parent of its own, so its size is the delta itself, and the centred pivot
    // gives the corner (-100, -50).
    RectOf(parent).SetSizeDelta(Vector2f(200, 100));
    ExpectRect(RectOf(parent).GetRect(), -100, -50, 200, 100);
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        // A new child for each row starts from the default fields, so no row depends on the one
        // before.
        GameObject& child = MakeRectObject("Child", &parent, "child");
        RectTransform& rect = RectOf(child);
        rect.SetAnchorMin(c.anchorMin);
        rect.SetAnchorMax(c.anchorMax);
        rect.SetSizeDelta(c.sizeDelta);
        rect.SetPivot(c.pivot);
        rect.SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rect.GetRect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        Vector3f local = rect.GetLocalPosition();
        EXPECT_FLOAT_EQ(local.x, c.local.x);
        EXPECT_FLOAT_EQ(local.y, c.local.y);
        DestroyGameObject(child);
    }
    DestroyGameObject(parent);
}

TEST(RectTransform, SetterIgnoresChangesWithinTenUnitsInTheLastPlace)
{
    GameObject& item = MakeRectObject("Item", nullptr, "item");
    RectTransform& rect = RectOf(item);
    // Drops what creating the object logged, so that only the setter's messages are counted.
    TestEventLog().clear();
    // Eight steps either way lie within the limit of ten, so the stored value stays at exactly 100
    // and no layout runs.
    rect.SetSizeDelta(Vector2f(Ulps(100, 8), Ulps(100, -8)));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(Messages().empty());
    // Eleven steps are just over the limit, so the value is stored, the rectangle changes and one
    // message follows.
    rect.SetSizeDelta(Vector2f(Ulps(100, 11), Ulps(100, 11)));
    EXPECT_EQ(rect.GetSizeDelta().x, Ulps(100, 11));
    EXPECT_EQ(Messages(), std::vector<std::string>{"item.message"});
    EXPECT_TRUE(UI::ApproximatelyEqual(Vector2f(0.0f, 1.0f), Vector2f(-0.0f, 1.0f)));
    // These are the smallest floats on either side of zero. They are only two steps apart, but
    // differing signs call for exact equality.
    EXPECT_FALSE(UI::ApproximatelyEqual(Vector2f(1e-45f, 0), Vector2f(-1e-45f, 0)));
    DestroyGameObject(item);
}

TEST(RectTransform, MovedLocalPositionIsReadBackAsAnchoredPosition)
{
    GameObject& parent = MakeRectObject("Parent", nullptr, "parent");
    RectOf(parent).SetSizeDelta(Vector2f(200, 100));
    GameObject& child = MakeRectObject("Child", &parent, "child");
    RectTransform& rect = RectOf(child);
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(0, 0));
    rect.SetPivot(Vector2f(0, 0));
    // Moves the child through the plain transform setter, which leaves the anchored position to be
    // worked out later: -60 + 100 = 40 and 10 + 50 = 60.
    rect.SetLocalPosition(Vector3f(-60, 10, 4));
    // Anchor reference point (-100, -50): the anchored position that reproduces x, y.
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(40, 60));
    // Reading back must not shift the transform or lose its depth.
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(-60, 10, 4));
    // The per-frame pass reads a move back the same way.
    rect.SetLocalPosition(Vector3f(0, 0, 4));
    RectTransform::UpdateChangedRectTransforms();
    // From the same reference point, local (0, 0) gives (0 + 100, 0 + 50).
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(100, 50));
    DestroyGameObject(parent);
}

TEST(RectTransform, SizeChangesReachChildrenBeforeTheParentIsTold)
{
    GameObject& parent = MakeRectObject("Parent", nullptr, "parent");
    GameObject& stretched = MakeRectObject("Stretched", &parent, "stretched");
    GameObject& fixed = MakeRectObject("Fixed", &parent, "fixed");
    // Anchors at opposite corners with no size delta make this child copy the parent's size, so it
    // has to change along with the parent.
    RectOf(stretched).SetAnchorMin(Vector2f(0, 0));
    RectOf(stretched).SetAnchorMax(Vector2f(1, 1));
    RectOf(stretched).SetSizeDelta(Vector2f(0, 0));
    // Both anchors at the parent's upper right corner give a zero span, so the parent's size
    // affects only this child's position.
    RectOf(fixed).SetAnchorMin(Vector2f(1, 1));
    RectOf(fixed).SetAnchorMax(Vector2f(1, 1));
    TestEventLog().clear();

    RectOf(parent).SetSizeDelta(Vector2f(300, 200));
    // The order is part of the check: the child's message precedes the parent's, and the fixed
    // child, whose rectangle is unchanged, sends none.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"stretched.message", "parent.message"}));
    ExpectRect(RectOf(stretched).GetRect(), -150, -100, 300, 200);
    // Equal anchors: same rectangle, no message, but the position follows the anchor.
    ExpectRect(RectOf(fixed).GetRect(), -50, -50, 100, 100);
    // Half of 300 by 200 from the centre: the parent's upper right corner is now (150, 100).
    EXPECT_EQ(RectOf(fixed).GetLocalPosition(), Vector3f(150, 100, 0));
    DestroyGameObject(parent);
}

TEST(RectTransform, StoredFormRoundTripsTheLayoutFields)
{
    GameObject& source = MakeRectObject("Source", nullptr, "source");
    RectTransform& rect = RectOf(source);
    rect.SetAnchorMin(Vector2f(0.25f, 0));
    rect.SetAnchorMax(Vector2f(0.75f, 1));
    rect.SetSizeDelta(Vector2f(3, 4));
    rect.SetPivot(Vector2f(0, 1));
    rect.SetAnchoredPosition(Vector2f(5, 6));
    std::vector<uint8_t> bytes = WriteObjectBytes(rect, 0x4000);

    // A new target holds the default fields, so the values checked below can only come from the
    // bytes.
    GameObject& target = MakeRectObject("Target", nullptr, "target");
    ReadObjectBytes(RectOf(target), bytes, 0x4000);
    EXPECT_EQ(RectOf(target).GetAnchorMin(), Vector2f(0.25f, 0));
    EXPECT_EQ(RectOf(target).GetAnchorMax(), Vector2f(0.75f, 1));
    EXPECT_EQ(RectOf(target).GetSizeDelta(), Vector2f(3, 4));
    EXPECT_EQ(RectOf(target).GetPivot(), Vector2f(0, 1));
    // Ten floats after the transform's part.
    GameObject& plain = MakeGameObject("Plain");
    // A plain transform written with the same flags gives the size of the base part; the five
    // two-component fields add ten floats. The derived rectangle must not appear in the data.
    EXPECT_EQ(bytes.size(), WriteObjectBytes(*plain.GetTransformPtr(), 0x4000).size() + 10 * sizeof(float));
    DestroyGameObject(plain);
    DestroyGameObject(source);
    DestroyGameObject(target);
}
}

namespace
{
TEST(RectTransform, ReparentedChildLaysItselfOutInTheNewParent)
{
    GameObject& small = MakeRectObject("Small", nullptr, "small");
    GameObject& large = MakeRectObject("Large", nullptr, "large");
    RectOf(large).SetSizeDelta(Vector2f(300, 200));
    GameObject& child = MakeRectObject("Child", &small, "child");
    RectOf(child).SetAnchorMin(Vector2f(0, 0));
    RectOf(child).SetAnchorMax(Vector2f(1, 1));
    // With no size delta between opposite anchors the child always has its parent's size, so the
    // rectangle shows which parent it was laid out in.
    RectOf(child).SetSizeDelta(Vector2f(0, 0));
    ExpectRect(RectOf(child).GetRect(), -50, -50, 100, 100);

    // No rect setter is called after this, so the new size has to come from the parent-change
    // callback: 100 by 100 becomes 300 by 200.
    RectOf(child).SetParent(&RectOf(large), false);
    ExpectRect(RectOf(child).GetRect(), -150, -100, 300, 200);
    DestroyGameObject(small);
    DestroyGameObject(large);
}
}

namespace
{
TEST(RectTransform, ResetFromContextSizesItselfToTheSprite)
{
    GameObject& item = MakeRectObject("Item", nullptr, "item");
    RectTransform& rect = RectOf(item);
    rect.ResetFromContext();
    // Without a sprite renderer the default size stays.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));

    SpriteRenderer* renderer = CreateObject<SpriteRenderer>();
    item.AddComponent(*renderer);
    rect.ResetFromContext();
    // A renderer that has no sprite yet gives a size of one by one.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(1, 1));

    Sprite* sprite = CreateObject<Sprite>();
    sprite->SetRectSize(Vector2f(200, 100));
    sprite->SetPixelsToUnits(100);
    sprite->SetPivot(Vector2f(0.25f, 0));
    // Agrees with the pivot above: -50 / 200 + 0.5 = 0.25 across and -50 / 100 + 0.5 = 0 up.
    sprite->SetOffset(Vector2f(-50, -50)); // the pivot's offset from the rectangle's centre, in pixels
    renderer->SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
    rect.ResetFromContext();
    // Pixels divided by pixels per unit: 200 / 100 by 100 / 100.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(2, 1));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.25f, 0));
    DestroyGameObject(item);
    // The renderer only refers to the sprite, so destroying the game object does not remove it.
    DeleteObject(sprite);
}
}

namespace
{
TEST(RectTransform, AnimationBindingReadsAndWritesTheLayoutFloats)
{
    // Set up again over the double; afterwards again for the module start-up loaded, if any.
    RectTransform::CleanupPropertyBinding();
    {
        RecordingAnimation animation;
        IAnimationBinding* binding = RectTransform::SetupPropertyBinding();
        ASSERT_NE(binding, nullptr);
        const RTTI* registeredType = nullptr;
        EXPECT_EQ(animation.Find(28, &registeredType), binding);
        EXPECT_EQ(registeredType, RectTransform::GetTypeStatic());
        EXPECT_EQ(static_cast<GenericPropertyBinding*>(binding)->GetPropertyCount(), 11);
        GenericBinding generic;
        // The animation table knows the field only as m_AnchoredPosition; the rename registered
        // for stored data does not apply to it.
        EXPECT_FALSE(binding->GenerateBinding(core::string("m_Position.x"), false, generic));

        GameObject& item = MakeRectObject("Item", nullptr, "item");
        RectTransform& rect = RectOf(item);
        // Resolves an attribute name to a bound curve for `rect`. The index starts at -1, so a
        // valid one afterwards was filled in by BindValue.
        auto bind = [&](const char* attribute) {
            GenericBinding attributeBinding;
            BoundCurve bound;
            bound.targetObject = &rect;
            bound.index = -1;
            EXPECT_TRUE(binding->GenerateBinding(core::string(attribute), false, attributeBinding)) << attribute;
            EXPECT_EQ(binding->BindValue(rect, attributeBinding, bound.index), &GetSimpleTypeRecord(kSimpleTypeFloat)) << attribute;
            return bound;
        };
        BoundCurve sizeY = bind("m_SizeDelta.y");
        BoundCurve anchoredX = bind("m_AnchoredPosition.x");
        BoundCurve localZ = bind("m_LocalPosition.z");
        BoundCurve pivotY = bind("m_Pivot.y");
        EXPECT_EQ(localZ.index, 0);
        binding->SetFloatValue(sizeY, 40);
        // Only y was animated; x keeps its default of 100.
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 40));
        binding->SetFloatValue(anchoredX, 12);
        // Writing through the binding runs the layout: with no parent the reference point is (0,
        // 0), so local x is the anchored x.
        EXPECT_EQ(rect.GetLocalPosition(), Vector3f(12, 0, 0));
        binding->SetFloatValue(localZ, 3);
        EXPECT_FLOAT_EQ(binding->GetFloatValue(localZ), 3.0f);
        // The write to z must leave the anchored position as it was.
        EXPECT_FLOAT_EQ(binding->GetFloatValue(anchoredX), 12.0f);
        binding->SetFloatValue(pivotY, 0.75f);
        EXPECT_FLOAT_EQ(rect.GetPivot().y, 0.75f);
        EXPECT_EQ(binding->GetSerializedPropertyPath(generic), core::string());

        DestroyGameObject(item);
        // Released while the recording module still exists, since the binding was registered with
        // it.
        RectTransform::CleanupPropertyBinding();
    }
    RectTransform::SetupPropertyBinding();
}
}
