#pragma once
// What the renderer scene and culling tests share: renderers on game objects with a script that
// counts its visibility messages, a drawable of a type no component uses for the culling lists,
// and the job system restarted with a chosen number of workers.
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include <string>
#include "Runtime/Shaders/SharedMaterialData.h"
#include <vector>

class GameObject;
class MeshRenderer;
class RecordingGfxDevice;

namespace CameraTests
{
// Counts the "OnBecameVisible" and "OnBecameInvisible" messages its game object receives.
struct VisibilityProbe : ZelkoEngine::MonoBehaviour
{
    int32_t becameVisible;
    int32_t becameInvisible;

    void OnBecameVisible() { ++becameVisible; }
    void OnBecameInvisible() { ++becameInvisible; }
    ZELKO_MANAGED_CLASS();
};
}

// An active game object with a transform, a mesh renderer and a visibility probe.
struct ProbedRenderer
{
    GameObject* gameObject = nullptr;
    MeshRenderer* renderer = nullptr;
    CameraTests::VisibilityProbe* probe = nullptr;
};
ProbedRenderer MakeProbedRenderer(const char* name);

// The indices a culling pass left in the list, in its order.
inline std::vector<int32_t> Visible(const IndexList& list)
{
    return std::vector<int32_t>(list.indices, list.indices + list.size);
}

// A drawable that only culling sees: renderer type 4, which no component of this system uses
// (or another type, for the tests of types without callbacks).
class CullingTestRenderer : public BaseRenderer
{
public:
    explicit CullingTestRenderer(RendererType type = kRendererTilemap) : BaseRenderer(type) {}
    void SetTypeForTest(RendererType type) { SetFlagBits(0, 6, uint32_t(type)); }
};

// A test drawable with materials: each slot names shared material data the test owns (null: a
// material that is not loaded) and whether its data is ready for a job. Its prepare callbacks
// (type 4) run the four fill operations in the prepare order; the job one uses the job-safe
// materials fill and, when that fails, releases what the node took.
class PreparedTestRenderer : public CullingTestRenderer
{
public:
    struct Slot
    {
        SharedMaterialData* data = nullptr;
        bool ready = true;
        int32_t renderQueue = -1;
    };
    std::vector<Slot> slots;
    std::vector<ShaderPropertySheet*> perMaterialSheets;
    int32_t lightProbeHint = 5;
    int32_t layer = 0;

    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return int(slots.size()); }
    int32_t GetMaterialID(int index) const override { return slots[size_t(index)].data != nullptr ? index + 1 : 0; }
    void SetCustomProperties(ShaderPropertySheet* sheet);
    void SetTransformForTest(const AABB& world) { m_WorldAABB = world; }
    void SetLightProbeUsage(uint32_t usage) { SetFlagBits(kLightProbeUsageShift, 3, usage); }

    // Registers the type-4 callbacks (the destructor-free table entry stays until Unregister).
    static void RegisterCallbacks();
    static void UnregisterCallbacks();
    // Prepare calls so far, by kind, across threads.
    static int JobPrepareCalls();
    static int MainPrepareCalls();
    static void ResetCallCounts();

protected:
    SharedMaterialData* RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const override;
};

// Nodes and boxes for a culling list, with room for the visible indices of every node.
struct CullingTestList
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> output;

    void Add(const BaseRenderer* renderer, const AABB& box, int32_t layer = 0, uint32_t flags = 0);
    RendererCullData AsCullData() const;
    IndexList AsOutput();
};

// Stops the engine's job system and starts it with the given number of workers (0: none, so
// jobs run on the caller); the destructor restores the default job system.
class JobWorkersScope
{
public:
    explicit JobWorkersScope(int workers);
    ~JobWorkersScope();
    JobWorkersScope(const JobWorkersScope&) = delete;
    JobWorkersScope& operator=(const JobWorkersScope&) = delete;
};

// A render test's screen: the recording device's back buffer as colour and depth surfaces of the
// size (one sample) and the screen manager's rendering size; the size before comes back when the
// scope goes.
class RecordingScreenScope
{
public:
    RecordingScreenScope(RecordingGfxDevice& device, int width, int height);
    ~RecordingScreenScope();
    RecordingScreenScope(const RecordingScreenScope&) = delete;
    RecordingScreenScope& operator=(const RecordingScreenScope&) = delete;

private:
    int m_Width = 0;
    int m_Height = 0;
};
