// LOD groups as the manager chooses their levels per camera: the distances of a group of size 2
// at field of view 60 with biases and maximum levels, orthographic cameras, forced masks, fades
// over a transition width and across a whole level, animated cross-fades frame by frame and out
// to culled, the one-millisecond cache, stale and removed camera states, groups added after a
// state was made, and transform changes applied before a computation. Times come from a test clock.
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}

constexpr int32_t kCamera = 501;

// A group of the test, owned as the component that is not part of this program would own it.
struct TestLODGroup
{
    GameObject* gameObject = nullptr;
    LODGroup group;
};

class LODGroupManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetLODGroupManagerPtr();
        ASSERT_NE(m_Manager, nullptr);
        m_Bias = m_Manager->GetLODBias();
        m_MaximumLevel = m_Manager->GetMaximumLODLevel();
        m_Manager->SetLODBias(1.0f);
        m_Manager->SetMaximumLODLevel(0);
        m_Manager->SetClock(&TestClock);
        // Other tests' cameras left states timed by the real clock: the test clock starts well
        // past it (a fixed start fell behind the real clock in a long, loaded run), so they are
        // stale by it.
        s_Now = GetTimeSinceStartup() + 1000.0;
        m_Manager->DiscardStaleCameraData();
    }
    void TearDown() override
    {
        for (auto& group : m_Groups)
        {
            m_Manager->RemoveLODGroup(group->group);
            DestroyObjectImmediately(group->gameObject);
        }
        m_Manager->RemoveCameraLODData(kCamera);
        m_Manager->SetClock(nullptr);
        m_Manager->SetLODBias(m_Bias);
        m_Manager->SetMaximumLODLevel(m_MaximumLevel);
    }
    // Size 2 at the origin; levels end at the heights given (distances 2 / height).
    LODGroup& Add(std::vector<LODGroup::Level> levels, int32_t fadeMode = LODGroup::kFadeNone, bool animate = false)
    {
        m_Groups.push_back(std::make_unique<TestLODGroup>());
        TestLODGroup& made = *m_Groups.back();
        made.gameObject = CreateGameObject("LOD group", true, "Transform", nullptr);
        made.group.size = 2.0f;
        made.group.levels.assign(levels.begin(), levels.end());
        made.group.fadeMode = fadeMode;
        made.group.animateCrossFading = animate;
        EXPECT_NE(m_Manager->AddLODGroup(made.group, *made.gameObject->QueryComponent<Transform>()), 0u);
        return made.group;
    }
    // The camera's mask and fade of the group, a new frame of delta seconds later.
    std::pair<int, float> At(const LODGroup& group, float distance, float delta = 0.0f, bool orthographic = false)
    {
        s_Now += delta > 0.0f ? double(delta) : 0.01;
        LODParameters parameters;
        parameters.orthographic = orthographic;
        parameters.cameraPosition = Vector3f(0.0f, 0.0f, -distance);
        parameters.fieldOfView = 60.0f;
        parameters.orthoSize = 5.0f;
        const LODDataResult data = m_Manager->GetCameraLODData(kCamera, parameters, delta);
        const uint32_t index = group.GetLODGroupIndex();
        EXPECT_LT(int32_t(index), data.count);
        return {data.masks[index], data.fades[index]};
    }

    LODGroupManager* m_Manager = nullptr;
    std::vector<std::unique_ptr<TestLODGroup>> m_Groups;
    float m_Bias = 1.0f;
    int m_MaximumLevel = 0;
};

// Level 0 ends at height 0.5 (distance 4), level 1 at 0.1 (20). At 1 m the relative distance is
// 2 tan 30° = 1.1547, at 4 m 4.6188.
TEST_F(LODGroupManagerTest, TheLevelFollowsTheRelativeDistanceBiasAndMaximumLevel)
{
    const LODGroup& group = Add({{0.5f, 0.0f}, {0.1f, 0.0f}});
    EXPECT_FLOAT_EQ(m_Manager->GetGroupData(group.GetLODGroupIndex()).levelDistances[0], 4.0f);
    EXPECT_FLOAT_EQ(m_Manager->GetGroupData(group.GetLODGroupIndex()).cullDistance, 20.0f);
    const struct
    {
        float bias;
        int maximum;
        float distance;
        bool orthographic;
        int mask;
    } cases[] = {
        {1, 0, 1, false, 0b01},  {1, 0, 4, false, 0b10},   {2, 0, 4, false, 0b01}, {2, 0, 8, false, 0b10},
        {1, 0, 17.4f, false, 0}, {1, 1, 1, false, 0b10},   {1, 2, 1, false, 0},    {1, 0, 1, true, 0b10},
        {4, 0, 1000, true, 0b01},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "bias " << c.bias << " maximum " << c.maximum << " at " << c.distance
                                          << (c.orthographic ? " orthographic" : ""));
        m_Manager->SetLODBias(c.bias);
        m_Manager->SetMaximumLODLevel(c.maximum);
        EXPECT_EQ(At(group, c.distance, 0.0f, c.orthographic).first, c.mask);
    }
    m_Manager->SetMaximumLODLevel(0);
    m_Manager->SetForcedMask(group.GetLODGroupIndex(), 0b100);
    EXPECT_EQ(At(group, 1.0f), std::make_pair(0b100, 0.0f)) << "a forced mask for every camera";
    m_Manager->SetForcedMask(group.GetLODGroupIndex(), 0);
}

// A transition width of 0.25 on level 0 (height 0.5 after 1.0) starts the fade at 2 / 0.625 = 3.2:
// at 3.6 both levels draw, half faded. Fade mode 2 fades level 0 across its whole range, from the
// group's size 2 to 4.
TEST_F(LODGroupManagerTest, FadesRunOverTheTransitionWidthOrAcrossTheWholeLevel)
{
    const LODGroup& width = Add({{0.5f, 0.25f}, {0.1f, 0.0f}}, LODGroup::kFadeCrossFade);
    const float relative = 2.0f * std::tan(float(M_PI) / 6.0f);
    const auto inZone = At(width, 3.6f / relative);
    EXPECT_EQ(inZone.first, 0b11);
    EXPECT_NEAR(inZone.second, 0.5f, 1e-4f);
    EXPECT_EQ(At(width, 3.0f / relative), std::make_pair(0b01, 0.0f)) << "before the zone";

    const LODGroup& whole = Add({{0.5f, 0.0f}, {0.1f, 0.0f}}, LODGroup::kFadeSpeedTree);
    EXPECT_EQ(m_Manager->GetGroupData(whole.GetLODGroupIndex()).fadeCodes[0], LODGroupManager::kFadeWholeLevel);
    const auto across = At(whole, 2.5f / relative);
    EXPECT_EQ(across.first, 0b01);
    EXPECT_NEAR(across.second, 0.25f, 1e-4f);
}

// Switching from level 1 to level 0 with animation draws both, the fade rising by delta / 0.5 a
// frame, then level 0 alone; leaving the last level past the cull distance fades it out.
TEST_F(LODGroupManagerTest, AnimatedCrossFadesAdvanceFrameByFrame)
{
    const LODGroup& group = Add({{0.5f, 0.0f}, {0.1f, 0.0f}}, LODGroup::kFadeCrossFade, true);
    EXPECT_EQ(At(group, 4.0f, 0.1f).first, 0b10);
    EXPECT_EQ(At(group, 1.0f, 0.1f), std::make_pair(0b11, 0.0f)) << "the switch starts";
    std::vector<float> fades;
    for (int frame = 0; frame < 5; ++frame)
        fades.push_back(At(group, 1.0f, 0.1f).second);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_NEAR(fades[size_t(frame)], 0.2f * float(frame + 1), 1e-5f) << frame;
    EXPECT_EQ(At(group, 1.0f, 0.1f).first, 0b01) << "the fade reached 1: level 0 alone";

    // Back to level 1: it fades in from the finer level, both drawn, the fade falling from 1.
    EXPECT_EQ(At(group, 10.0f, 0.1f), std::make_pair(0b11, 1.0f));
    for (float expected : {0.8f, 0.6f, 0.4f, 0.2f})
    {
        const auto frame = At(group, 10.0f, 0.1f);
        EXPECT_EQ(frame.first, 0b11);
        EXPECT_NEAR(frame.second, expected, 1e-5f);
    }
    // The fifth step reaches 0 give or take the rounding of five subtractions: if it does not, the
    // sixth must.
    if (At(group, 10.0f, 0.1f).first != 0b10)
    {
        EXPECT_EQ(At(group, 10.0f, 0.1f).first, 0b10);
    }
    // Out to culled: the last level and the culled bit, fading down from 1.
    EXPECT_EQ(At(group, 30.0f, 0.1f), std::make_pair(0b110, 1.0f));
    const auto fading = At(group, 30.0f, 0.1f);
    EXPECT_EQ(fading.first, 0b110);
    EXPECT_NEAR(fading.second, 0.8f, 1e-5f);
}

// A second request within a millisecond answers the first result; a state not updated for the
// fade time goes; a group added after the state was made gets entries of its own.
TEST_F(LODGroupManagerTest, CameraStatesCacheForAMillisecondGrowAndGoStale)
{
    const LODGroup& first = Add({{0.5f, 0.0f}, {0.1f, 0.0f}});
    EXPECT_EQ(At(first, 1.0f).first, 0b01);
    LODParameters far;
    far.cameraPosition = Vector3f(0.0f, 0.0f, -10.0f);
    s_Now += 0.0005;
    const LODDataResult cached = m_Manager->GetCameraLODData(kCamera, far, 0.0f);
    EXPECT_EQ(cached.masks[first.GetLODGroupIndex()], 0b01) << "within 1 ms: the first result";

    const LODGroup& second = Add({{0.25f, 0.0f}});
    const auto later = At(second, 1.0f);
    EXPECT_EQ(later.first, 0b01) << "a group added after the state was made";

    EXPECT_EQ(m_Manager->GetCameraStateCount(), 1u);
    s_Now += 0.4;
    m_Manager->DiscardStaleCameraData();
    EXPECT_EQ(m_Manager->GetCameraStateCount(), 1u) << "updated 0.4 s ago";
    s_Now += 0.2;
    m_Manager->DiscardStaleCameraData();
    EXPECT_EQ(m_Manager->GetCameraStateCount(), 0u);
}

// Moving and scaling the group's transform reach its record before the next computation.
TEST_F(LODGroupManagerTest, TransformChangesReachTheRecord)
{
    LODGroup& group = Add({{0.5f, 0.0f}, {0.1f, 0.0f}});
    Transform& transform = *m_Groups.back()->gameObject->QueryComponent<Transform>();
    transform.SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    transform.SetLocalScale(Vector3f(1.0f, -3.0f, 2.0f));
    m_Manager->UpdateChangedTransforms();
    const LODGroupData& data = m_Manager->GetGroupData(group.GetLODGroupIndex());
    EXPECT_NEAR(data.worldReferencePoint.y, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(data.worldSize, 6.0f) << "the size times the largest scale's magnitude";
    EXPECT_FLOAT_EQ(data.levelDistances[0], 12.0f);
}

// Nine levels ending at relative distances 2.5, ... 20 (level 7) and 40 (level 8): the masks hold
// eight, so the ninth is never chosen and past level 7 the group is culled; a renderer listed in
// level 7 of a cross-fading group hears that its fade to culled is off.
TEST_F(LODGroupManagerTest, LevelsPastTheEighthAreReadAsEightAndTheEighthWarnsOfItsFade)
{
    LogCapture quiet;
    LODGroup& group = Add({{0.8f, 0.1f}, {0.7f, 0.1f}, {0.6f, 0.1f}, {0.5f, 0.1f}, {0.4f, 0.1f}, {0.3f, 0.1f}, {0.2f, 0.1f}, {0.1f, 0.1f},
                           {0.05f, 0.1f}},
                          LODGroup::kFadeCrossFade);
    EXPECT_TRUE(quiet.Messages().empty()) << "no renderer in level 7: " << quiet.Text();
    const LODGroupData& data = m_Manager->GetGroupData(group.GetLODGroupIndex());
    EXPECT_EQ(data.levelCount, 8u);
    EXPECT_FLOAT_EQ(data.cullDistance, 20.0f);
    const float perMetre = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(At(group, 19.0f / perMetre).first, 0x80);
    EXPECT_EQ(At(group, 30.0f / perMetre).first, 0) << "level 8 is never chosen";

    GameObject* object = CreateGameObject("Level 7 renderer", true, "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    group.SetRendererLevels(*renderer, 0x80);
    {
        LogCapture log;
        m_Manager->UpdateGroup(group.GetLODGroupIndex(), group, Vector3f(0, 0, 0), 2.0f);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Cross-fading from LOD7 to Culled is disabled."});
    }
    group.fadeMode = LODGroup::kFadeNone;
    {
        LogCapture log;
        m_Manager->UpdateGroup(group.GetLODGroupIndex(), group, Vector3f(0, 0, 0), 2.0f);
        EXPECT_TRUE(log.Messages().empty()) << "nothing fades: " << log.Text();
    }
    group.SetRendererLevels(*renderer, 0);
    DestroyObjectImmediately(object);
}

TEST(LODCrossFade, ARendererGetsItsShareOfTheActiveLevels)
{
    const struct
    {
        uint8_t renderer, active;
        float fade, expected;
    } cases[] = {{0b01, 0b11, 0.7f, 0.7f}, {0b10, 0b11, 0.7f, 0.3f}, {0b01, 0b11, 0.5f, 0.499f}, {0b01, 0b01, 0.25f, -0.25f},
                 {0b11, 0b11, 0.7f, 0.0f}, {0b01, 0b111, 0.7f, 0.0f}, {0b01, 0b01, -0.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ComputeLODCrossFade(c.renderer, c.active, c.fade), c.expected, 1e-6f)
            << int(c.renderer) << " " << int(c.active) << " " << c.fade;
}
}
