/*
 * Checks the class records once they are registered and numbered: indices, subtree ranges,
 * lookups, attribute sets and placeholders. Much rests on one property: a class and its
 * descendants fill the indices from typeIndex to typeIndex + subtreeCount - 1, so ancestry can be
 * answered from a range. The expected numbers depend on the whole set of registered classes, so
 * adding or renaming one can shift them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/BaseClasses/Tests/NativeTypeRegistryTest.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"

namespace
{
struct NumberingCase
{
    const char* name;
    uint32_t typeIndex;
    // Counts the class itself, so a class without descendants has 1.
    uint32_t subtreeCount;
};
}

TEST_F(TypeRegistryTest, NumbersClassesDepthFirstInNameOrder)
{
    // The rows fit together: Object covers 0 to 90, of which EditorExtension takes 1 to 68 and
    // GameManager 69 to 90. Siblings go by name, so GUIElement and its two children take 12 to 14
    // and GUILayer follows at 15.
    const NumberingCase cases[] = {
        {"Object", 0, 91}, {"EditorExtension", 1, 68}, {"Component", 2, 38}, {"Behaviour", 3, 21},
        {"AimConstraint", 4, 1}, {"Animation", 5, 1}, {"Animator", 6, 1}, {"AudioBehaviour", 7, 3},
        {"AudioListener", 8, 1}, {"AudioSource", 9, 1}, {"Camera", 10, 1}, {"FlareLayer", 11, 1},
        {"GUIElement", 12, 3}, {"GUIText", 13, 1}, {"GUITexture", 14, 1}, {"GUILayer", 15, 1},
        {"Light", 16, 1}, {"LookAtConstraint", 17, 1}, {"MonoBehaviour", 18, 1}, {"ParentConstraint", 19, 1},
        {"PositionConstraint", 20, 1}, {"ReflectionProbe", 21, 1}, {"RotationConstraint", 22, 1}, {"ScaleConstraint", 23, 1},
        {"Collider", 24, 6}, {"Transform", 38, 2}, {"RectTransform", 39, 1}, {"GameObject", 40, 1},
        {"NamedObject", 41, 28}, {"ComputeShader", 43, 1}, {"ShaderVariantCollection", 58, 1}, {"Texture", 62, 7},
        {"LowerResBlitTexture", 63, 1}, {"GameManager", 69, 22}, {"GlobalGameManager", 70, 18}, {"LevelGameManager", 88, 3},
        {"LightmapSettings", 89, 1}, {"RenderSettings", 90, 1},
    };
    for (const NumberingCase& c : cases)
    {
        const RTTI& type = Type(c.name);
        EXPECT_EQ(type.typeIndex, c.typeIndex) << c.name;
        EXPECT_EQ(type.subtreeCount, c.subtreeCount) << c.name;
    }
    // Object's tree takes 91 of the 103 indices, which leaves 91 to 102 for the simple types;
    // these are not derived from Object.
    EXPECT_EQ(GetRuntimeTypeTable().count, 103);
    for (int kind = 0; kind < kSimpleTypeCount; ++kind)
    {
        const RTTI& simple = GetSimpleTypeRecord(SimpleTypeKind(kind));
        EXPECT_GE(simple.typeIndex, 91u) << simple.className;
        EXPECT_LT(simple.typeIndex, 103u) << simple.className;
        EXPECT_FALSE(simple.IsDerivedFrom(*Object::GetTypeStatic())) << simple.className;
    }
}

TEST_F(TypeRegistryTest, DerivedRangesMatchTheBaseChains)
{
    const RuntimeTypeTable& table = GetRuntimeTypeTable();
    for (int i = 0; i < table.count; ++i)
    {
        const RTTI& type = *table.types[i];
        ASSERT_EQ(type.typeIndex, uint32_t(i));
        // Tries every ordered pair, so a subtreeCount that is too wide shows up as well as one
        // that is too narrow.
        for (int j = 0; j < table.count; ++j)
        {
            const RTTI& base = *table.types[j];
            // The walk starts at the type itself, so a class counts as derived from itself.
            bool byChain = false;
            for (const RTTI* t = &type; t != nullptr; t = t->base)
                byChain = byChain || t == &base;
            EXPECT_EQ(RTTI::IsDerivedFrom(type, base), byChain) << type.className << " / " << base.className;
        }
    }
}

TEST_F(TypeRegistryTest, FindAllDerivedTypesKeepsTypeIndexOrder)
{
    dynamic_array<const RTTI*> concrete(kMemTempAlloc);
    FindAllDerivedTypes(Type("Collider"), concrete, kFindDerivedTypesNonAbstract);
    const char* expected[] = {"BoxCollider", "CapsuleCollider", "CharacterController", "MeshCollider", "SphereCollider"};
    // Collider is abstract, so this mode leaves it out and five of the six records in its range
    // remain, in name order.
    ASSERT_EQ(concrete.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ(concrete[i]->className, expected[i]);

    dynamic_array<const RTTI*> all(kMemTempAlloc);
    FindAllDerivedTypes(Type("Collider"), all, kFindDerivedTypesAll);
    ASSERT_EQ(all.size(), 6u);
    // The range starts at the base's own index, so the base comes first.
    EXPECT_STREQ(all[0]->className, "Collider");
}

TEST_F(TypeRegistryTest, LooksUpByNameAndClassID)
{
    EXPECT_EQ(FindTypeByName("transform", kFindTypeCaseSensitive), nullptr);
    EXPECT_EQ(FindTypeByName("transform", kFindTypeCaseInsensitive), &Type("Transform"));
    EXPECT_EQ(FindTypeByName("NoSuchClass"), nullptr);
    EXPECT_EQ(FindTypeByPersistentTypeID(4), &Type("Transform"));
    // No class registered 7; this lookup answers null and makes no placeholder.
    EXPECT_EQ(FindTypeByPersistentTypeID(7), nullptr);
    const RTTI& font = Type("Font");
    EXPECT_STREQ(font.classNamespace, "TextRendering");
    EXPECT_STREQ(font.module, "TextRendering");
    EXPECT_TRUE(Type("GUIElement").typeIndex < Type("GUILayer").typeIndex);
}

TEST_F(TypeRegistryTest, TrackedAssetAttributeSetHoldsExactlyTheListedClasses)
{
    const char* tracked[] = {"Texture", "Texture2D", "Cubemap", "Texture3D", "Texture2DArray", "RenderTexture",
                             "LowerResBlitTexture", "Mesh", "PreloadData", "ResourceManager", "MonoScript", "TagManager"};
    const TypeAttributeSet& set = GetTrackedAssetTypeSet();
    int count = 0;
    for (int i = 0; i < GetRuntimeTypeTable().count; ++i)
        count += set.Contains(uint32_t(i)) ? 1 : 0;
    // The two checks work together: twelve bits set and twelve distinct names found leave no room
    // for an unlisted class.
    EXPECT_EQ(count, 12);
    for (const char* name : tracked)
        EXPECT_TRUE(set.Contains(Type(name).typeIndex)) << name;
}

TEST_F(TypeRegistryTest, PlaceholdersAreCreatedOnceAndMatchNoNumberedType)
{
    const RTTI* results[2] = {nullptr, nullptr};
    // Both threads may miss the placeholder and build one each, but the map keeps a single record,
    // so they must get the same pointer.
    std::thread a([&] { results[0] = GetOrCreateUnregisteredType(7); });
    std::thread b([&] { results[1] = GetOrCreateUnregisteredType(7); });
    a.join();
    b.join();
    ASSERT_EQ(results[0], results[1]);
    EXPECT_EQ(GetOrCreateUnregisteredType(7), results[0]);
    const RTTI& placeholder = *results[0];
    // Apart from persistentTypeID, these values are the defaults of a new RTTI.
    EXPECT_STREQ(placeholder.className, "[UNREGISTERED]");
    EXPECT_STREQ(placeholder.module, "undefined");
    EXPECT_EQ(placeholder.persistentTypeID, 7);
    EXPECT_EQ(placeholder.size, -1);
    EXPECT_EQ(placeholder.typeIndex, RTTI::kUndefinedTypeIndex);
    EXPECT_EQ(placeholder.factory, nullptr);
    EXPECT_FALSE(placeholder.IsDerivedFrom(*Object::GetTypeStatic()));
}

TEST_F(TypeRegistryTest, ConflictingClassIDIsReportedAndTheLaterRecordWins)
{
    // Static because the registry keeps the record's address rather than a copy, and that entry
    // can outlast the test body.
    static RTTI conflicting;
    testing::internal::CaptureStderr();
    RegisterObjectClass(conflicting, Object::GetTypeStatic(), nullptr, "NotATransform", "", "Core", 4, 0, kClassFlagNone);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ClassID 4 (NotATransform) conflicts with that of another class (Transform). Please resolve the conflict."), std::string::npos);
    EXPECT_EQ(FindTypeByPersistentTypeID(4), &conflicting);
    // Only the ID entry is taken over. The name map has a separate key for each class name, so
    // Transform is still found there.
    EXPECT_STREQ(FindTypeByName("Transform")->className, "Transform");
}
