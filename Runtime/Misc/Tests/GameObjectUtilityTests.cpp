/*
 * Checks the helpers that name, find and message game objects, along with the language code table
 * and the IDs given to shader property names. The fixture provides a tag manager for the tests
 * that need one and removes it only if it made it. Each test builds its own small hierarchy and
 * destroys it at the end, because searches by tag and broadcasts look across all game objects and
 * would meet leftovers. The platform and property name tests need no fixture.
 */
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Export/ShaderPropertyNameToID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class GameObjectUtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsManagerSet(kTagManagerSlot))
        {
            ownsTagManager = true;
            TagManager* tags = CreateObject<TagManager>();
            tags->Reset();
            SetManagerInTable(kTagManagerSlot, tags);
        }
    }
    void TearDown() override
    {
        if (ownsTagManager)
            DeleteObject(GetManagerFromTable(kTagManagerSlot));
    }
    // GoogleTest builds a new fixture object for each test, so this starts false each time and
    // turns true only when SetUp had to fill the slot.
    bool ownsTagManager = false;
};

TEST_F(GameObjectUtilityTest, PathsAndDescriptionsNameTheHierarchyAndTheClass)
{
    GameObject& car = MakeGameObject("Car");
    GameObject& wheel = MakeGameObject("Wheel", &car);
    TestAsset* texture = CreateObject<TestAsset>();
    EXPECT_STREQ(GetHierarchyPath(&wheel).c_str(), "Car/Wheel");
    // A component gives the same path as the game object it sits on.
    EXPECT_STREQ(GetHierarchyPath(wheel.GetTransformPtr()).c_str(), "Car/Wheel");
    // An object outside the hierarchy and a null pointer both give an empty path, not an error,
    // and the longer description then stays empty as well.
    EXPECT_STREQ(GetHierarchyPath(texture).c_str(), "");
    EXPECT_STREQ(GetHierarchyPath(nullptr).c_str(), "");
    EXPECT_STREQ(DescribeHierarchyPath(&wheel).c_str(), "Scene hierarchy path \"Car/Wheel\"");
    EXPECT_STREQ(DescribeHierarchyPath(texture).c_str(), "");
    EXPECT_STREQ(GetObjectDescription(nullptr).c_str(), "null");
    EXPECT_STREQ(GetObjectDescription(wheel.GetTransformPtr()).c_str(), "Wheel (ZelkoEngine.Transform)");
    EXPECT_EQ(GetTransformOf(&wheel), wheel.GetTransformPtr());
    EXPECT_EQ(GetTransformOf(wheel.GetTransformPtr()), wheel.GetTransformPtr());
    EXPECT_EQ(GetTransformOf(texture), nullptr);
    DeleteObject(texture);
    // Destroying the root takes the wheel with it, so the child is not destroyed separately.
    DestroyGameObject(car);
}

TEST_F(GameObjectUtilityTest, TagsAndSearchesSkipInactiveGameObjects)
{
    EXPECT_EQ(TagFromStringOrLog(core::string("Untagged"), nullptr), 0);
    LogCapture log;
    // An empty and an unknown name both return -1 and differ only in the message logged.
    EXPECT_EQ(TagFromStringOrLog(core::string(""), nullptr), -1);
    EXPECT_EQ(TagFromStringOrLog(core::string("Nope"), nullptr), -1);
    std::string text = log.Text();
    EXPECT_NE(text.find("Tag: tag name is null or empty."), std::string::npos);
    EXPECT_NE(text.find("Tag: Nope is not defined."), std::string::npos);

    GameObject& active = MakeGameObject("active");
    GameObject& inactive = MakeGameObject("inactive", nullptr, false);
    active.SetTag(kPlayerTag);
    inactive.SetTag(kPlayerTag);
    EXPECT_EQ(FindGameObjectWithTag(kPlayerTag), &active);
    dynamic_array<GameObject*> found;
    FindGameObjectsWithTag(kPlayerTag, found);
    // Both objects carry the tag, so a size of 1 shows that the inactive one was left out.
    ASSERT_EQ(found.size(), 1u);

    // An inactive parent's components are skipped, its children are still visited.
    GameObject& child = MakeGameObject("child", &inactive);
    TestComponent& parentPart = AddTestComponent<TestComponent>(inactive, "parent");
    TestComponent& childPart = AddTestComponent<TestComponent>(child, "child");
    dynamic_array<Zelko::Component*> parts;
    // The child is inactive through its parent, so its component is left out too and the result is
    // empty.
    GetComponentsInChildren(inactive, false, *TestComponent::GetTypeStatic(), parts);
    EXPECT_TRUE(parts.empty());
    GetComponentsInChildren(inactive, true, *TestComponent::GetTypeStatic(), parts);
    ASSERT_EQ(parts.size(), 2u);
    // The order matters here: an object's own components come before those of its children.
    EXPECT_EQ(parts[0], &parentPart);
    EXPECT_EQ(parts[1], &childPart);
    // The search starts at the given object itself. Once the child's component is gone it climbs
    // to the parent, and it accepts the parent's component although that parent is inactive.
    EXPECT_EQ(FindComponentInParents(child, *TestComponent::GetTypeStatic()), &childPart);
    DestroyObjectImmediately(&childPart);
    EXPECT_EQ(FindComponentInParents(child, *TestComponent::GetTypeStatic()), &parentPart);
    DestroyGameObject(active);
    DestroyGameObject(inactive);
}

TEST_F(GameObjectUtilityTest, MessagesToAllGameObjectsReachOnlyActiveOnes)
{
    GameObject& awake = MakeGameObject("awake");
    GameObject& asleep = MakeGameObject("asleep", nullptr, false);
    AddTestComponent<TestComponent>(awake, "awake");
    AddTestComponent<TestComponent>(asleep, "asleep");
    // Cleared after the set-up, so that events logged while the components were added do not mix
    // with the broadcast.
    TestEventLog().clear();
    MessageData data = MessageData::FromObject(nullptr, Zelko::Component::GetTypeStatic());
    SendMessageToAllGameObjects(kDidAddComponent, data);
    EXPECT_EQ(TestEventLog(), (std::vector<std::string>{"awake.message"}));
    DestroyGameObject(awake);
    DestroyGameObject(asleep);
}

TEST(PlatformIdentity, LanguageCodesCoverZeroToFortyOne)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_TRUE(PlatformCapabilityA() && PlatformCapabilityB());
    EXPECT_STREQ(GetSystemLanguageCode(0).c_str(), "af");
    EXPECT_STREQ(GetSystemLanguageCode(10).c_str(), "en");
    EXPECT_STREQ(GetSystemLanguageCode(40).c_str(), "zh-hant");
    EXPECT_STREQ(GetSystemLanguageCode(41).c_str(), "zh-hans");
    // 41 is the last valid index; the values just outside the range on either side give an empty
    // string.
    EXPECT_TRUE(GetSystemLanguageCode(42).empty());
    EXPECT_TRUE(GetSystemLanguageCode(-1).empty());
}

TEST(ShaderPropertyNames, EveryDistinctNameKeepsItsOwnID)
{
    EXPECT_EQ(ShaderPropertyNameToID(nullptr), -1);
    // The reserved name shares -1 with a null name, whereas the empty string is a valid name with
    // ID 0.
    EXPECT_EQ(FastPropertyName::Make("<noninit>"), -1);
    EXPECT_EQ(FastPropertyName::Make(""), 0);
    int32_t color = FastPropertyName::Make("_Color");
    EXPECT_EQ(FastPropertyName::Make("_Color"), color);
    EXPECT_STREQ(FastPropertyName::GetName(color), "_Color");
    // An ID that was not handed out gives the reserved name back instead of failing.
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFF), "<noninit>");
    // These two names have the same 28-bit CRC-32 that property hashes use.
    int32_t first = FastPropertyName::Make("_P3985819");
    int32_t second = FastPropertyName::Make("_P4420602");
    // Equal hashes must not merge two names, so a lookup has to compare the text as well.
    EXPECT_NE(first, second);
    EXPECT_STREQ(FastPropertyName::GetName(second), "_P4420602");
    std::vector<int32_t> ids;
    char name[32];
    // The same buffer is overwritten for each name, so the table must keep its own copy of the
    // text.
    for (int i = 0; i < 20000; ++i)
    {
        snprintf(name, sizeof(name), "_Prop%d", i);
        ids.push_back(FastPropertyName::Make(name));
    }
    // Names are read back only after all 20000 exist, which shows that growth of the table leaves
    // earlier IDs valid. The assertion stops at the first mismatch.
    for (int i = 0; i < 20000; ++i)
    {
        snprintf(name, sizeof(name), "_Prop%d", i);
        ASSERT_STREQ(FastPropertyName::GetName(ids[size_t(i)]), name);
    }
}
}
