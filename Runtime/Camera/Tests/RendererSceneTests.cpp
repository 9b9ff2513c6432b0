// The renderer scene's adding and removing, driven by real mesh renderers that are enabled,
// disabled, activated, deactivated and destroyed, with the scene walked (add/remove prevented) in
// between. After every sequence each live renderer owns exactly one node while it is enabled and
// active, and the node names it.
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererSceneCheck.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <functional>
#include <sstream>

namespace
{
constexpr int kRenderers = 3;
// Differs from -1, the handle of a live renderer that has no node, so the tables can tell the two
// apart.
constexpr int kDestroyed = -2;

// Three registered renderers, at handles 0, 1 and 2.
class RendererSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scene is shared by all tests in the process. A leftover node would shift the handles
        // that the step tables count on.
        ASSERT_EQ(Scene().GetNodeCount(), 0) << "an earlier test left nodes behind";
        for (int i = 0; i < kRenderers; ++i)
        {
            made[i] = MakeProbedRenderer(("renderer" + std::to_string(i)).c_str());
            // Handles are given out in the order of registration, so renderer i starts at handle i
            // and the steps can use one number for both.
            ASSERT_EQ(made[i].renderer->GetSceneHandle(), i);
        }
    }
    void TearDown() override
    {
        // Preventing is counted, so each earlier prevent needs its own release. Steps such as "P
        // d0" end while still prevented, and the destruction below would then queue its removals
        // instead of making them.
        while (Scene().IsAddRemovePrevented())
            Scene().SetPreventAddRemove(false);
        for (ProbedRenderer& r : made)
            if (r.gameObject != nullptr)
                DestroyObjectImmediately(r.gameObject);
        // Carries out removals that the steps left queued, as "P d0" does; without it their nodes
        // would still be counted below. The entries of made keep their old pointers, so SetUp must
        // run before this function is called again.
        Scene().ApplyPendingAddRemove();
        EXPECT_EQ(Scene().GetNodeCount(), 0);
    }
    static RendererScene& Scene() { return GetRendererScene(); }

    // One step per word: P prevent, A allow, U apply, N the frame's visibility step, dN disable, eN enable, iN deactivate the
    // game object, aN activate it, xN destroy the renderer component, kN free the renderer
    // without deactivating it (taken off its game object first), RN remove handle N directly.
    void Run(const std::string& steps)
    {
        std::istringstream words(steps);
        std::string word;
        while (words >> word)
        {
            // A word of one letter gets 0, which its step ignores. The rest of the word is parsed
            // as a signed number, so "R-1" passes -1 to RemoveRenderer.
            const int n = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
            switch (word[0])
            {
                case 'P': Scene().SetPreventAddRemove(true); break;
                case 'A': Scene().SetPreventAddRemove(false); break;
                case 'U': Scene().ApplyPendingAddRemove(); break;
                case 'N': Scene().NotifyInvisible(); break;
                case 'd': made[n].renderer->SetEnabled(false); break;
                case 'e': made[n].renderer->SetEnabled(true); break;
                case 'i': made[n].gameObject->Deactivate(0); break;
                case 'a': made[n].gameObject->Activate(); break;
                case 'x':
                    DestroyObjectImmediately(made[n].renderer);
                    // The cleared pointer makes Handles report kDestroyed and keeps the node check
                    // from reading a dead renderer. The game object remains for TearDown to
                    // destroy.
                    made[n].renderer = nullptr;
                    break;
                case 'k':
                {
                    GameObject& owner = *made[n].gameObject;
                    // The component leaves its owner first, so that the owner doesn't keep a
                    // pointer to it when TearDown destroys the game object.
                    owner.RemoveComponentAtIndex(owner.GetComponentIndex(made[n].renderer));
                    DeleteObject(made[n].renderer);
                    made[n].renderer = nullptr;
                    break;
                }
                case 'R': Scene().RemoveRenderer(n); break;
                // FAIL leaves Run and drops the remaining words, but the calling test continues.
                default: FAIL() << "unknown step " << word;
            }
        }
    }
    std::vector<int> Handles() const
    {
        std::vector<int> handles;
        for (const ProbedRenderer& r : made)
            handles.push_back(r.renderer != nullptr ? r.renderer->GetSceneHandle() : kDestroyed);
        return handles;
    }
    // Every handle names a node of its renderer, and every node without a pending removal is
    // named by exactly one handle.
    void ExpectNodesMatchHandles() const
    {
        // Two checks together prove a one-to-one match. Each handle's node points back at its
        // renderer, so two renderers can't share a node, and equal counts then leave no unmarked
        // node without an owner.
        const RendererScene& scene = GetRendererScene();
        int named = 0;
        for (const ProbedRenderer& r : made)
        {
            // A renderer whose removal or addition is still queued holds -1 and has no node to
            // compare.
            if (r.renderer == nullptr || r.renderer->GetSceneHandle() == -1)
                continue;
            const int handle = r.renderer->GetSceneHandle();
            ASSERT_LT(handle, scene.GetNodeCount());
            EXPECT_EQ(scene.GetNodes()[handle].renderer, static_cast<const BaseRenderer*>(r.renderer));
            ++named;
        }
        // Marked nodes are left out because their renderers have already given up the handle.
        // After "P d0" there are 3 nodes, one of them marked, so 2 live nodes face 2 named ones.
        int live = 0;
        for (int i = 0; i < scene.GetNodeCount(); ++i)
            live += (scene.GetNodes()[i].flags & SceneNode::kRemovalPending) == 0 ? 1 : 0;
        EXPECT_EQ(live, named);
    }

    ProbedRenderer made[kRenderers];
};

struct SceneCase
{
    const char* name;
    const char* steps;
    std::vector<int> handles;  // per renderer; -1 none, kDestroyed for a destroyed one
    int nodes;
    // Compared both with the length of the scene's removal queue and with the number of nodes
    // carrying the mark, so the two records must agree.
    int pendingRemovals;
    int invalidHandleErrors;
};

TEST_F(RendererSceneTest, AddRemoveAndPreventSequencesKeepOneNodePerRegisteredRenderer)
{
    // The expected handles reveal the order in which the queues are applied. In "P d0 e0 A U" the
    // removal comes first: renderer 2 moves to 0 and renderer 0 is added at 2, giving {2, 1, 0};
    // adding first would give {0, 1, 2}. In "d1 P d0 e1 A U" the addition comes first: renderer 1
    // is added at 2, then moves into hole 0, giving {-1, 0, 1}; removing first would give {-1, 1,
    // 0}.
    const SceneCase cases[] = {
        {"a removal moves the last node into the hole", "d0", {-1, 1, 0}, 2, 0, 0},
        {"removing the last node moves nothing", "d2", {0, 1, -1}, 2, 0, 0},
        {"every node removed", "d1 d0 d2", {-1, -1, -1}, 0, 0, 0},
        {"a removal while prevented keeps the node, marked", "P d0", {-1, 1, 2}, 3, 1, 0},
        {"a queued removal is applied once allowed", "P d0 A U", {-1, 1, 0}, 2, 0, 0},
        {"the frame's visibility step applies the queues", "P d0 e0 d1 A N", {1, -1, 0}, 2, 0, 0},
        {"a second removal of a handle is not queued twice", "P d0 R0 R0", {-1, 1, 2}, 3, 1, 0},
        {"removed then added while prevented: added after its removal", "P d0 e0 A U", {2, 1, 0}, 3, 0, 0},
        {"deactivated then activated while prevented", "P i0 a0 A U", {2, 1, 0}, 3, 0, 0},
        {"an addition not behind a removal is made first", "d1 P d0 e1 A U", {-1, 0, 1}, 2, 0, 0},
        {"handle -1 and handle = count are refused", "R-1 R3", {0, 1, 2}, 3, 0, 2},
        {"disabled again before its addition was applied", "P d0 e0 d0 A U", {-1, 1, 0}, 2, 0, 0},
        {"destroyed with its addition pending", "d0 P e0 x0 A U", {kDestroyed, 1, 0}, 2, 0, 0},
        {"freed without deactivation with its addition pending", "d0 P e0 k0 A U", {kDestroyed, 1, 0}, 2, 0, 0},
        {"destroyed in the scene while prevented", "P x1 A U", {0, kDestroyed, 1}, 2, 0, 0},
        {"freed in the scene without deactivation", "k0", {kDestroyed, 1, 0}, 2, 0, 0},
        {"a node queued for removal moved by an immediate removal", "P d2 A d0 U", {-1, 0, -1}, 1, 0, 0},
    };
    for (const SceneCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilds the three renderers so that each case starts from handles 0, 1 and 2. The
        // framework's own calls cover the setup before the first case and the cleanup after the
        // last.
        TearDown();
        SetUp();
        // Opened after the setup and before the steps, so messages from rebuilding the scene are
        // not counted.
        LogCapture log;
        Run(c.steps);
        // In "P d2 A d0 U" the immediate removal of node 0 moves the marked node 2 into its place.
        // The queued removal has to follow it from 2 to 0; then applying it moves renderer 1 into
        // 0 and leaves one node.
        EXPECT_EQ(Handles(), c.handles);
        EXPECT_EQ(Scene().GetNodeCount(), c.nodes);
        EXPECT_EQ(Scene().GetPendingRemovalCount(), c.pendingRemovals);
        int marked = 0;
        for (int i = 0; i < Scene().GetNodeCount(); ++i)
            marked += (Scene().GetNodes()[i].flags & SceneNode::kRemovalPending) != 0 ? 1 : 0;
        EXPECT_EQ(marked, c.pendingRemovals);
        ExpectNodesMatchHandles();
        int invalid = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            invalid += entry.message == "Invalid SceneHandle" ? 1 : 0;
        EXPECT_EQ(invalid, c.invalidHandleErrors);
        // The count above looks at one message; this one makes sure that nothing else was logged.
        EXPECT_EQ(int(log.Entries().size()), c.invalidHandleErrors) << log.Text();
    }
}

// A record broken on purpose is found and named by the check, and the scene's own next step
// reports it as an assertion where the engine checks them; restored, the scene passes again.
TEST_F(RendererSceneTest, TheCheckFindsEachBrokenRecordAndTheNextStepAssertsIt)
{
    struct Case
    {
        const char* name;
        const char* before;                         // steps that set the scene up
        std::function<void(bool)> breakOrRestore;   // true breaks, false restores
        std::function<void()> step;                 // a step of the scene that runs its check
        const char* rule;
    };
    auto apply = [] { Scene().ApplyPendingAddRemove(); };
    // The lambdas capture this variable by reference, so they see the array of the scene rebuilt
    // for their case and not the null pointer it holds while the table is made.
    SceneNode* nodes = nullptr;
    // The first two cases run their check by applying the queues. The third is set up with "P", so
    // its step disables renderer 1 and thereby queues a second removal while queued removal 0
    // still names the unmarked node.
    const Case cases[] = {
        {"a renderer's handle names another node", "", [&](bool on) { made[1].renderer->SetSceneHandle(on ? 2 : 1); }, apply,
         "node 1's renderer holds scene handle 2"},
        {"a node marked for removal without a queued removal", "",
         [&](bool on) { nodes[0].flags = on ? nodes[0].flags | SceneNode::kRemovalPending : nodes[0].flags & ~SceneNode::kRemovalPending; },
         apply, "node 0 is marked removal-pending but no removal is queued"},
        {"a queued removal of a node that lost its mark", "P d0",
         [&](bool on) { nodes[0].flags = on ? nodes[0].flags & ~SceneNode::kRemovalPending : nodes[0].flags | SceneNode::kRemovalPending; },
         [&] { Run("d1"); }, "queued removal 0 names node 0, which is not marked removal-pending"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Run(c.before);
        // Must come after the setup steps and before the record is broken, because breakOrRestore
        // writes through this pointer.
        nodes = Scene().GetNodes();
        core::string problem;
        // The scene has to pass before it is broken, otherwise the failure below could come from
        // the setup.
        ASSERT_TRUE(ValidateRendererScene(Scene(), problem)) << problem.c_str();
        c.breakOrRestore(true);
        EXPECT_FALSE(ValidateRendererScene(Scene(), problem));
        EXPECT_NE(std::string(problem.c_str()).find(c.rule), std::string::npos) << problem.c_str();
        {
            LogCapture log;
            c.step();
            // The check reports through an assertion, so one message is expected where the engine
            // checks assertions and none elsewhere. In both cases the step has to get through on a
            // broken scene.
            EXPECT_EQ(CountOccurrences(log.Text(), "The renderer scene is inconsistent: "), EngineChecksAsserts() ? 1 : 0) << log.Text();
            if (EngineChecksAsserts())
            {
                EXPECT_NE(log.Text().find(c.rule), std::string::npos) << log.Text();
            }
        }
        // Restored before the next TearDown, which removes the nodes through these same handles
        // and marks.
        c.breakOrRestore(false);
        EXPECT_TRUE(ValidateRendererScene(Scene(), problem)) << problem.c_str();
    }
}

TEST_F(RendererSceneTest, ANodeFreedWhileQueuedForRemovalIsNotNotified)
{
    // Visible last frame, so the walk below would tell it that it became invisible.
    const int handle = made[1].renderer->GetSceneHandle();
    CullingOutput visible;
    int32_t index = handle;
    // One list with a single index is enough to report the node as visible; the other lists stay
    // empty.
    visible.visible[1] = IndexList(&index, 1, 1);
    Scene().NotifyVisible(visible);
    // Closes the frame in which the node was seen. The renderer stays visible, since it was
    // reported in this frame, and has heard of it once.
    Scene().NotifyInvisible();
    EXPECT_EQ(made[1].probe->becameVisible, 1);
    // While prevented, the destruction below can't take the node out of the array, which leaves a
    // queued node whose renderer is gone.
    Scene().SetPreventAddRemove(true);
    Run("x1");
    EXPECT_EQ(made[1].probe->becameInvisible, 1) << "a visible renderer leaving the scene hears it once";
    // The node has to drop its pointer at once, because the memory of the renderer is gone before
    // the queued removal is applied.
    EXPECT_EQ(Scene().GetNodes()[handle].renderer, nullptr);
    Scene().SetPreventAddRemove(false);
    // This step applies the queued removal, bringing the count from 3 to 2, and nobody is left to
    // be told about the old node.
    Scene().NotifyInvisible();
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    ExpectNodesMatchHandles();
}

TEST_F(RendererSceneTest, DestroyAllNodesEmptiesTheSceneAndForgetsEveryHandle)
{
    Scene().SetPreventAddRemove(true);
    // Fills both queues: removals of nodes 0 and 1 and an addition of renderer 0, while renderer 2
    // stays in the scene untouched. All three situations must end with handle -1.
    Run("d0 e0 d1");
    ASSERT_EQ(Scene().GetPendingAddCount(), 1);
    Scene().SetPreventAddRemove(false);
    Scene().DestroyAllNodes();
    EXPECT_EQ(Scene().GetNodeCount(), 0);
    EXPECT_EQ(Scene().GetPendingAddCount(), 0);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 0);
    EXPECT_EQ(Handles(), (std::vector<int>{-1, -1, -1}));
    // Nothing comes back on its own; the registration rule adds the enabled ones again.
    Scene().ApplyPendingAddRemove();
    EXPECT_EQ(Scene().GetNodeCount(), 0);
    // Renderer 1 is still disabled, so the refresh adds 0 and 2 and leaves it out.
    for (ProbedRenderer& r : made)
        r.renderer->RefreshSceneRegistration();
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    ExpectNodesMatchHandles();
}

TEST_F(RendererSceneTest, TheImmediateListReleasesItsRenderersAndCountsWithThePreventCount)
{
    struct CountedRenderer : BaseRenderer
    {
        explicit CountedRenderer(int& released) : m_Released(released) {}
        // Counts destructions in a variable outside the object, so the test can read the result
        // after the renderers are gone.
        ~CountedRenderer() override { ++m_Released; }
        int& m_Released;
    };
    int released = 0;
    IntermediateRenderers& immediate = Scene().GetImmediateRenderers();
    for (int i = 0; i < 3; ++i)
    {
        // The list takes ownership of the raw pointer; ClearImmediateRenderers destroys the
        // renderer, so the test must not delete it. Each node needs its entry in bounds at the
        // same index.
        immediate.nodes.emplace_back().renderer = new CountedRenderer(released);
        immediate.bounds.emplace_back();
    }
    // The counter is compared with its value at this point, so the test doesn't depend on where it
    // starts.
    const int32_t counter = immediate.counter;
    Scene().SetPreventAddRemove(true);
    EXPECT_EQ(immediate.counter, counter + 1);
    Scene().SetPreventAddRemove(false);
    EXPECT_EQ(immediate.counter, counter);
    Scene().ClearImmediateRenderers();
    EXPECT_EQ(released, 3);
    EXPECT_EQ(immediate.GetCount(), 0);
    EXPECT_EQ(immediate.bounds.size(), 0u);
}

}
