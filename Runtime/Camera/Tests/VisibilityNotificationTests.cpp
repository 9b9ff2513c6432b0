// Culling two cameras over three frames, as camera culling does it: the scene's nodes culled
// through the scene culling jobs with the planes of each camera's world-to-clip matrix, then the
// culling-finished callbacks raised with the visible lists. The renderers' scripts count the
// visibility messages they receive; the test compares them with the renderers it finds inside
// each camera's view itself, from the clip coordinates of their centres.
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kProbedRenderers = 4;
constexpr int kFrames = 3;
constexpr float kOutside = 100.0f;

// Orthographic cameras looking down -z from x = 0 and x = 5, each 10 units wide.
Matrix4x4f CameraWorldToClip(float cameraX)
{
    Matrix4x4f clip;
    clip.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.1f, 100.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-cameraX, 0.0f, 0.0f));
    clip *= view;
    return clip;
}

bool CentreInsideClip(const Matrix4x4f& worldToClip, const Vector3f& centre)
{
    const Vector4f p = worldToClip.MultiplyVector4(Vector4f(centre.x, centre.y, centre.z, 1.0f));
    return std::fabs(p.x) < p.w && std::fabs(p.y) < p.w && std::fabs(p.z) < p.w;
}

// Culls the scene's nodes for one camera and raises the culling-finished callbacks.
void CullCamera(const Matrix4x4f& worldToClip)
{
    RendererScene& scene = GetRendererScene();
    scene.Update();
    CameraCullingContext context;
    context.renderers[1] = {scene.GetDynamicNodes(), scene.GetDynamicBounds(), scene.GetDynamicObjectCount()};
    std::vector<int32_t> storage(size_t(scene.GetDynamicObjectCount()));
    CullingOutput output;
    output.visible[1] = IndexList(storage.data(), 0, int32_t(storage.size()));
    SceneCullingParameters parameters;
    ExtractProjectionPlanes(worldToClip, parameters.cullingPlanes);
    parameters.cullingPlaneCount = kPlaneFrustumNum;
    JobFence fence;
    ScheduleSceneCullingListJobs(context, fence, output, parameters);
    SyncFence(fence);
    GetGlobalCallbacks().cullingDone.Invoke(&output);
    scene.ApplyPendingAddRemove();
}
}

TEST(VisibilityNotifications, TwoCamerasOverThreeFramesSendEachChangeOnce)
{
    // x of each renderer's centre per frame; renderer 0 is seen by both cameras in frames 1 and 2.
    const float positions[kProbedRenderers][kFrames] = {
        {2.0f, 2.0f, kOutside},    // both cameras, both cameras, none
        {8.0f, kOutside, 8.0f},    // the second camera, none, the second camera
        {kOutside, 2.0f, kOutside},
        {-3.0f, -3.0f, -3.0f},     // the first camera throughout
    };
    const Matrix4x4f cameras[] = {CameraWorldToClip(0.0f), CameraWorldToClip(5.0f)};

    ProbedRenderer made[kProbedRenderers];
    for (int i = 0; i < kProbedRenderers; ++i)
        made[i] = MakeProbedRenderer(("seen" + std::to_string(i)).c_str());
    LogCapture log;

    std::set<int> seen[kFrames + 2]; // by frame, from 1; frames 0 and before saw nothing
    int expectedVisible[kProbedRenderers] = {};
    int expectedInvisible[kProbedRenderers] = {};
    for (int frame = 1; frame <= kFrames + 1; ++frame)
    {
        // The frame's start: the renderers seen two frames ago and not last frame hear it.
        GetRendererScene().NotifyInvisible();
        for (int i = 0; i < kProbedRenderers; ++i)
        {
            if (frame >= 3 && seen[frame - 2].count(i) != 0 && seen[frame - 1].count(i) == 0)
                ++expectedInvisible[i];
            EXPECT_EQ(made[i].probe->becameInvisible, expectedInvisible[i]) << "renderer " << i << " at the start of frame " << frame;
        }
        if (frame > kFrames)
            break;

        // Whoever owns the transforms writes the world boxes through the nodes.
        for (int i = 0; i < kProbedRenderers; ++i)
        {
            const Vector3f centre(positions[i][frame - 1], 0.0f, -10.0f);
            GetRendererScene().GetBounds()[made[i].renderer->GetSceneHandle()] = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
            for (const Matrix4x4f& camera : cameras)
                if (CentreInsideClip(camera, centre))
                    seen[frame].insert(i);
        }
        for (const Matrix4x4f& camera : cameras)
            CullCamera(camera);
        for (int i = 0; i < kProbedRenderers; ++i)
        {
            if (seen[frame].count(i) != 0 && seen[frame - 1].count(i) == 0)
                ++expectedVisible[i];
            EXPECT_EQ(made[i].probe->becameVisible, expectedVisible[i]) << "renderer " << i << " in frame " << frame;
            EXPECT_EQ(made[i].renderer->IsVisibleInScene(), seen[frame].count(i) != 0 || seen[frame - 1].count(i) != 0);
        }
    }
    // The table above is what the frames must show; the counts are checked against it too.
    EXPECT_EQ(seen[1], (std::set<int>{0, 1, 3}));
    EXPECT_EQ(seen[2], (std::set<int>{0, 2, 3}));
    EXPECT_EQ(seen[3], (std::set<int>{1, 3}));
    EXPECT_EQ(made[0].probe->becameVisible, 1);
    EXPECT_EQ(made[1].probe->becameVisible, 2);
    EXPECT_EQ(made[1].probe->becameInvisible, 1);
    EXPECT_EQ(made[0].probe->becameInvisible, 1);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    // Deactivating a visible renderer's game object takes it out and tells it once.
    const int before = made[3].probe->becameInvisible;
    made[3].gameObject->Deactivate(0);
    EXPECT_FALSE(made[3].renderer->IsInScene());
    EXPECT_EQ(made[3].probe->becameInvisible, before + 1);
    for (ProbedRenderer& r : made)
        DestroyObjectImmediately(r.gameObject);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
}

// Becoming visible raises the object event before the script hears "OnBecameVisible"; becoming
// invisible sends "OnBecameInvisible" before the event, also when a visible renderer leaves the
// scene.
TEST(VisibilityNotifications, EventsAndMessagesComeInTheirOrder)
{
    ProbedRenderer probed = MakeProbedRenderer("ordered");
    struct Seen
    {
        CameraTests::VisibilityProbe* probe;
        std::vector<std::string> order;
    } seen{probed.probe, {}};
    const ObjectEventCallback record = [](void* userData, Object*, int event) {
        Seen& s = *static_cast<Seen*>(userData);
        s.order.push_back(std::string(event == kBecameVisibleEvent ? "event visible" : "event invisible") + " after " +
                          std::to_string(s.probe->becameVisible) + "/" + std::to_string(s.probe->becameInvisible));
    };
    ObjectEventList::Add(probed.renderer->GetEventList(), record, &seen);
    probed.renderer->BecameVisible();
    probed.renderer->BecameInvisible();
    probed.renderer->BecameVisible();
    probed.renderer->SetEnabled(false);
    const std::vector<std::string> expected = {"event visible after 0/0", "event invisible after 1/1",
                                               "event visible after 1/1", "event invisible after 2/2"};
    EXPECT_EQ(seen.order, expected);
    EXPECT_EQ(probed.probe->becameVisible, 2);
    EXPECT_EQ(probed.probe->becameInvisible, 2);
    ObjectEventList::Remove(probed.renderer->GetEventList(), record, &seen);
    DestroyObjectImmediately(probed.gameObject);
}
