// The global-illumination settings' defaults and the two realtime queries over the render
// pipeline's answer, the copy on write of the active settings, the collection of non-persistent
// objects and the sorted key index.
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
bool s_Supported = false;
int s_Asked = -1;
bool AnswerBakeType(int32_t bakeType)
{
    s_Asked = bakeType;
    return s_Supported;
}
}

TEST(GISettings, DefaultsAndTheRealtimeQueries)
{
    const GISettings defaults;
    EXPECT_EQ(defaults.m_BounceScale, 1.0f);
    EXPECT_EQ(defaults.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(defaults.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(defaults.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(defaults.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(defaults.m_EnableBakedLightmaps);
    EXPECT_TRUE(defaults.m_EnableRealtimeLightmaps);
    // Without the managed method nothing is supported.
    EXPECT_FALSE(LightmapSettings::IsRealtimeGIEnabled(defaults));

    struct Case
    {
        bool supported;
        bool realtime;
        uint32_t environment;
        bool baked;
        bool enabled;
        bool activeWithFlags;
    };
    const Case cases[] = {
        {true, true, 0, true, true, true},   {true, true, 1, true, true, false}, {true, true, 1, false, true, true},
        {true, false, 0, false, false, false}, {false, true, 0, false, false, false},
    };
    LightmapSettings::SetBakeTypeQuery(&AnswerBakeType);
    for (const Case& c : cases)
    {
        s_Supported = c.supported;
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.environment;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(LightmapSettings::IsRealtimeGIEnabled(settings), c.enabled);
        EXPECT_EQ(LightmapSettings::IsBakeType4ActiveWithFlags(settings), c.activeWithFlags);
    }
    EXPECT_EQ(s_Asked, 4);
    LightmapSettings::SetBakeTypeQuery(nullptr);
}

TEST(GISettings, TheActiveSettingsAreWrittenInPlace)
{
    GISettings& written = LightmapSettings::GetLightingSettingsForWrite();
    written.m_AlbedoBoost = 2.5f;
    EXPECT_EQ(LightmapSettings::GetLightingSettings().m_AlbedoBoost, 2.5f);
    EXPECT_EQ(&LightmapSettings::GetLightingSettingsForWrite(), &written) << "an unshared block is not copied";
    written.m_AlbedoBoost = 1.0f;
}

TEST(LightingRoutines, FindNonPersistentObjectsOfTypeSkipsStoredObjectsAndKeepsWhatTheArrayHeld)
{
    MeshRenderer* live = CreateObject<MeshRenderer>();
    TrailRenderer* derived = CreateObject<TrailRenderer>();
    MeshRenderer* stored = CreateObject<MeshRenderer>();
    stored->SetIsPersistent(true);
    dynamic_array<Object*> found(kMemTempAlloc);
    found.push_back(nullptr);
    FindNonPersistentObjectsOfType(*Renderer::GetTypeStatic(), found);
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0], nullptr) << "what was there stays in front";
    auto has = [&](Object* object) { return std::find(found.begin() + 1, found.end(), object) != found.end(); };
    EXPECT_TRUE(has(live));
    EXPECT_TRUE(has(derived));
    EXPECT_FALSE(has(stored));
    for (size_t i = 1; i < found.size(); ++i)
    {
        EXPECT_FALSE(found[i]->IsPersistent());
    }
    stored->SetIsPersistent(false);
    DestroyObjectImmediately(stored);
    DestroyObjectImmediately(derived);
    DestroyObjectImmediately(live);
}

TEST(LightingRoutines, SortUniqueByKeyKeepsTheFirstPairOfEachKeyInKeyOrder)
{
    struct Case
    {
        std::vector<KeyValuePair> input;
        std::vector<KeyValuePair> expected;
    };
    const Case cases[] = {
        {{{7, 0}, {3, 1}, {7, 2}, {3, 3}}, {{3, 1}, {7, 0}}},
        {{{5, 9}}, {{5, 9}}},
        {{}, {}},
        {{{-1, 4}, {-1, 2}, {-3, 0}, {8, 8}, {-1, 1}}, {{-3, 0}, {-1, 4}, {8, 8}}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<KeyValuePair> index(kMemTempAlloc);
        for (const KeyValuePair& pair : c.input)
            index.push_back(pair);
        SortUniqueByKey(index);
        ASSERT_EQ(index.size(), c.expected.size());
        for (size_t i = 0; i < index.size(); ++i)
        {
            EXPECT_EQ(index[i].key, c.expected[i].key) << i;
            EXPECT_EQ(index[i].value, c.expected[i].value) << i;
        }
    }
}
