// A renderer joins the renderer scene exactly while it is enabled, attached and its game object is
// active in the hierarchy, whatever the order of the changes that lead there, and leaves nothing
// behind when it is destroyed.
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Recomputes the rule from the renderer's public state instead of asking the scene, so a wrong
// registration can't confirm itself. The null test must come before IsActive, since a detached
// renderer has no game object to ask; such a renderer gives false.
bool ExpectedInScene(const Renderer& renderer)
{
    return renderer.GetEnabled() && renderer.GetGameObjectPtr() != nullptr && renderer.GetGameObjectPtr()->IsActive();
}

// nodeCount is the total for the whole scene, so a test with two registered renderers passes 2 for
// each of them. The node's fields are compared with the renderer's getters, which also catches a
// change that reached the renderer but not its node.
void ExpectRegistered(const Renderer& renderer, int nodeCount)
{
    const RendererScene& scene = GetRendererScene();
    EXPECT_EQ(scene.GetNodeCount(), nodeCount);
    EXPECT_EQ(renderer.IsInScene(), ExpectedInScene(renderer));
    if (renderer.IsInScene())
    {
        // A handle past the end would make the next line read outside the node array. ASSERT_LT
        // returns from this helper alone; the calling test goes on with the failure recorded.
        ASSERT_LT(renderer.GetSceneHandle(), scene.GetNodeCount());
        const SceneNode& node = scene.GetNodes()[renderer.GetSceneHandle()];
        EXPECT_EQ(node.renderer, static_cast<const BaseRenderer*>(&renderer));
        EXPECT_EQ(node.layer, int32_t(renderer.GetGameObject().GetLayer()));
        EXPECT_EQ(node.GetCastShadows(), renderer.GetCastShadows());
        EXPECT_EQ(node.dynamicOccludee, renderer.GetDynamicOccludee() ? 1 : 0);
        EXPECT_EQ(node.sceneCullingMask, renderer.GetGameObject().GetCullSceneMask());
    }
}
}

TEST(RendererRegistration, EveryOrderOfEnablingAndActivatingEndsWithTheRuleAndOneNode)
{
    GameObject* parent = CreateGameObject("parent", true, "Transform", nullptr);
    GameObject* child = CreateGameObject("child", true, "Transform", nullptr);
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    // The node takes the layer when the renderer is added.
    child->SetLayer(5);
    AddComponentsByName(*child, "MeshRenderer", nullptr);
    MeshRenderer* renderer = child->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetRendererType(), kRendererMesh);
    ExpectRegistered(*renderer, 1);

    enum Step { kDisable, kEnable, kDeactivate, kActivate, kDeactivateParent, kActivateParent };
    // std::next_permutation visits all 720 orders only when it starts from the ascending one, so
    // this list must keep the order of the enum. The loop ends when the sequence wraps round to
    // ascending again, or after the first permutation that failed.
    int steps[] = {kDisable, kEnable, kDeactivate, kActivate, kDeactivateParent, kActivateParent};
    LogCapture log;
    do
    {
        // Every permutation starts from the registered state.
        renderer->SetEnabled(true);
        // The previous permutation may have ended on a disabling or deactivating step, so all
        // three conditions are set back before the next one.
        child->Activate();
        parent->Activate();
        ASSERT_TRUE(renderer->IsInScene());
        for (int step : steps)
        {
            switch (step)
            {
                case kDisable: renderer->SetEnabled(false); break;
                case kEnable: renderer->SetEnabled(true); break;
                case kDeactivate: child->Deactivate(0); break;
                case kActivate: child->Activate(); break;
                case kDeactivateParent: parent->Deactivate(0); break;
                case kActivateParent: parent->Activate(); break;
            }
            // The count is worked out from the current state, not from the step. After
            // kDeactivateParent, kActivate the child is switched on under an inactive parent, so 0
            // nodes are expected until kActivateParent.
            ExpectRegistered(*renderer, ExpectedInScene(*renderer) ? 1 : 0);
            // The same state set again changes nothing.
            renderer->SetEnabled(renderer->GetEnabled());
            ExpectRegistered(*renderer, ExpectedInScene(*renderer) ? 1 : 0);
        }
    } while (std::next_permutation(std::begin(steps), std::end(steps)) && !::testing::Test::HasFailure());
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    // Destroying the parent takes the child and its renderer along, and with them the last node.
    DestroyObjectImmediately(parent);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
}

TEST(RendererRegistration, ARendererAddedDisabledOrToAnInactiveObjectWaitsForTheRule)
{
    GameObject* inactive = CreateGameObject("inactive", false, "Transform", nullptr);
    AddComponentsByName(*inactive, "MeshRenderer", nullptr);
    MeshRenderer* renderer = inactive->QueryComponent<MeshRenderer>();
    EXPECT_FALSE(renderer->IsInScene());

    // With no game object the rule fails whatever the enabled flag says, so switching it off and
    // on must leave the renderer unregistered.
    MeshRenderer* detached = CreateObject<MeshRenderer>();
    detached->SetEnabled(false);
    detached->SetEnabled(true);
    EXPECT_FALSE(detached->IsInScene()) << "no game object, no node";
    GameObject* active = CreateGameObject("active", true, "Transform", nullptr);
    // Disabled before it is attached, so that joining an active object is not enough to register
    // it. From here each of the two renderers misses a different condition.
    detached->SetEnabled(false);
    active->AddComponent(*detached);
    EXPECT_FALSE(detached->IsInScene());
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);

    // Each call supplies the one condition its renderer lacked, which brings the count from 0 to
    // 2.
    detached->SetEnabled(true);
    inactive->Activate();
    ExpectRegistered(*renderer, 2);
    ExpectRegistered(*detached, 2);

    // A shadow mode and occludee flag changed in the scene reach the node.
    detached->SetCastShadows(3);
    detached->SetDynamicOccludee(false);
    ExpectRegistered(*detached, 2);

    DestroyObjectImmediately(inactive);
    ExpectRegistered(*detached, 1);
    // This destroys the component alone; its game object stays alive and is destroyed at the end.
    DestroyObjectImmediately(detached);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
    DestroyObjectImmediately(active);
}
