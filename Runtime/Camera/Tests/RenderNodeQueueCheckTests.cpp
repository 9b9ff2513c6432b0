// The render-node queue's check: each broken count or node record of a queue made by hand is found
// and named, and the queue's release reports the breaks it can still release safely.
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueueCheck.h"
#include "Runtime/Logging/EngineAsserts.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Needed only for its address, which differs from the null cleanup noted for the shared range. The
// case using it restores the null before the release, so the queue never calls it.
void NoCleanup(RenderNode*, int) {}

constexpr const char* kReleaseAssertion = "The render-node queue is inconsistent before its release: ";
}

// All cases share one queue, so each round must leave it empty and consistent for the next.
TEST(RenderNodeQueueCheck, NamesEachBrokenCountAndRecord)
{
    RenderNodeQueue queue;
    RenderNodeMaterial material{nullptr, 2000};
    ShaderPropertySheet* sheets[2] = {nullptr, nullptr};
    uint32_t hashes[4] = {};
    struct Case
    {
        const char* name;
        std::function<void(bool)> breakOrRestore; // true breaks, false restores
        const char* rule;
        bool releasable; // Clear may run on the broken queue: it must then report it
    };
    // The lambdas capture this variable by reference and are built before any node exists. The
    // loop must set it after the appends and before a case runs.
    RenderNode* nodes = nullptr;
    // The first two cases break the sum of the counts: 3 + 0 exceeds the size 2, and so does 2 +
    // 1, though there each count fits on its own.
    const Case cases[] = {
        {"prepared past the size", [&](bool on) { queue.SetPreparedNodeCount(on ? 3 : 0); }, "3 prepared and 0 projector nodes in a size of 2", true},
        {"projectors past the size", [&](bool on) { queue.SetPreparedNodeCount(on ? 2 : 0); queue.SetProjectorNodeCount(on ? 1 : 0); },
         "2 prepared and 1 projector nodes in a size of 2", true},
        {"a node of the shared range with another cleanup",
         [&](bool on) { nodes[1].cleanupCallback = on ? reinterpret_cast<void*>(&NoCleanup) : nullptr; },
         "node 1 lies in the shared-cleanup range but has another cleanup", false},
        {"materials counted without an array", [&](bool on) { nodes[0].materialCount = on ? 1 : 0; },
         "node 0 has materials counted but no material array", false},
        {"a negative material count", [&](bool on) { nodes[1].materialCount = on ? -1 : 0; }, "node 1 has a negative material count", false},
        {"a list bit without its list",
         [&](bool on) { nodes[0].customPropertiesHash = on ? 1u : 0u; nodes[0].customPropertyCount = on ? 2 : 0; },
         "node 0 has the hash word marks a custom-property list", false},
        {"a list without the list bit",
         [&](bool on) { nodes[1].customPropertyList = on ? sheets : nullptr; nodes[1].customPropertyHashes = on ? hashes : nullptr;
                        // The hash word stays 0, so its lowest bit, the list flag, contradicts the
                        // list and the count of 2.
                        nodes[1].customPropertyCount = on ? 2 : 0; },
         "node 1 has custom properties past the one inline sheet", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        queue.AppendNode(RenderNode());
        queue.AppendNode(RenderNode());
        nodes = queue.GetNodes();
        // Covers both nodes with a null cleanup, matching their untouched callbacks.
        queue.NoteSharedCleanup(0, 2, nullptr);
        core::string problem;
        // Proves the queue sound first, so the failure below can only come from the break.
        ASSERT_TRUE(ValidateRenderNodeQueue(queue, problem)) << problem.c_str();
        c.breakOrRestore(true);
        EXPECT_FALSE(ValidateRenderNodeQueue(queue, problem));
        EXPECT_NE(std::string(problem.c_str()).find(c.rule), std::string::npos) << problem.c_str();
        {
            LogCapture log;
            CheckRenderNodeQueueAfterPreparation(queue);
            EXPECT_EQ(CountOccurrences(log.Text(), "The render-node queue is inconsistent after a preparation: "), EngineChecksAsserts() ? 1 : 0)
                << log.Text();
        }
        if (c.releasable)
        {
            LogCapture log;
            queue.Clear(true);
            EXPECT_EQ(CountOccurrences(log.Text(), kReleaseAssertion), EngineChecksAsserts() ? 1 : 0) << log.Text();
            // Nothing is restored here: counts that outlived Clear would fail the next round's
            // opening check.
            continue;
        }
        // The release walks node records, so these must be whole again before Clear runs.
        c.breakOrRestore(false);
        EXPECT_TRUE(ValidateRenderNodeQueue(queue, problem)) << problem.c_str();
        LogCapture log;
        queue.Clear(true);
        EXPECT_EQ(log.Text(), "");
    }
    // A node with its material array is sound.
    RenderNode withMaterial;
    withMaterial.materials = &material;
    withMaterial.materialCount = 1;
    core::string problem;
    queue.AppendNode(withMaterial);
    EXPECT_TRUE(ValidateRenderNodeQueue(queue, problem)) << problem.c_str();
    // The material array is a local of this test, so the node is detached from it before Clear
    // releases what the nodes hold.
    queue.GetNodes()[0].materialCount = 0;
    queue.GetNodes()[0].materials = nullptr;
    queue.Clear(false);
}
