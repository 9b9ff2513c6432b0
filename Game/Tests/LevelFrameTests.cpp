// Level 1-1 played in this process over the recording device, from the title menu through the
// intro flight to frame 760 (after the first goal at frame 740), as the player plays the recorded
// intro. While frame 760 renders, each forward pass handed to the device is observed: what the
// scene holds at that moment is taken apart by the tests' own arithmetic (the camera's frustum
// planes from its matrices, each renderer's world bounds, each object's lights), and compared with
// the render nodes culling made and with the draws the device was handed. Two earlier frames give
// where ActorA's body lies on screen, which the player's Mesa frames of the same input are read at.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "Game/Gameplay/Tests/LevelRunSupport.h"
#include "Game/Tests/InProcessLevelRun.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/Tests/Support/ChildProcess.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr long long kObservedFrame = 760;
// Frames in the level before its first ball, while the camera holds still over the field and the
// actors play their idle loops (a second long): a captured frame shows what the frame before it
// or the frame itself drew, so both of each pair are seen. 580 and 595 lie half a loop apart.
constexpr long long kBodyFrames[] = {579, 580, 594, 595};
constexpr int kFirstBodyCapture = 580, kSecondBodyCapture = 595;
// Queues above this one are drawn back to front.
constexpr int kLastOpaqueQueue = 2500;
// The quality level "High" the data runs at: no additive pixel light (a phone's budget), so the
// point lights that reach an object light it per vertex in its base pass.
constexpr int kPixelLightCount = 0;
// The point lights past the pixel lights that the base pass takes per vertex before the rest go
// into the object's harmonics.
constexpr int kVertexLightSlots = 4;

// One renderer of the scene as the test finds it while a pass is handed to the device.
struct SeenRenderer
{
    int instanceID = 0;
    std::string name;
    Matrix4x4f world;
    AABB bounds;
    AABB localBounds;
    int layer = 0;
    int subMeshCount = 0;
    // Each sub-mesh's first index byte and index count, as a draw of it hands them to the device.
    std::vector<std::pair<uint32_t, uint32_t>> subMeshRanges;
    struct Slot
    {
        std::string material;
        const Shader* shader = nullptr;
        int queue = 0;
    };
    std::vector<Slot> slots;
};

struct SeenLight
{
    int type = 0;
    Vector3f position;
    float range = 0.0f;
    int renderMode = 0;
    uint32_t cullingMask = 0;
    // Intensity times the colour's luminance (0.3, 0.59, 0.11).
    float brightness = 0.0f;
};

// One forward pass of one camera, as it was handed to the device.
struct ObservedPass
{
    const Camera* camera = nullptr;
    Matrix4x4f worldToClip;
    Vector3f cameraPosition;
    uint32_t cullingMask = 0;
    // The device's buffer draws before the pass's jobs ran.
    size_t firstDraw = 0;
    // The renderers of the scene's render nodes (culling's visible renderers), in node order.
    std::vector<int> nodeRenderers;
    // The pass's objects: node renderer, material slot and sub-mesh.
    struct Object
    {
        int renderer = 0;
        int material = 0;
        int subMesh = 0;
    };
    std::vector<Object> objects;
    // Every mesh renderer in the scene with a mesh, and every enabled light.
    std::map<int, SeenRenderer> renderers;
    std::vector<SeenLight> lights;
};

struct ObservedFrame
{
    std::vector<ObservedPass> passes;
    std::vector<RecordingGfxDevice::BufferDraw> draws;
};

std::string NameOf(const Zelko::Component& component)
{
    return component.GetGameObjectPtr() != nullptr ? component.GetGameObject().GetName() : "?";
}

int QueueOf(const Material& material, const Shader* shader)
{
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    const Tessik::IntShader* model = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (model == nullptr)
        return Tessik::IntShader::kDefaultRenderQueue;
    bool vertexLit = false;
    return model->GetRenderQueue(std::max(0, ChooseForwardSubShader(*shader, false, false, vertexLit)));
}

void SeeScene(ObservedPass& pass)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(MeshRenderer::GetTypeStatic(), found, false);
    for (Object* object : found)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        Mesh* mesh = renderer.GetCachedMesh();
        if (!renderer.IsInScene() || mesh == nullptr)
            continue;
        SeenRenderer seen;
        seen.instanceID = renderer.GetInstanceID();
        seen.name = NameOf(renderer);
        seen.world = renderer.GetWorldMatrix();
        renderer.GetWorldAABB(seen.bounds);
        renderer.GetLocalAABB(seen.localBounds);
        seen.layer = renderer.GetLayer();
        seen.subMeshCount = int(mesh->GetSubMeshCount());
        for (size_t i = 0; i < mesh->GetSubMeshCount(); ++i)
        {
            const DrawBuffersRange range = mesh->GetSubMeshDrawRange(i, false);
            seen.subMeshRanges.push_back({range.firstIndexByte, range.indexCount});
        }
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            SeenRenderer::Slot slot;
            if (const Material* material = renderer.GetMaterial(i))
            {
                slot.material = material->GetName();
                slot.shader = material->GetShader();
                slot.queue = QueueOf(*material, slot.shader);
            }
            seen.slots.push_back(slot);
        }
        pass.renderers[seen.instanceID] = seen;
    }
    found.clear();
    Object::FindObjectsOfType(Light::GetTypeStatic(), found, false);
    for (Object* object : found)
    {
        Light& light = *static_cast<Light*>(object);
        if (!light.GetEnabled() || light.GetGameObjectPtr() == nullptr || !light.GetGameObject().IsActive())
            continue;
        SeenLight seen;
        seen.type = light.GetLightType();
        seen.position = light.GetGameObject().QueryComponent<Transform>()->GetPosition();
        seen.range = light.GetRange();
        seen.renderMode = light.GetRenderMode();
        seen.cullingMask = light.GetCullingMask();
        const ColorRGBAf& colour = light.GetColor();
        seen.brightness = light.GetIntensity() * (0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b);
        pass.lights.push_back(seen);
    }
}

// The pixels (columns x0 to x1 and rows y0 to y1, rows from the top, inclusive) that a box covers.
struct PixelBox
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool IsEmpty() const { return x1 < x0 || y1 < y0; }
    void Add(const PixelBox& other)
    {
        if (other.IsEmpty())
            return;
        *this = IsEmpty() ? other : PixelBox{std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
    }
};

// The camera that draws a layer onto the screen: enabled, active, without a target texture, the
// deepest of those whose mask holds the layer; null when there is none.
const Camera* ScreenCameraDrawing(int layer)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(Camera::GetTypeStatic(), found, false);
    const Camera* camera = nullptr;
    for (Object* object : found)
    {
        const Camera& candidate = *static_cast<Camera*>(object);
        if (candidate.GetGameObjectPtr() == nullptr || !candidate.GetEnabled() || !candidate.GetGameObject().IsActive() || candidate.GetTargetTexture() != nullptr ||
            (candidate.GetCullingMask() & (1u << layer)) == 0)
            continue;
        if (camera == nullptr || candidate.GetDepth() > camera->GetDepth())
            camera = &candidate;
    }
    return camera;
}

// Where the body under the actor's path (its "Body" child with every renderer below it) is drawn
// by the level's camera: the camera without a target texture whose mask draws the body's layer,
// the deepest of them. The corners of the renderers' world boxes are projected by the camera onto
// the screen, and the box is widened by a pixel each way
// for the rasteriser's edge rule. Empty when the body or such a camera is missing or the body is
// behind the camera. The camera's world-to-clip matrix comes back through cameraWorldToClip.
PixelBox BodyOnScreen(const char* actorPath, Matrix4x4f* cameraWorldToClip)
{
    Transform* actor = FindGameObjectByPath(actorPath);
    Transform* body = actor != nullptr ? actor->FindRelativeTransformWithPath("Body", false) : nullptr;
    if (body == nullptr)
        return PixelBox();
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(MeshRenderer::GetTypeStatic(), found, false);
    std::vector<MeshRenderer*> parts;
    for (Object* object : found)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        if (!renderer.IsInScene() || renderer.GetGameObjectPtr() == nullptr)
            continue;
        for (const Transform* t = renderer.GetGameObject().QueryComponent<Transform>(); t != nullptr; t = t->GetParent())
            if (t == body)
            {
                parts.push_back(&renderer);
                break;
            }
    }
    const Camera* camera = ScreenCameraDrawing(body->GetGameObject().GetLayer());
    if (camera == nullptr || parts.empty())
        return PixelBox();
    *cameraWorldToClip = camera->GetWorldToClipMatrix();
    const float screenHeight = float(InProcessLevelRun::Settings().screenHeight);
    PixelBox covered;
    for (MeshRenderer* part : parts)
    {
        AABB box;
        part->GetWorldAABB(box);
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f p(box.m_Center.x + ((corner & 1) ? box.m_Extent.x : -box.m_Extent.x),
                             box.m_Center.y + ((corner & 2) ? box.m_Extent.y : -box.m_Extent.y),
                             box.m_Center.z + ((corner & 4) ? box.m_Extent.z : -box.m_Extent.z));
            bool projected = false;
            const Vector3f screen = camera->WorldToScreen(p, Camera::kMonoEye, &projected);
            if (!projected || screen.z <= 0.0f)
                return PixelBox();
            const int column = int(std::floor(screen.x)), rowFromTop = int(std::floor(screenHeight - screen.y));
            covered.Add(PixelBox{column - 1, rowFromTop - 1, column + 1, rowFromTop + 1});
        }
    }
    return covered;
}

// Takes frame kObservedFrame's forward passes apart while they are handed to the device.
void ObservePass(RecordingGfxDevice& device, const RecordingGfxDevice::AsyncPass& asyncPass, ObservedFrame& frame)
{
    const ForwardShaderRenderLoop* loop = dynamic_cast<const ForwardShaderRenderLoop*>(asyncPass.arg);
    if (loop == nullptr || loop->context == nullptr || loop->context->camera == nullptr)
        return;
    const RenderLoopContext& context = *loop->context;
    ObservedPass pass;
    pass.camera = context.camera;
    pass.worldToClip = context.camera->GetWorldToClipMatrix();
    pass.cameraPosition = context.camera->GetGameObject().QueryComponent<Transform>()->GetPosition();
    pass.cullingMask = context.camera->GetCullingMask();
    pass.firstDraw = device.GetBufferDraws().size();
    if (context.nodes != nullptr)
    {
        const int32_t count = context.nodes->GetSize() - context.nodes->GetProjectorNodeCount();
        for (int32_t i = 0; i < count; ++i)
            pass.nodeRenderers.push_back(context.nodes->GetNode(i).instanceID);
        for (const RenderLoopObject& object : std::span<const RenderLoopObject>(loop->objects, loop->objectCount))
            pass.objects.push_back(ObservedPass::Object{context.nodes->GetNode(int32_t(object.nodeIndex)).instanceID, object.GetMaterialIndex(),
                                                        int(object.subMesh)});
    }
    SeeScene(pass);
    frame.passes.push_back(std::move(pass));
}

// The one run of the process (the engine starts once per process), played on first use to the
// observed frame and kept up to the process's end, and what was seen in that frame.
struct LevelRunAtFrame
{
    InProcessLevelRun run;
    ObservedFrame frame;
    // ActorA's body as the level's camera draws it after each of kBodyFrames, in image pixels,
    // and that camera's world-to-clip matrix.
    std::map<long long, PixelBox> bodyOnScreen;
    std::map<long long, Matrix4x4f> cameraOnBody;
    bool played = false;

    LevelRunAtFrame() : run(Settings())
    {
        played = run.Start();
        for (long long bodyFrame : kBodyFrames)
        {
            played = played && run.RunUntilFrame(bodyFrame + 1);
            if (played)
                bodyOnScreen[bodyFrame] = BodyOnScreen("ActorA/Actor", &cameraOnBody[bodyFrame]);
        }
        played = played && run.RunUntilFrame(kObservedFrame);
        RecordingGfxDevice* device = played ? run.GetRecordingDevice() : nullptr;
        if (device == nullptr)
            return;
        device->SetAsyncPassObserver([this, device](const RecordingGfxDevice::AsyncPass& pass) { ObservePass(*device, pass, frame); });
        played = run.RunFrame();
        device->SetAsyncPassObserver(nullptr);
        frame.draws = device->GetBufferDraws();
    }

    static InProcessLevelRun::Settings Settings()
    {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.inputEvents = ZELKO_ASSETS_FOLDER "/Content/Inputs/Intro-To-Level-1-1.events";
        settings.playTrace = true;
        return settings;
    }
};

const LevelRunAtFrame& LevelRun()
{
    static LevelRunAtFrame run;
    EXPECT_TRUE(run.played) << run.run.GetFailure() << "\n" << run.run.GetConsoleText();
    return run;
}

// The six planes (x, y, z, w: inside where x·p + w >= 0) of a world-to-clip matrix whose clip
// volume is -w <= x, y, z <= w.
std::vector<Vector4f> FrustumPlanes(const Matrix4x4f& m)
{
    std::vector<Vector4f> planes;
    const Vector4f w = m.GetRow(3);
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector4f r = m.GetRow(axis);
        planes.push_back(Vector4f(w.x + r.x, w.y + r.y, w.z + r.z, w.w + r.w));
        planes.push_back(Vector4f(w.x - r.x, w.y - r.y, w.z - r.z, w.w - r.w));
    }
    return planes;
}

// A box is outside when it lies wholly on the outer side of one plane.
bool BoxInFrustum(const AABB& box, const std::vector<Vector4f>& planes)
{
    for (const Vector4f& p : planes)
    {
        const float centre = p.x * box.m_Center.x + p.y * box.m_Center.y + p.z * box.m_Center.z + p.w;
        const float reach = std::fabs(p.x) * box.m_Extent.x + std::fabs(p.y) * box.m_Extent.y + std::fabs(p.z) * box.m_Extent.z;
        if (centre + reach < 0.0f)
            return false;
    }
    return true;
}

// The renderers whose world bounds the camera's frustum reaches and whose layer it draws.
std::set<int> RenderersInFrustum(const ObservedPass& pass)
{
    const std::vector<Vector4f> planes = FrustumPlanes(pass.worldToClip);
    std::set<int> inside;
    for (const auto& [id, renderer] : pass.renderers)
        if ((pass.cullingMask & (1u << renderer.layer)) != 0 && BoxInFrustum(renderer.bounds, planes))
            inside.insert(id);
    return inside;
}

// Whether a sphere reaches a renderer's oriented box: its mesh's local bounds under its world
// matrix (whose axes are at right angles, scaled or not).
bool SphereReachesRenderer(const Vector3f& centre, float radius, const SeenRenderer& renderer)
{
    const Vector3f boxCentre = renderer.world.MultiplyPoint3(renderer.localBounds.m_Center);
    const Vector3f toSphere = centre - boxCentre;
    Vector3f closest = boxCentre;
    const float localHalf[3] = {renderer.localBounds.m_Extent.x, renderer.localBounds.m_Extent.y, renderer.localBounds.m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        Vector3f direction = renderer.world.GetAxis(axis);
        const float length = Magnitude(direction);
        if (length <= 0.0f)
            return false;
        direction /= length;
        const float half = localHalf[axis] * length;
        closest += direction * std::clamp(Dot(toSphere, direction), -half, half);
    }
    return SqrMagnitude(centre - closest) <= radius * radius;
}

// The lights beyond the main (directional) light that reach an object, with their scores: the
// brightness over 1 + 25 d² / r² (d from the centre of the object's bounds), plus 1000 for an
// important light and minus 1000 for a not important one; best first.
struct ScoredLight
{
    const SeenLight* light;
    float score;
};
std::vector<ScoredLight> ReachingLights(const ObservedPass& pass, const SeenRenderer& renderer)
{
    std::vector<ScoredLight> reaching;
    for (const SeenLight& light : pass.lights)
    {
        if (light.type == 1 || (light.cullingMask & (1u << renderer.layer)) == 0 || light.range <= 0.0f)
            continue;
        if (!SphereReachesRenderer(light.position, light.range, renderer))
            continue;
        const float d2 = SqrMagnitude(renderer.bounds.m_Center - light.position);
        const float bias = light.renderMode == 1 ? 1000.0f : light.renderMode == 2 ? -1000.0f : 0.0f;
        reaching.push_back(ScoredLight{&light, light.brightness / (1.0f + 25.0f * d2 / (light.range * light.range)) + bias});
    }
    std::sort(reaching.begin(), reaching.end(), [](const ScoredLight& a, const ScoredLight& b) { return a.score > b.score; });
    return reaching;
}

// How many additive pixel lights an object gets: important ones always, automatic ones while
// fewer than the pixel light count were taken, not important ones never.
int AdditiveLightCount(const ObservedPass& pass, const SeenRenderer& renderer)
{
    int taken = 0;
    for (const ScoredLight& scored : ReachingLights(pass, renderer))
        if (scored.light->renderMode == 1 || (scored.light->renderMode == 0 && taken < kPixelLightCount))
            ++taken;
    return taken;
}

int PassTypeOf(const Shader* shader, int passIndex)
{
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return -1;
    bool vertexLit = false;
    const int chosen = ChooseForwardSubShader(*shader, false, false, vertexLit);
    const auto& subShaders = shader->GetRuntimeShader()->GetSubShaders();
    if (chosen < 0 || size_t(chosen) >= subShaders.size() || passIndex < 0 || passIndex >= subShaders[size_t(chosen)]->GetPassCount())
        return -1;
    return subShaders[size_t(chosen)]->GetPass(passIndex)->GetState().GetPassType();
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4f)
            return false;
    return true;
}

// The passes of the camera that draws the level: the one whose frustum holds renderers.
std::vector<const ObservedPass*> LevelCameraPasses(const ObservedFrame& frame)
{
    std::vector<const ObservedPass*> passes;
    for (const ObservedPass& pass : frame.passes)
        if (!pass.nodeRenderers.empty())
            passes.push_back(&pass);
    return passes;
}
}

// The play trace's lines are the player's own run of the same events: the level at frame 462,
// the first goal at 740.
TEST(LevelFrame, TheRunPlaysTheIntroIntoTheFirstGoalAsThePlayerDoes)
{
    const std::string log = LevelRun().run.GetConsoleText();
    EXPECT_NE(log.find("\nScene loaded: Level-1-1 (frame 462)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nGoal for side A: 1-0 (frame 740)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nGoal for side B"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nLevel lost"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(LevelRun().run.GetNextFrame(), kObservedFrame + 1);
}

// The engine starts once per process: a second run is refused, and so is a bundle without built
// data, before anything starts.
TEST(LevelFrame, ASecondRunAndABundleWithoutDataAreRefused)
{
    TemporaryFolder empty("nodata");
    InProcessLevelRun::Settings settings = LevelRunAtFrame::Settings();
    settings.bundle = empty.Path();
    InProcessLevelRun withoutData(settings);
    EXPECT_FALSE(withoutData.Start());
    EXPECT_NE(withoutData.GetFailure().find("no built data"), std::string::npos) << withoutData.GetFailure();
    EXPECT_FALSE(withoutData.IsUp());

    ASSERT_TRUE(LevelRun().played);
    InProcessLevelRun second(LevelRunAtFrame::Settings());
    EXPECT_FALSE(second.Start());
    EXPECT_NE(second.GetFailure().find("once per process"), std::string::npos) << second.GetFailure();
    EXPECT_FALSE(second.RunFrame());
    EXPECT_EQ(second.GetRecordingDevice(), nullptr);
}

// Culling keeps exactly the renderers whose world bounds the camera's six planes reach, and each
// becomes one render node that the pass draws once per material slot, with the slot's sub-mesh.
TEST(LevelFrame, CullingKeepsTheRenderersInTheFrustumAndEachDrawsItsSubMeshesAndMaterials)
{
    const std::vector<const ObservedPass*> passes = LevelCameraPasses(LevelRun().frame);
    ASSERT_FALSE(passes.empty()) << "no forward pass of frame " << kObservedFrame << " drew renderers";
    for (const ObservedPass* pass : passes)
    {
        const std::set<int> inside = RenderersInFrustum(*pass);
        std::multiset<int> nodes(pass->nodeRenderers.begin(), pass->nodeRenderers.end());
        for (const auto& [id, renderer] : pass->renderers)
        {
            EXPECT_EQ(nodes.count(id), inside.count(id)) << renderer.name << (inside.count(id) != 0 ? " is in the frustum" : " is outside the frustum");
        }
        for (int id : nodes)
        {
            // The effects' particle renderers draw too; this test follows the mesh renderers.
            if (dynamic_cast<ParticleSystemRenderer*>(Object::IDToPointer(id)) != nullptr)
                continue;
            EXPECT_EQ(pass->renderers.count(id), 1u) << "a render node of instance " << id << " has no mesh renderer with a mesh in the scene";
        }
        EXPECT_GT(inside.size(), 1u) << "the level's floor, walls and ball are in view";
    }
    // Each visible renderer's slots, over the camera's opaque and transparent passes together.
    const ObservedPass& first = *passes.front();
    std::map<int, std::multiset<std::pair<int, int>>> drawnSlots;
    for (const ObservedPass* pass : passes)
        for (const ObservedPass::Object& object : pass->objects)
            drawnSlots[object.renderer].insert({object.material, object.subMesh});
    for (int id : RenderersInFrustum(first))
    {
        const SeenRenderer& renderer = first.renderers.at(id);
        std::multiset<std::pair<int, int>> expected;
        for (int slot = 0; slot < int(renderer.slots.size()); ++slot)
            if (renderer.slots[size_t(slot)].shader != nullptr)
                expected.insert({slot, slot});
        EXPECT_EQ(drawnSlots[id], expected) << renderer.name;
        EXPECT_LE(int(renderer.slots.size()), renderer.subMeshCount) << renderer.name << ": a slot without a sub-mesh";
    }
}

namespace
{
// A draw of the level camera's passes as the test places it: the renderer and slot whose world
// matrix and material it drew with, and the pass type of the pass it drew.
struct PlacedDraw
{
    // The draw's index in the frame's draws.
    size_t draw = 0;
    int renderer = 0;
    int slot = -1;
    int passType = -1;
    int queue = 0;
    float squaredDistance = 0.0f;
    // The light position the draw ran with ("_WorldSpaceLightPos0").
    Vector4f lightPosition;
};

// The top byte of a sort distance's bit pattern (-d² for a perspective camera): the coarse
// bucket opaque draws are ordered by, nearer first.
uint32_t DistanceBucket(float squaredDistance)
{
    const float sortDistance = -squaredDistance;
    uint32_t bits = 0;
    std::memcpy(&bits, &sortDistance, sizeof(bits));
    return bits >> 24;
}

// The level camera's draws in the order the device was handed them, placed on the renderers the
// test saw; draws it cannot place are listed in unplaced.
std::vector<PlacedDraw> PlaceDraws(const ObservedFrame& frame, const ObservedPass& pass, size_t endDraw, std::vector<std::string>& unplaced)
{
    std::vector<PlacedDraw> placed;
    for (size_t i = pass.firstDraw; i < endDraw && i < frame.draws.size(); ++i)
    {
        const RecordingGfxDevice::BufferDraw& draw = frame.draws[i];
        PlacedDraw place;
        place.draw = i;
        // The draw's world matrix names the renderer, its index range the sub-mesh, which is the
        // slot's (one sub-mesh per material), and the slot's shader the pass it bound.
        const std::pair<uint32_t, uint32_t> range =
            draw.ranges.size() == 1 ? std::make_pair(draw.ranges[0].firstIndexByte, draw.ranges[0].indexCount) : std::make_pair(0u, 0u);
        for (const auto& [id, renderer] : pass.renderers)
        {
            if (!SameMatrix(renderer.world, draw.world))
                continue;
            for (size_t slot = 0; slot < renderer.slots.size() && slot < renderer.subMeshRanges.size(); ++slot)
                if (renderer.subMeshRanges[slot] == range && renderer.slots[slot].shader != nullptr &&
                    draw.shaderName == renderer.slots[slot].shader->GetName())
                {
                    place.renderer = id;
                    place.slot = int(slot);
                    place.passType = PassTypeOf(renderer.slots[slot].shader, draw.passIndex);
                    place.queue = renderer.slots[slot].queue;
                    place.squaredDistance = SqrMagnitude(renderer.bounds.m_Center - pass.cameraPosition);
                    if (draw.builtinVectors.size() > size_t(kBuiltinVecWorldSpaceLightPos0))
                        place.lightPosition = draw.builtinVectors[size_t(kBuiltinVecWorldSpaceLightPos0)];
                    break;
                }
            if (place.slot >= 0)
                break;
        }
        if (place.slot < 0)
            unplaced.push_back(draw.materialName + " / " + draw.shaderName + " pass " + std::to_string(draw.passIndex));
        else
            placed.push_back(place);
    }
    return placed;
}

// A pass's draws end where the next observed pass began.
size_t PassDrawsEnd(const ObservedFrame& frame, const ObservedPass& pass)
{
    size_t end = frame.draws.size();
    for (const ObservedPass& other : frame.passes)
        if (other.firstDraw > pass.firstDraw)
            end = std::min(end, other.firstDraw);
    return end;
}

typedef std::map<std::tuple<int, int, int>, int> DrawCounts; // (renderer, slot, pass type) -> draws
}

// Frame 760 over the recording device: every visible renderer's material slot draws each of its
// shader's forward passes once, "FORWARDADD" once per additive pixel light of the object (the
// lights that reach it beyond the main light, at most the quality level's count); opaque draws come
// first passes first, front to back by the distance bucket, and transparent ones back to front —
// all as the test works them out from the scene it saw. The batch renderer joins no draws in this
// frame (every opaque object draws more than one pass, which keeps dynamic batching off, and the
// one transparent object is alone), so each draw is one object's, placed by its world matrix and
// sub-mesh; a joined draw would be one the test cannot place.
TEST(LevelFrame, TheFrameDrawsEachVisibleSlotsPassesWithItsAdditiveLightsInTheSortedOrder)
{
    const LevelRunAtFrame& run = LevelRun();
    const ObservedFrame& frame = run.frame;
    const std::vector<const ObservedPass*> passes = LevelCameraPasses(frame);
    ASSERT_FALSE(passes.empty());
    const ObservedPass& first = *passes.front();

    DrawCounts expected;
    int reachedRenderers = 0;
    for (int id : RenderersInFrustum(first))
    {
        const SeenRenderer& renderer = first.renderers.at(id);
        const int additive = AdditiveLightCount(first, renderer);
        if (!ReachingLights(first, renderer).empty())
            ++reachedRenderers;
        for (size_t slot = 0; slot < renderer.slots.size(); ++slot)
        {
            const Shader* shader = renderer.slots[slot].shader;
            if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
                continue;
            bool vertexLit = false;
            const int chosen = ChooseForwardSubShader(*shader, false, false, vertexLit);
            ASSERT_GE(chosen, 0) << renderer.name << ": " << shader->GetName();
            const Tessik::SubShader& subShader = *shader->GetRuntimeShader()->GetSubShaders()[size_t(chosen)];
            for (int p = 0; p < subShader.GetPassCount(); ++p)
            {
                const int type = subShader.GetPass(p)->GetState().GetPassType();
                const int draws = type == kForwardPassForwardAdd ? additive : type == kForwardPassAlways || type == kForwardPassForwardBase ? 1 : 0;
                if (draws > 0)
                    expected[{id, int(slot), type}] += draws;
            }
        }
    }
    EXPECT_GT(reachedRenderers, 0) << "the goal lamps and the marker light the field";

    DrawCounts drawn;
    std::vector<std::string> unplaced;
    // Each slot's additive draws' light positions, in draw order.
    std::map<std::pair<int, int>, std::vector<Vector3f>> additiveLights;
    for (size_t p = 0; p < passes.size(); ++p)
    {
        const ObservedPass& pass = *passes[p];
        const std::vector<PlacedDraw> placed = PlaceDraws(frame, pass, PassDrawsEnd(frame, pass), unplaced);
        for (const PlacedDraw& draw : placed)
        {
            ++drawn[{draw.renderer, draw.slot, draw.passType}];
            if (draw.passType == kForwardPassForwardAdd)
                additiveLights[{draw.renderer, draw.slot}].push_back(Vector3f(draw.lightPosition.x, draw.lightPosition.y, draw.lightPosition.z));
        }
        // The order: opaque draws by (queue, first passes first, distance bucket), transparent ones
        // by (queue, farther first).
        for (size_t i = 1; i < placed.size(); ++i)
        {
            const PlacedDraw& a = placed[i - 1];
            const PlacedDraw& b = placed[i];
            const std::string where = first.renderers.at(a.renderer).name + " then " + first.renderers.at(b.renderer).name;
            if (a.queue <= kLastOpaqueQueue && b.queue <= kLastOpaqueQueue)
            {
                const auto keyA = std::make_tuple(a.queue, a.passType == kForwardPassForwardAdd, DistanceBucket(a.squaredDistance));
                const auto keyB = std::make_tuple(b.queue, b.passType == kForwardPassForwardAdd, DistanceBucket(b.squaredDistance));
                EXPECT_LE(keyA, keyB) << "opaque draw " << i << ": " << where;
            }
            else if (a.queue > kLastOpaqueQueue && b.queue > kLastOpaqueQueue)
            {
                EXPECT_LE(std::make_tuple(a.queue, -a.squaredDistance), std::make_tuple(b.queue, -b.squaredDistance))
                    << "transparent draw " << i << ": " << where;
            }
            else
                EXPECT_LE(a.queue, b.queue) << "draw " << i << ": " << where;
        }
    }
    EXPECT_TRUE(unplaced.empty()) << unplaced.size() << " draws on no visible renderer's slot, first " << (unplaced.empty() ? "" : unplaced.front());
    std::ostringstream differences;
    for (const auto& [key, count] : expected)
        if (drawn[key] != count)
            differences << first.renderers.at(std::get<0>(key)).name << " slot " << std::get<1>(key) << " pass type " << std::get<2>(key)
                        << ": " << drawn[key] << " draws, " << count << " expected\n";
    for (const auto& [key, count] : drawn)
        if (count != 0 && expected.count(key) == 0)
            differences << first.renderers.at(std::get<0>(key)).name << " slot " << std::get<1>(key) << " pass type " << std::get<2>(key)
                        << ": " << count << " draws, none expected\n";
    EXPECT_EQ(differences.str(), "");

    // The additive draws light the object with its best lights, best first: each drawn light
    // reaches it, scores no lower than the best light left out, and no higher than the one before.
    for (const auto& [slot, positions] : additiveLights)
    {
        const SeenRenderer& renderer = first.renderers.at(slot.first);
        const std::vector<ScoredLight> reaching = ReachingLights(first, renderer);
        std::vector<float> scores;
        for (const Vector3f& position : positions)
        {
            auto found = std::find_if(reaching.begin(), reaching.end(),
                                      [&](const ScoredLight& scored) { return SqrMagnitude(scored.light->position - position) < 1e-6f; });
            ASSERT_NE(found, reaching.end()) << renderer.name << " slot " << slot.second << ": an additive draw with a light that does not reach it at ("
                                             << position.x << ", " << position.y << ", " << position.z << ")";
            scores.push_back(found->score);
        }
        const float tolerance = 1e-4f;
        for (size_t i = 1; i < scores.size(); ++i)
            EXPECT_GE(scores[i - 1] + tolerance, scores[i]) << renderer.name << " slot " << slot.second << ": light " << i << " outranks the one before";
        if (!scores.empty() && reaching.size() > scores.size())
        {
            EXPECT_GE(*std::min_element(scores.begin(), scores.end()) + tolerance, reaching[scores.size()].score)
                << renderer.name << " slot " << slot.second << ": a better light was left out";
        }
    }
}

namespace
{
// Level 1-1's ambient as its scene source writes it: flat, this sky colour, which reaches the
// shaders as it is (the project renders in gamma space).
const float kLevelAmbient[3] = {0.42f, 0.46f, 0.55f}; // the first world's

// What a shader makes of a draw's seven harmonics constants ("zelko_SHAr" .. "zelko_SHC") for a
// unit normal n: per channel, SHA·(n, 1) + SHB·(xy, yz, zz, zx) + SHC·(xx - yy).
std::array<float, 3> EvaluateHarmonics(const std::vector<Vector4f>& builtins, const Vector3f& n)
{
    const Vector4f a(n.x, n.y, n.z, 1.0f);
    const Vector4f b(n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x);
    const float c = n.x * n.x - n.y * n.y;
    std::array<float, 3> channel;
    for (int i = 0; i < 3; ++i)
    {
        const Vector4f& shA = builtins[size_t(kShaderVecSHAr + i)];
        const Vector4f& shB = builtins[size_t(kShaderVecSHBr + i)];
        const Vector4f& shC = builtins[size_t(kShaderVecSHC)];
        const float cc = i == 0 ? shC.x : i == 1 ? shC.y : shC.z;
        channel[size_t(i)] = shA.x * a.x + shA.y * a.y + shA.z * a.z + shA.w * a.w + shB.x * b.x + shB.y * b.y + shB.z * b.z + shB.w * b.w + cc * c;
    }
    return channel;
}
}

// The level is reached by a scene change from the title menu, with the asset unload behind it:
// the manager table's render settings are then the level's own, with its flat ambient, and the
// base pass of every object that no light beyond its pixel and vertex lights reaches (so no light
// is folded into its harmonics) is lit by that ambient alone: the same colour from every direction.
TEST(LevelFrame, AfterTheSceneChangeTheBasePassesCarryTheLevelsAmbient)
{
    const LevelRunAtFrame& run = LevelRun();
    ASSERT_TRUE(run.played);
    RenderSettings* settings = GetRenderSettings();
    ASSERT_NE(settings, nullptr) << "the scene change left no render settings in the manager table";
    ZelkoScene* scene = GetSceneManager().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->GetName().c_str(), "Level-1-1");
    EXPECT_EQ(static_cast<GameManager*>(settings), scene->GetLevelManager(kRenderSettingsSlot));
    EXPECT_EQ(settings->GetAmbientMode(), RenderSettings::kAmbientFlat);
    const ColorRGBAf& sky = settings->GetAmbientSkyColor();
    EXPECT_TRUE(sky.r == kLevelAmbient[0] && sky.g == kLevelAmbient[1] && sky.b == kLevelAmbient[2])
        << "sky colour (" << sky.r << ", " << sky.g << ", " << sky.b << ")";

    const Vector3f directions[] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0),
                                   Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.57735f, 0.57735f, 0.57735f)};
    const float tolerance = 2.0f / 255.0f;
    std::vector<std::string> unplaced;
    int checked = 0;
    for (const ObservedPass* pass : LevelCameraPasses(run.frame))
    {
        for (const PlacedDraw& placed : PlaceDraws(run.frame, *pass, PassDrawsEnd(run.frame, *pass), unplaced))
        {
            if (placed.passType != kForwardPassForwardBase)
                continue;
            const SeenRenderer& renderer = pass->renderers.at(placed.renderer);
            const std::vector<ScoredLight> reaching = ReachingLights(*pass, renderer);
            const bool allPixelLights = int(reaching.size()) <= kPixelLightCount + kVertexLightSlots &&
                                        std::none_of(reaching.begin(), reaching.end(), [](const ScoredLight& l) { return l.light->renderMode == 2; });
            if (!allPixelLights)
                continue;
            const std::vector<Vector4f>& builtins = run.frame.draws[placed.draw].builtinVectors;
            ASSERT_GT(builtins.size(), size_t(kShaderVecSHC)) << renderer.name;
            for (const Vector3f& n : directions)
            {
                const std::array<float, 3> lit = EvaluateHarmonics(builtins, n);
                for (size_t channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(lit[channel], kLevelAmbient[channel], tolerance)
                        << renderer.name << " channel " << channel << " towards (" << n.x << ", " << n.y << ", " << n.z << ")";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no base pass of an object lit by its pixel and vertex lights alone";
}

// The legacy animation moves ActorA's body on the curve of the clip that plays: the body's local
// position after the frame is the blend of the playing states' "Body" position curves, evaluated
// here from the built clips' keys at each state's own time wrapped by its mode.
TEST(LevelFrame, ActorBodiesSitOnThePlayingClipsPositionCurve)
{
    ASSERT_TRUE(LevelRun().played);
    Transform* actor = FindGameObjectByPath("ActorA/Actor");
    ASSERT_NE(actor, nullptr);
    Animation* animation = actor->GetGameObject().QueryComponent<Animation>();
    Transform* body = actor->FindRelativeTransformWithPath("Body", false);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(body, nullptr);
    Vector3f blended(0.0f, 0.0f, 0.0f);
    float totalWeight = 0.0f;
    int playing = 0;
    int32_t layer = 0;
    double latestTime = 0.0;
    for (int i = 0; i < animation->GetStateCount(); ++i)
    {
        AnimationState& state = *animation->GetStateAtIndex(i);
        if (!state.IsEnabled() || state.GetWeight() <= 0.0f || state.GetClip() == nullptr)
            continue;
        const AnimationCurveVec3* curve = nullptr;
        for (const Vector3Curve& c : state.GetClip()->GetPositionCurves())
            if (c.path == "Body")
                curve = &c.curve;
        if (curve == nullptr)
            continue;
        const std::pair<float, float> range = state.GetClip()->GetRange();
        const double length = double(range.second - range.first);
        double time = state.GetTime();
        latestTime = std::max(latestTime, time);
        if (state.GetWrapMode() == 2)
            time = length > 0.0 ? range.first + (time - length * std::floor(time / length)) : range.first;
        else
        {
            ASSERT_TRUE(state.GetWrapMode() == 1 || state.GetWrapMode() == 8) << state.GetName().c_str() << " wraps by mode " << state.GetWrapMode();
            time = std::clamp(time, double(range.first), double(range.second));
        }
        AnimationCurveVec3 own = *curve;
        blended = blended + own.Evaluate(float(time)) * state.GetWeight();
        totalWeight += state.GetWeight();
        if (playing++ == 0)
            layer = state.GetLayer();
        EXPECT_EQ(state.GetLayer(), layer) << "the actor's states share one layer";
    }
    ASSERT_GT(playing, 0) << "a clip moving the body plays at frame " << kObservedFrame;
    const Vector3f expected = blended * (1.0f / totalWeight);
    const Vector3f actual = body->GetLocalPosition();
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_GT(latestTime, 0.0) << "the states' clocks run";
}

namespace
{
// The recorded intro played by the player as a process on the bundle's Data, on Mesa, drawing only
// the two captured frames of the actor's body (and the frame before each), read back.
void CaptureBodyFrames(const std::string& bundle, RGBAImage* first, RGBAImage* second, std::string* output)
{
    TemporaryFolder home("bodyhome");
    TemporaryFolder captures("bodyframes");
    const ChildRun run = RunWithOwnUserFolders(
        bundle, home.Path(),
        "./ZelkoPlayer -play-trace -no-frame-pacing -draw-captured-only -input-events " ZELKO_ASSETS_FOLDER
        "/Content/Inputs/Intro-To-Level-1-1.events -frame-count " + std::to_string(kSecondBodyCapture + 1) + " -capture-frames " + captures.Path() +
            " -capture-frame-list " + std::to_string(kFirstBodyCapture) + "," + std::to_string(kSecondBodyCapture));
    *output = run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", kFirstBodyCapture);
    ASSERT_TRUE(ReadPNG(captures.PathOf(name), first)) << name;
    std::snprintf(name, sizeof(name), "frame-%05d.png", kSecondBodyCapture);
    ASSERT_TRUE(ReadPNG(captures.PathOf(name), second)) << name;
    ASSERT_EQ(first->width, second->width);
    ASSERT_EQ(first->height, second->height);
}

// The pixels inside the box that differ between two frames of one size.
int DifferingPixels(const RGBAImage& a, const RGBAImage& b, const PixelBox& box)
{
    int differing = 0;
    for (int row = std::max(box.y0, 0); row <= std::min(box.y1, a.height - 1); ++row)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, a.width - 1); ++x)
            differing += std::memcmp(a.At(x, row), b.At(x, row), 3) != 0 ? 1 : 0;
    return differing;
}
}

// ActorA's body, drawn by the player on Mesa, moves with its clip: between two captured frames half
// an idle loop apart, while camera and field hold still, the rectangle the body covers (projected
// here from the in-process run's camera and the body's bounds at those frames) changes. In a
// control whose data is built here from the same sources with every actor clip emptied of its
// curves, the same rectangle is the same in both captures.
TEST(LevelFrame, ActorABodysRectangleMovesWithItsClipAndHoldsStillWithoutCurves)
{
    const LevelRunAtFrame& level = LevelRun();
    ASSERT_TRUE(level.played);
    PixelBox body;
    for (const auto& [bodyFrame, covered] : level.bodyOnScreen)
    {
        ASSERT_FALSE(covered.IsEmpty()) << "the body is not on screen after frame " << bodyFrame;
        body.Add(covered);
    }
    const InProcessLevelRun::Settings screen;
    ASSERT_TRUE(body.x0 >= 0 && body.y0 >= 0 && body.x1 < screen.screenWidth && body.y1 < screen.screenHeight)
        << "the body reaches past the screen: " << body.x0 << ", " << body.y0 << " to " << body.x1 << ", " << body.y1;
    ASSERT_GE((body.x1 - body.x0 + 1) * (body.y1 - body.y0 + 1), 100) << "the body covers too few pixels to show a move";

    RGBAImage first, second;
    std::string output;
    CaptureBodyFrames(ZELKO_PLAYER_BUNDLE, &first, &second, &output);
    ASSERT_FALSE(HasFatalFailure());
    const std::string levelLoaded = "\nScene loaded: Level-1-1 (frame 462)";
    EXPECT_NE(output.find(levelLoaded), std::string::npos) << output;
    EXPECT_GE(DifferingPixels(first, second, body), 20) << "the body's rectangle " << body.x0 << ", " << body.y0 << " to " << body.x1 << ", "
                                                        << body.y1 << " did not change";

    TemporaryFolder control("curveless");
    LevelRunSupport::BuildLevelData(control, "Intro", ZELKO_ASSETS_FOLDER, ZELKO_DATA_BUILDER_PATH, ZELKO_PLAYER_BUNDLE "/ZelkoPlayer",
                                    {"MainMenu", "Hub", "Introduction", "World-1", "Level-1-1"}, [](const std::filesystem::path& sources) {
                                        int emptied = 0;
                                        for (const auto& entry : std::filesystem::directory_iterator(sources / "Content/Animations/Actor"))
                                        {
                                            const std::string clip = LevelRunSupport::ReadAll(entry.path());
                                            const bool loops = clip.find("\"wrapMode\": \"Loop\"") != std::string::npos;
                                            std::ofstream(entry.path())
                                                << "{\"legacy\": true, \"wrapMode\": \"" << (loops ? "Loop" : "Clamp") << "\", \"curves\": []}\n";
                                            ++emptied;
                                        }
                                        ASSERT_GT(emptied, 0);
                                    });
    ASSERT_FALSE(HasFatalFailure());
    RGBAImage stillFirst, stillSecond;
    std::string stillOutput;
    CaptureBodyFrames(control.Path(), &stillFirst, &stillSecond, &stillOutput);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(stillOutput.find(levelLoaded), std::string::npos) << stillOutput;
    EXPECT_EQ(DifferingPixels(stillFirst, stillSecond, body), 0);
    // The two captures see the field from one place: the camera held still over them.
    const Matrix4x4f& firstCamera = level.cameraOnBody.begin()->second;
    const Matrix4x4f& lastCamera = level.cameraOnBody.rbegin()->second;
    EXPECT_EQ(std::memcmp(firstCamera.GetPtr(), lastCamera.GetPtr(), sizeof(Matrix4x4f)), 0) << "the camera moved between the captures";
}

namespace
{
// Level 1 of each world, as its scene and the world's theme give it: the level camera's clear
// colour (the scene's override of the rig's camera, in 8 bits as the screen holds it) and the
// floor texture's mean colour (its palette weighted by the pixels of each colour in its rows).
struct WorldTheme
{
    const char* level;
    uint8_t clear[3];
    float floor[3];
};
const WorldTheme kWorldThemes[] = {
    {"Level-1-1", {178, 209, 242}, {0.5178f, 0.6961f, 0.9216f}}, {"Level-2-1", {140, 199, 242}, {0.3625f, 0.6675f, 0.2750f}},
    {"Level-3-1", {242, 204, 140}, {0.9045f, 0.7702f, 0.5202f}}, {"Level-4-1", {20, 13, 41}, {0.3044f, 0.1852f, 0.4419f}},
    {"Level-5-1", {38, 115, 153}, {0.3931f, 0.6780f, 0.6644f}},  {"Level-6-1", {76, 26, 15}, {0.4406f, 0.2777f, 0.1758f}},
    {"Level-7-1", {115, 122, 133}, {0.6050f, 0.6250f, 0.6650f}},
};
constexpr int kWorldCount = int(sizeof(kWorldThemes) / sizeof(kWorldThemes[0]));
// Each level is loaded by name in turn, a stride of frames apart, after the first scene's frames;
// its frame is taken while its camera's opening move shows the whole field from above the near
// goal, with the sky beyond the far wall. Only those frames (and the frame before each) are drawn.
constexpr long long kFirstLoadFrame = 2;
constexpr long long kFramesPerLevel = 16;
constexpr long long kFrameAfterLoad = 14;
// The screen's band between the HUD's top panels, above the field's far wall, where the sky shows.
constexpr int kSkyX0 = 450, kSkyX1 = 780, kSkyRows = 80;
// The floor is read in a square this wide around where its centre is drawn.
constexpr int kFloorPatch = 40;

long long CapturedFrameOf(int world)
{
    return kFirstLoadFrame + world * kFramesPerLevel + kFrameAfterLoad;
}

// A world's frame and where the level's camera drew the floor's centre (top of the floor box at
// the arena's middle), in image pixels.
struct ThemeFrame
{
    RGBAImage image;
    int floorX = -1, floorY = -1;
};

struct WorldThemeRun
{
    TemporaryFolder captures{"themeframes"};
    ThemeFrame frames[kWorldCount];
    bool played = false;
    std::string failure;

    WorldThemeRun()
    {
        InProcessLevelRun::Settings settings;
        settings.bundle = ZELKO_PLAYER_BUNDLE;
        settings.device = InProcessLevelRun::kOpenGLESDevice;
        settings.randomSeed = 1;
        settings.captureFolder = captures.Path();
        for (int world = 0; world < kWorldCount; ++world)
            settings.captureFrames.push_back(CapturedFrameOf(world));
        settings.drawCapturedOnly = true;
        // Nothing is allocated while the engine is up, which takes its memory down with it: what
        // went wrong is a text of the program's and a world's number until the run is finished.
        const char* problem = nullptr;
        int problemWorld = 0;
        InProcessLevelRun run(settings);
        played = run.Start();
        for (int world = 0; played && world < kWorldCount; ++world)
        {
            problemWorld = world;
            played = run.RunUntilFrame(kFirstLoadFrame + world * kFramesPerLevel) && run.LoadScene(kWorldThemes[world].level) &&
                     run.RunUntilFrame(CapturedFrameOf(world) + 1);
            if (!played)
                break;
            ZelkoScene* scene = GetSceneManager().GetActiveScene();
            if (scene == nullptr || std::strcmp(scene->GetName().c_str(), kWorldThemes[world].level) != 0)
            {
                problem = "the active scene is not the level loaded";
                break;
            }
            // The first level lays out its own arena; the others place the arena's prefab.
            Transform* floor = FindGameObjectByPath("Arena/Floor");
            if (floor == nullptr)
                floor = FindGameObjectByPath("/Floor");
            const Camera* camera = floor != nullptr ? ScreenCameraDrawing(floor->GetGameObject().GetLayer()) : nullptr;
            if (camera == nullptr)
            {
                problem = floor == nullptr ? "no floor" : "no camera drawing the floor";
                break;
            }
            bool projected = false;
            const Vector3f screen = camera->WorldToScreen(floor->GetPosition() + Vector3f(0.0f, 0.5f, 0.0f), Camera::kMonoEye, &projected);
            if (projected && screen.z > 0.0f)
            {
                frames[world].floorX = int(std::floor(screen.x));
                frames[world].floorY = int(std::floor(float(settings.screenHeight) - screen.y));
            }
        }
        run.Finish();
        if (problem != nullptr)
            played = false;
        for (int world = 0; played && world < kWorldCount; ++world)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame-%05lld.png", CapturedFrameOf(world));
            problemWorld = world;
            if (!ReadPNG(captures.PathOf(name), &frames[world].image))
            {
                problem = "no captured frame";
                played = false;
            }
        }
        if (!played)
            failure = std::string(kWorldThemes[problemWorld].level) + ": " + (problem != nullptr ? problem : "") + "\n" + run.GetFailure() + "\n" +
                      run.GetConsoleText();
    }
};

// The per-channel mean of the square around a point.
std::array<float, 3> MeanAround(const RGBAImage& image, int x, int y, int size)
{
    std::array<float, 3> sum = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (int row = std::max(0, y - size / 2); row < std::min(image.height, y + size / 2); ++row)
        for (int column = std::max(0, x - size / 2); column < std::min(image.width, x + size / 2); ++column, ++count)
            for (size_t c = 0; c < 3; ++c)
                sum[c] += float(image.At(column, row)[c]);
    for (float& channel : sum)
        channel /= float(std::max(count, 1));
    return sum;
}

// Where a colour lies among the colours of its brightness: red and green over their sum.
std::array<float, 2> Chromaticity(float r, float g, float b)
{
    const float sum = std::max(r + g + b, 1e-6f);
    return {r / sum, g / sum};
}
}

// Level 1 of each of the seven worlds, loaded in turn in one run and drawn on Mesa: each frame
// matches its reference, and without one it shows its world's theme: the band of sky between the
// HUD's panels is the level camera's clear colour; the floor's mean colour around where the camera
// draws the floor's centre has the chromaticity of its world's floor texture nearer than that of
// any other world's, and a brightness within reach of the texture's under the material's grey; no
// two worlds' floors look alike.
TEST(WorldThemeFrames, EachWorldsFirstLevelShowsItsOwnSkyAndFloor)
{
    const WorldThemeRun run;
    ASSERT_TRUE(run.played) << run.failure;
    std::array<float, 3> floors[kWorldCount];
    for (int world = 0; world < kWorldCount; ++world)
    {
        const WorldTheme& theme = kWorldThemes[world];
        const ThemeFrame& frame = run.frames[world];
        SCOPED_TRACE(theme.level);
        EXPECT_TRUE(MatchesReference(frame.image, std::string(ZELKO_GAME_REFERENCES_FOLDER "/") + theme.level + "-theme.png"));
        ASSERT_EQ(frame.image.width, 1334);
        ASSERT_EQ(frame.image.height, 750);

        int sky = 0, band = 0;
        for (int row = 0; row < kSkyRows; ++row)
            for (int x = kSkyX0; x <= kSkyX1; ++x, ++band)
            {
                const uint8_t* pixel = frame.image.At(x, row);
                sky += std::abs(pixel[0] - theme.clear[0]) <= 1 && std::abs(pixel[1] - theme.clear[1]) <= 1 && std::abs(pixel[2] - theme.clear[2]) <= 1;
            }
        EXPECT_GE(sky * 2, band) << sky << " of the sky band's " << band << " pixels are the clear colour";

        ASSERT_TRUE(frame.floorX >= kFloorPatch && frame.floorX < frame.image.width - kFloorPatch && frame.floorY >= kFloorPatch &&
                    frame.floorY < frame.image.height - kFloorPatch)
            << "the floor's centre is drawn at " << frame.floorX << ", " << frame.floorY;
        floors[world] = MeanAround(frame.image, frame.floorX, frame.floorY, kFloorPatch);
        const std::array<float, 3>& seen = floors[world];
        const std::array<float, 2> seenChromaticity = Chromaticity(seen[0], seen[1], seen[2]);
        int nearest = -1;
        float nearestDistance = 0.0f;
        for (int other = 0; other < kWorldCount; ++other)
        {
            const float* floor = kWorldThemes[other].floor;
            const std::array<float, 2> c = Chromaticity(floor[0], floor[1], floor[2]);
            const float distance = std::hypot(c[0] - seenChromaticity[0], c[1] - seenChromaticity[1]);
            if (nearest < 0 || distance < nearestDistance)
                nearest = other, nearestDistance = distance;
        }
        EXPECT_EQ(nearest, world) << "the floor (" << seen[0] << ", " << seen[1] << ", " << seen[2] << ") looks like " << kWorldThemes[nearest].level << "'s";
        // The material's grey (0.55) under the sun and the ambient light.
        const float textureBrightness = 255.0f * 0.55f * (theme.floor[0] + theme.floor[1] + theme.floor[2]);
        const float ratio = (seen[0] + seen[1] + seen[2]) / textureBrightness;
        EXPECT_TRUE(ratio > 0.8f && ratio < 1.8f) << "the floor is " << ratio << " times as bright as its texture under the material";
    }
    for (int a = 0; a < kWorldCount; ++a)
        for (int b = a + 1; b < kWorldCount; ++b)
        {
            float largest = 0.0f;
            for (size_t c = 0; c < 3; ++c)
                largest = std::max(largest, std::fabs(floors[a][c] - floors[b][c]));
            EXPECT_GT(largest, 12.0f) << kWorldThemes[a].level << " and " << kWorldThemes[b].level << " have one floor colour";
        }
}
