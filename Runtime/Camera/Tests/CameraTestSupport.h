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
#include <vector>

class GameObject;
class MeshRenderer;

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

// A drawable that only culling sees: renderer type 4, which no component of this system uses.
class CullingTestRenderer : public BaseRenderer
{
public:
    CullingTestRenderer() : BaseRenderer(kRendererTilemap) {}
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
