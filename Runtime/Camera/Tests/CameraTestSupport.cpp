#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Threading/ProcessorCount.h"

ZELKO_BEGIN_MANAGED_CLASS(CameraTests::VisibilityProbe, "Assembly-CSharp.dll", "CameraTests", "VisibilityProbe",
                          ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(becameVisible, kManagedFieldPublic)
    ZELKO_FIELD(becameInvisible, kManagedFieldPublic)
    ZELKO_METHOD(OnBecameVisible, kManagedMethodPrivate)
    ZELKO_METHOD(OnBecameInvisible, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ProbedRenderer MakeProbedRenderer(const char* name)
{
    ProbedRenderer made;
    made.gameObject = CreateGameObject(name, false, "Transform", nullptr);
    MonoBehaviour& script = AddScriptBehaviour(*made.gameObject, &CameraTests::VisibilityProbe::s_ManagedClass);
    made.probe = static_cast<CameraTests::VisibilityProbe*>(script.GetInstance());
    AddComponentsByName(*made.gameObject, "MeshRenderer", nullptr);
    made.gameObject->Activate();
    made.renderer = made.gameObject->QueryComponent<MeshRenderer>();
    return made;
}

void CullingTestList::Add(const BaseRenderer* renderer, const AABB& box, int32_t layer, uint32_t flags)
{
    SceneNode node;
    node.renderer = const_cast<BaseRenderer*>(renderer);
    node.layer = layer;
    node.flags = flags;
    nodes.push_back(node);
    bounds.push_back(box);
    output.push_back(-1);
}

RendererCullData CullingTestList::AsCullData() const
{
    RendererCullData data;
    data.nodes = nodes.data();
    data.bounds = bounds.data();
    data.rendererCount = int32_t(nodes.size());
    return data;
}

IndexList CullingTestList::AsOutput()
{
    return IndexList(output.data(), 0, int32_t(output.size()));
}

JobWorkersScope::JobWorkersScope(int workers)
{
    StopJobWorkers();
    CleanupJobSystem();
    if (workers > 0)
    {
        // The main queue takes one worker fewer than the processors it is told of.
        SetProcessorCountOverride(workers + 1);
        InitializeJobSystem();
    }
}

JobWorkersScope::~JobWorkersScope()
{
    StopJobWorkers();
    CleanupJobSystem();
    SetProcessorCountOverride(0);
    InitializeJobSystem();
}
