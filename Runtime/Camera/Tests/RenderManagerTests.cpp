// The render manager's camera registry: on-screen cameras in ascending depth with equal depths in
// enabling order, changes deferred while a camera loop runs, the current camera after a removal,
// and no cap on the number of cameras.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Exercises the shared render manager through real game objects: activating or deactivating an
// object is what adds its camera to the list or takes it out. Make builds and remembers the
// objects, the tests switch them on and off, and Order turns the resulting list into a string to
// compare. SetInsideRenderOrCull(true) stands in for a running camera loop; clearing it and then
// calling ApplyPendingCameraChanges ends that loop. Since the manager outlives a test, TearDown
// has to put its state back.
class RenderManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The flag is cleared before the objects are destroyed, so their cameras leave the list at
        // once instead of waiting as pending removals into the next test.
        GetRenderManager().SetInsideRenderOrCull(false);
        GetRenderManager().SetCurrentCamera(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
    }
    Camera* Make(const char* name, float depth)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "Camera", nullptr);
        // Depth is set before the tests activate the object, so the camera is sorted by its final
        // depth when it joins.
        object->QueryComponent<Camera>()->SetDepth(depth);
        m_Objects.push_back(object);
        return object->QueryComponent<Camera>();
    }
    // The names of the on-screen cameras in list order.
    static std::string Order()
    {
        std::string names;
        for (int32_t id : GetRenderManager().GetOnscreenCameras())
        {
            const Camera* camera = dynamic_pptr_cast<Camera>(Object::IDToPointer(id));
            // An id that no longer resolves to a camera shows as "?", so a stale entry makes the
            // comparison fail instead of crashing.
            names += camera != nullptr ? camera->GetGameObject().GetName() : "?";
        }
        return names;
    }
    std::vector<GameObject*> m_Objects;
};
}

TEST_F(RenderManagerTest, AddRemoveAndReAddStepsInsideAndOutsideRendering)
{
    Camera* a = Make("A", 0.0f);
    Camera* b = Make("B", 1.0f);
    Camera* c = Make("C", 0.0f);
    Camera* d = Make("D", -1.0f);
    auto object = [](Camera* camera) -> GameObject& { return camera->GetGameObject(); };
    struct Step
    {
        enum Kind { kActivate, kDeactivate, kInside, kOutsideAndApply } kind;
        Camera* camera;
        const char* order;
    } const steps[] = {
        {Step::kActivate, a, "A"},
        {Step::kActivate, b, "AB"},
        {Step::kActivate, c, "ACB"},  // equal depth: after the earlier one
        {Step::kActivate, d, "DACB"},
        {Step::kInside, nullptr, "DACB"},
        {Step::kDeactivate, a, "DACB"},  // deferred
        {Step::kActivate, a, "DACB"},    // the removal is taken back by a new addition
        {Step::kDeactivate, b, "DACB"},
        {Step::kOutsideAndApply, nullptr, "DCA"},  // A joined again after C of its depth
        {Step::kDeactivate, d, "CA"},
        {Step::kActivate, d, "DCA"},
        {Step::kInside, nullptr, "DCA"},
        {Step::kActivate, b, "DCA"},  // joins at the loop's end
        {Step::kOutsideAndApply, nullptr, "DCAB"},
    };
    // The steps build on each other, so their order matters. A's removal and return inside the
    // loop cost it its old place: DACB becomes DCA, with A behind C at depth 0, where merely
    // cancelling the removal would have given DAC.
    for (const Step& step : steps)
    {
        switch (step.kind)
        {
            case Step::kActivate: object(step.camera).Activate(); break;
            case Step::kDeactivate: object(step.camera).Deactivate(kDefaultAwakeFromLoad); break;
            case Step::kInside: GetRenderManager().SetInsideRenderOrCull(true); break;
            case Step::kOutsideAndApply:
                GetRenderManager().SetInsideRenderOrCull(false);
                GetRenderManager().ApplyPendingCameraChanges();
                break;
        }
        EXPECT_EQ(Order(), step.order) << "after a step to " << step.order;
    }
    EXPECT_EQ(GetRenderManager().GetCameraCount(), 4);
    std::vector<Camera*> all(4, nullptr);
    // ASSERT stops the test here if fewer cameras were written, before the null entries are
    // compared.
    ASSERT_EQ(GetRenderManager().GetAllCameras(all.data(), 4), 4);
    EXPECT_EQ(all[0], d);
    EXPECT_EQ(all[1], c);
    EXPECT_EQ(all[3], b);
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent)
{
    Camera* a = Make("A", 2.0f);
    Camera* b = Make("B", 1.0f);
    a->GetGameObject().Activate();
    b->GetGameObject().Activate();
    RenderManager& manager = GetRenderManager();
    // A has the greater depth, so the list is B, A and the current camera is not the first one.
    manager.SetCurrentCamera(a);
    manager.SetInsideRenderOrCull(true);
    a->GetGameObject().Deactivate(kDefaultAwakeFromLoad);
    EXPECT_EQ(manager.GetCurrentCamera(), a) << "inside rendering the current camera stays";
    manager.SetInsideRenderOrCull(false);
    manager.ApplyPendingCameraChanges();
    EXPECT_EQ(manager.GetCurrentCamera(), b);
    // The flag is off now, so the removal acts immediately and needs no ApplyPendingCameraChanges.
    b->GetGameObject().Deactivate(kDefaultAwakeFromLoad);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr) << "no on-screen camera left";
}

TEST_F(RenderManagerTest, MoreThanSixtyFourCamerasRegisterAndADestroyedOneIsSkipped)
{
    // Counts are taken relative to this value, so cameras already registered do not upset the
    // test.
    const int before = GetRenderManager().GetCameraCount();
    for (int i = 0; i < 70; ++i)
        Make("Many", float(i % 3))->GetGameObject().Activate();
    EXPECT_EQ(GetRenderManager().GetCameraCount(), before + 70);
    float last = -1e9f;
    for (int32_t id : GetRenderManager().GetOnscreenCameras())
        if (const Camera* camera = dynamic_pptr_cast<Camera>(Object::IDToPointer(id)))
        {
            // Depths repeat 0, 1, 2, so neighbours are often equal and the check must allow
            // equality.
            EXPECT_LE(last, camera->GetDepth());
            last = camera->GetDepth();
        }
    GetRenderManager().SetInsideRenderOrCull(true);
    // The last camera has i = 69 and depth 0, so its entry lies among the depth 0 cameras, not at
    // the list's end.
    DestroyObjectImmediately(m_Objects.back());
    // Dropped from the list so that TearDown does not destroy the object a second time.
    m_Objects.pop_back();
    // Sized to the exact count, which still includes the destroyed camera; a spare slot would stay
    // null and be counted below.
    std::vector<Camera*> all(size_t(GetRenderManager().GetCameraCount()), nullptr);
    GetRenderManager().GetAllCameras(all.data(), int(all.size()));
    EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 1) << "the removal waits: the gone camera is written as null";
    GetRenderManager().SetInsideRenderOrCull(false);
    GetRenderManager().ApplyPendingCameraChanges();
    EXPECT_EQ(GetRenderManager().GetCameraCount(), before + 69);
}
