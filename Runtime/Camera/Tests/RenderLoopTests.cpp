// The render-loop dispatcher over the recording device: the opaque and transparent lists the
// forward loop receives against the test's own computation from the node fields, the step order of
// the forward, legacy deferred and deferred-shading paths (also when a pass throws), the keyword,
// eye-mask and matrix steps, the context's reference counting, and the per-type render-node
// preparation runs.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RenderObjectSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/RenderLoopStepText.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Joins the sixteen elements with commas. std::to_string keeps six decimals, so two matrices that
// differ by less than that give the same text. The device's log and the tests' expectations both
// go through this function, which is why their strings can be compared directly.
std::string MatrixText(const Matrix4x4f& m)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += std::to_string(m[i]) + (i < 15 ? "," : "");
    return text;
}

// The recording device with the stereo and matrix calls of the render loop in its call list.
class LoopRecordingDevice : public RecordingGfxDevice
{
public:
    // The base class gets the call first in each override, so its getters already hold the new
    // state when the call enters the list.
    void SetStereoEyeMask(int mask) override
    {
        RecordingGfxDevice::SetStereoEyeMask(mask);
        Record("SetStereoEyeMask", std::to_string(mask));
    }
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override
    {
        RecordingGfxDevice::SetStereoMatrix(eye, kind, matrix);
        // The text starts with the eye and the kind, one digit each in these tests, so its first
        // three characters ("0 1") identify the call without the matrix. The stereo test cuts the
        // text there.
        Record("SetStereoMatrix", std::to_string(eye) + " " + std::to_string(kind) + " " + MatrixText(matrix));
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        RecordingGfxDevice::SetProjectionMatrix(matrix);
        // Recorded under a short name of its own. The jitter test looks for exactly "Projection",
        // so the two must change together.
        Record("Projection", MatrixText(matrix));
    }
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        RecordingGfxDevice::SetViewMatrix(matrix);
        Record("View", MatrixText(matrix));
    }
};

// What the observer heard: every step also goes into the device's call list as "step:<name>", so
// that one list shows the steps between the device calls.
struct StepLog
{
    // Must be set before the first step arrives, because Observe writes through it without a
    // check. The fixture does this in SetUp.
    LoopRecordingDevice* device = nullptr;
    // One copy per forward step, in the order the steps ran. Tests clear it between runs so that
    // index 0 and 1 belong to the latest run.
    std::vector<RenderLoopObjectList> forwardLists;
    // Copies of the steps, but their pointers still refer to the caller's data. After a run they
    // serve for comparing identity, not for reading through.
    std::vector<RenderLoopStep> steps;
    // Entries that the observer gives to a step which takes left-overs, standing in for what a
    // deferred pass would leave to the forward loop.
    std::vector<RenderLoopObject> handBack;
    // Thrown by the first step of this kind, when set.
    bool throwAtKind = false;
    // Read only while throwAtKind is true, so the initial value arms nothing.
    RenderLoopStepKind throwKind = kRenderLoopStepForward;

    // Static, because the dispatcher takes a plain function pointer. The log itself travels
    // through the user pointer given when the observer is set.
    static void Observe(const RenderLoopStep& step, void* user)
    {
        StepLog& log = *static_cast<StepLog*>(user);
        std::string text = RenderLoopStepText(step);
        if (step.kind == kRenderLoopStepForward)
        {
            // The step only points at the list, so its entries are copied here for checks that run
            // after the loop has finished. The new list is created with its allocator label first
            // and filled afterwards.
            log.forwardLists.emplace_back(kMemTempJobAlloc);
            log.forwardLists.back().assign(step.objects->begin(), step.objects->end());
        }
        // The mask in force at this moment becomes part of the name, so two halo steps for two
        // eyes read as "Halos mask 1" and "Halos mask 2".
        if (step.kind == kRenderLoopStepHalos)
            text += " mask " + std::to_string(log.device->GetStereoEyeMask());
        // Recorded before the throw further down, so a step that fails still shows in the call
        // list.
        log.device->Record(("step:" + text).c_str());
        log.steps.push_back(step);
        // Steps that take no left-overs carry a null list. The entries are appended, so whatever
        // the list already holds stays in front of them.
        if (step.handBack != nullptr)
            for (const RenderLoopObject& object : log.handBack)
                step.handBack->push_back(object);
        if (log.throwAtKind && step.kind == log.throwKind)
        {
            // Disarmed before throwing, so one arming gives one exception. A test that wants
            // another has to set the flag again.
            log.throwAtKind = false;
            throw std::runtime_error("stand-in pass failed");
        }
    }
};

// A node as the tests write it; materials index the fixture's material table.
struct NodeSpec
{
    Vector3f center;
    // Becomes the node's sortDistanceOffset. Zero is a case of its own in the distance formula of
    // sort mode 1.
    float bias = 0.0f;
    // A two-bit value. With 3 the node casts shadows only and stays out of both lists.
    uint32_t castShadows = 1;
    uint16_t firstSubMesh = 0;
    // Zero means no limit: the submesh is then firstSubMesh plus the material's index. Otherwise
    // materials past the count share the last submesh.
    uint16_t subMeshCount = 0;
    uint32_t sortKey = 0;
    // A 20-bit index into the scene's sorting groups. The default, all 20 bits set, means the node
    // belongs to none.
    uint32_t sortingGroup = 0xFFFFF;
    // Pairs of an index into the fixture's materials and a render queue. A negative queue leaves
    // the choice to the shader, zero or more overrides it.
    std::vector<std::pair<int, int32_t>> materials;
    uint32_t customWord = 0;
    uint32_t meshHandle = 0;
};

// Sets up a camera, an empty scene and the recording device, with StepLog as the dispatcher's
// observer. A test makes shaders, then materials, then nodes, since each refers to the one before.
// It then calls Run and reads what happened from m_Log and the device's call list.
class RenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        // Sets every usage bit for each format, so that no capability check on a format can change
        // which steps the loop runs.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.hasDepthTextures = true;
        caps.hasNativeDepthTexture = true;
        caps.hasDeferredShading = true;
        caps.hasPrePassRenderLoop = true;
        caps.hasScissoredClear = true;
        GetRenderManager().SetCurrentCameraStack(nullptr);
        m_Log.device = &m_Device;
        // The observer is global state that points into this fixture, so TearDown has to take it
        // away again.
        SetRenderLoopStepObserver(&StepLog::Observe, &m_Log);

        GameObject* object = CreateGameObject("Loop camera", false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        m_Camera = object->QueryComponent<Camera>();
        m_Camera->SetRenderingPath(1);
        object->Activate();
        // The fixture owns the first reference. A context adds its own, which the reference-count
        // test sees as 2.
        m_Scene = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        // Taken away first, so that nothing in the cleanup below can still call into m_Log.
        SetRenderLoopStepObserver(nullptr, nullptr);
        // The context holds a reference to the scene, so it goes before the fixture gives up its
        // own. The call also copes with a loop that has no context, as in tests that never run
        // one.
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
        GetRenderManager().ApplyPendingCameraChanges();
        GetRenderBufferManager().Cleanup();
    }

    // A shader whose subshaders carry the given tags (one entry per subshader).
    Shader* MakeShader(const char* name, const std::vector<std::vector<std::pair<const char*, const char*>>>& subShaderTags)
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        // Builds a form with one subshader and one pass, which then serves as the pattern for the
        // tagged subshaders.
        FillShaderFormWithPasses(form, name, 1, {});
        // GLSL programs, which the recording device leaves without a GPU program quietly now that
        // the forward loop binds the passes.
        for (SerializedProgram& program : form.m_SubShaders[0].m_Passes[0].m_Programs)
            for (SerializedSubProgram& sub : program.m_SubPrograms)
                sub.m_GpuProgramType = 4;
        // This has to be a copy: clearing the list on the next line destroys the original, and a
        // reference would be left dangling.
        const SerializedSubShader first = form.m_SubShaders[0];
        form.m_SubShaders.clear();
        for (const auto& tags : subShaderTags)
        {
            // Each tag set gets the same passes, so the subshaders of a test shader differ only in
            // their tags.
            SerializedSubShader sub = first;
            for (const auto& [tag, value] : tags)
                sub.m_Tags.tags[GetShaderTagID(tag)] = GetShaderTagID(value);
            form.m_SubShaders.push_back(sub);
        }
        // Comes after the tags are in place, because the runtime shader is built from the parsed
        // form as it stands at this point.
        BuildRuntimeModel(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }
    // The material's index in m_Materials is what NodeSpec refers to. For tests that use Compute,
    // the instance ID has to be 100 plus that index, since Compute finds the material's queue that
    // way.
    SharedMaterialData* MakeMaterial(Shader* shader, int32_t instanceID, bool instanced)
    {
        SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        material->owningMaterial = instanceID;
        material->flags = instanced ? SharedMaterialData::kFlagInstancing : 0;
        m_Materials.push_back(material);
        return material;
    }
    void AddNodes(const std::vector<NodeSpec>& specs)
    {
        // The nodes keep raw pointers into this vector, so it must not reallocate while they are
        // in use. A test can therefore add at most 1024 material entries in total; one more could
        // move the storage and leave the earlier nodes pointing at freed memory.
        m_NodeMaterials.reserve(1024);
        for (const NodeSpec& spec : specs)
        {
            RenderNode node;
            node.worldAABB = AABB(spec.center, Vector3f(0.5f, 0.5f, 0.5f));
            node.sortDistanceOffset = spec.bias;
            // Puts the value into bits 6 and 7, where Compute reads it back: 3 becomes 0xC0.
            node.rendererFlags = spec.castShadows << 6;
            node.firstSubMesh = spec.firstSubMesh;
            node.subMeshCount = spec.subMeshCount;
            node.sortKey = spec.sortKey;
            // The group index takes the upper 20 bits and the order within the group the lower 12.
            // Each node starts with order 5, so group 0 gives 0x00000005 and no group gives
            // 0xFFFFF005.
            node.sortingGroupWord = (spec.sortingGroup << 12) | 0x5u;
            // Bit 0 is cleared. The batching key shifts this word right by one, so that bit has no
            // place in the key anyway.
            node.customPropertiesHash = spec.customWord & ~1u;
            node.meshHandle = spec.meshHandle;
            // Taken before the entries are added, so it marks where this node's materials begin.
            const size_t first = m_NodeMaterials.size();
            for (const auto& [index, queue] : spec.materials)
            {
                // One reference for each entry, so a material used twice by a node is counted
                // twice.
                m_Materials[size_t(index)]->AddRef();
                m_NodeMaterials.push_back(RenderNodeMaterial{m_Materials[size_t(index)], queue});
            }
            node.materialCount = int32_t(spec.materials.size());
            // For a node without materials, first equals the vector's size, and taking the address
            // of that element would be out of range.
            node.materials = spec.materials.empty() ? nullptr : &m_NodeMaterials[first];
            m_Scene->renderNodes.AppendNode(node);
        }
    }
    // Creates the context in the camera's own slot and then runs the loop on it. The context stays
    // there afterwards, so tests can read its sort mode or pass it on to other functions.
    void Run(int path, CullResults& results)
    {
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop().context);
        RunRenderLoop(m_Camera->GetRenderLoop(), path, results, nullptr, false);
    }
    // Reduces the call list to the steps, without their "step:" prefix, plus the wireframe calls
    // with their argument. The latter show where the loop sets that state among the steps.
    std::vector<std::string> StepCalls() const
    {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix without scanning the whole name.
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.name.rfind("step:", 0) == 0 || call.name == "SetWireframe")
                names.push_back(call.name == "SetWireframe" ? "SetWireframe(" + call.args + ")" : call.name.substr(5));
        return names;
    }

    GraphicsCapsScope m_Caps;
    // Declared before the two scopes below that take it. Members are built in this order and
    // destroyed in reverse, so the device outlives both.
    LoopRecordingDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    RecordingScreenScope m_Screen{m_Device, 640, 480};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    ManagerScope<RenderSettings> m_RenderSettings{kRenderSettingsSlot};
    // Its device pointer is still null after construction and is filled in SetUp.
    StepLog m_Log;
    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    // The storage behind each node's materials pointer, which is why AddNodes reserves it up
    // front.
    std::vector<RenderNodeMaterial> m_NodeMaterials;
};

// The entries the Part's formulas give, written out here apart from the dispatcher.
struct Expected
{
    // Entries with a render queue up to and including 2500; higher ones go to the transparent
    // list.
    std::vector<RenderLoopObject> opaque;
    std::vector<RenderLoopObject> transparent;
};

// Walks nodes in queue order and each node's materials in slot order, so the result fixes the
// order of the built lists as well as their content. The axis matters only for mode 3, and the
// subshader table only with a replacement shader, where -1 marks a material without a match.
Expected Compute(const SharedRendererScene& scene, const Camera& camera, int mode, const Vector3f& axis, Shader* replacement,
                 const std::vector<int>& replacementSubShaderOfMaterial, const std::vector<int32_t>& queueOfMaterial)
{
    Expected out;
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const Vector3f eye = camera.GetGameObject().GetTransformPtr()->GetPosition();
    const RenderNodeQueue& queue = scene.renderNodes;
    for (int32_t i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // Nodes that only cast shadows give no entry at all, whatever their materials are.
        if (((node.rendererFlags >> 6) & 3u) == 3u)
            continue;
        Vector3f p = node.worldAABB.m_Center;
        int32_t sortingValue = int32_t(node.sortKey);
        const uint32_t group = node.sortingGroupWord >> 12;
        // A node in a group sorts by the record's centre and key instead of its own, so the
        // group's members share one distance before their offsets. An index past the records falls
        // back to the node's own values, as no group does.
        if (group != 0xFFFFFu && group < scene.sortingGroups.size())
        {
            p = scene.sortingGroups[group].bounds.m_Center;
            sortingValue = int32_t(scene.sortingGroups[group].sortKey);
        }
        // The third row of the view matrix gives the view-space z, which is negative in front of
        // the camera. The view depth stored below is therefore its negation.
        const float z = view.Get(2, 0) * p.x + view.Get(2, 1) * p.y + view.Get(2, 2) * p.z + view.Get(2, 3);
        float distance = 0.0f;
        if (mode == 2)
            distance = z - node.sortDistanceOffset;
        else if (mode == 3)
            distance = -(axis.x * p.x + axis.y * p.y + axis.z * p.z + node.sortDistanceOffset);
        else
        {
            // The true distance from the camera's position, so unlike mode 2 it grows towards the
            // sides of the view.
            const float d = std::sqrt((p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y) + (p.z - eye.z) * (p.z - eye.z));
            const float h = d + node.sortDistanceOffset;
            // Squares the offset distance but keeps its direction: negative in front, positive
            // once the offset passes the camera. With the eye at (0.5, 0.25, 1) and a centre at
            // (0, 1, -4), d is about 5.08. An offset of -9 gives h = -3.92 and a result of about
            // 15.4; an offset of 2 gives h = 7.08 and about -50.1.
            distance = node.sortDistanceOffset == 0.0f ? -(d * d) : (h < 0.0f ? h * h : -(h * h));
        }
        for (int j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = node.materials[j].sharedData;
            // Finds the material's index from its instance ID, for example 102 gives 2. The
            // lookups below use the index unchecked, so each material has to be covered by
            // queueOfMaterial.
            int table = -1;
            for (size_t m = 0; m < queueOfMaterial.size(); ++m)
                if (material->owningMaterial == int32_t(100 + m))
                    table = int(m);
            const int subShader = replacement != nullptr ? replacementSubShaderOfMaterial[size_t(table)] : -1;
            // Under a replacement shader, a material without a matching subshader is dropped, not
            // drawn with its own shader.
            if (replacement != nullptr && subShader < 0)
                continue;
            // An override of zero or more wins. Otherwise the queue comes from the table, which
            // under replacement has to hold the queues of the replacement's subshaders.
            const int32_t renderQueue = node.materials[j].renderQueue >= 0 ? node.materials[j].renderQueue : queueOfMaterial[size_t(table)];
            RenderLoopObject o{};
            o.shader = replacement != nullptr ? replacement : material->shader;
            const bool instanced = (material->flags & 2) != 0;
            // The low 12 bits of the instance ID go on top of 20 bits from the property word. For
            // ID 100 (0x064) and the word 0xABCDE6, the shift gives 0x55E6F3, the mask keeps
            // 0x5E6F3, and the key is 0x0645E6F3. Instanced materials leave the lower part at
            // zero, so different properties do not split them.
            o.batchingKey = uint32_t(material->owningMaterial & 0xFFF) << 20 | (instanced ? 0u : (node.customPropertiesHash >> 1) & 0xFFFFFu);
            o.nodeIndex = uint32_t(i);
            o.renderQueue = uint16_t(renderQueue);
            // With first 4 and count 2, slots 0, 1 and 2 give submeshes 4, 5 and 5. With count 0
            // nothing is limited, so first 1 and slot 1 give 2.
            o.subMesh = uint16_t(node.firstSubMesh + (node.subMeshCount != 0 && j >= node.subMeshCount ? node.subMeshCount - 1 : j));
            o.subShader = int16_t(subShader);
            // The index sits above bit 0, which is left clear here. The comparison uses
            // GetMaterialIndex and so looks at the index alone.
            o.materialSlot = uint16_t(j << 1);
            o.sortDistance = distance;
            o.viewDepth = -z;
            // Mesh handle in the upper half, submesh in the lower: handle 0x1234 and submesh 5
            // give 0x12340005. Materials without instancing keep 0.
            o.instancingKey = instanced ? node.meshHandle << 16 | o.subMesh : 0u;
            o.sortingValue = sortingValue;
            // The whole word is kept, including the low 12 bits that order the members inside a
            // group.
            o.sortingGroup = node.sortingGroupWord;
            (renderQueue <= 2500 ? out.opaque : out.transparent).push_back(o);
        }
    }
    return out;
}

void ExpectSameEntries(const std::vector<RenderLoopObject>& expected, const RenderLoopObjectList& actual, const char* list)
{
    // Stops this helper when the sizes differ, since the loop below indexes both lists by the
    // expected size. It returns only from here; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << list;
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const RenderLoopObject& e = expected[k];
        const RenderLoopObject& a = actual[k];
        const std::string at = std::string(list) + " entry " + std::to_string(k);
        EXPECT_EQ(a.shader, e.shader) << at;
        EXPECT_EQ(a.batchingKey, e.batchingKey) << at;
        EXPECT_EQ(a.nodeIndex, e.nodeIndex) << at;
        EXPECT_EQ(a.renderQueue, e.renderQueue) << at;
        EXPECT_EQ(a.subMesh, e.subMesh) << at;
        EXPECT_EQ(a.subShader, e.subShader) << at;
        EXPECT_EQ(a.GetMaterialIndex(), e.GetMaterialIndex()) << at;
        // The tolerance grows with the value and does not shrink below 0.001, so -50 may be off by
        // 0.05. Distances in mode 1 are squared, which magnifies rounding, hence the wider margin
        // than for the view depth.
        EXPECT_NEAR(a.sortDistance, e.sortDistance, 1e-3f * std::max(1.0f, std::fabs(e.sortDistance))) << at;
        EXPECT_NEAR(a.viewDepth, e.viewDepth, 1e-4f * std::max(1.0f, std::fabs(e.viewDepth))) << at;
        EXPECT_EQ(a.instancingKey, e.instancingKey) << at;
        EXPECT_EQ(a.sortingValue, e.sortingValue) << at;
        EXPECT_EQ(a.sortingGroup, e.sortingGroup) << at;
    }
}

// Materials 0-3: index m has instance ID 100 + m; the shaders' queues are 2000, 3000, 2450, 2000.
struct MaterialTable
{
    // Indexed like m_Materials. The values follow from the Queue tags: a shader without one gets
    // 2000, Transparent gives 3000 and AlphaTest 2450.
    std::vector<int32_t> queues{2000, 3000, 2450, 2000};
};

TEST_F(RenderLoopTest, ListsMatchTheEntriesComputedFromTheNodeFieldsForEachSortModeAndProjection)
{
    Shader* geometry = MakeShader("Loop/Geometry", {{{"RenderType", "Opaque"}}});
    Shader* transparent = MakeShader("Loop/Transparent", {{{"RenderType", "Transparent"}, {"Queue", "Transparent"}}});
    Shader* alphaTest = MakeShader("Loop/AlphaTest", {{{"RenderType", "Opaque"}, {"Queue", "AlphaTest"}}});
    MakeMaterial(geometry, 100, false);
    MakeMaterial(transparent, 101, false);
    MakeMaterial(alphaTest, 102, false);
    MakeMaterial(geometry, 103, true);
    // The only record, so group 0 exists and group 1 is already out of range. Nodes 5 and 6 cover
    // the two sides.
    m_Scene->sortingGroups.push_back(SortingGroupRecord{AABB(Vector3f(1, 2, -30), Vector3f(1, 1, 1)), 77});
    std::vector<NodeSpec> nodes(9);
    nodes[0].center = Vector3f(0, 0, -5);
    // One material for each shader queue, so a single node feeds both lists: 2000 and 2450 go to
    // opaque, 3000 to transparent.
    nodes[0].materials = {{0, -1}, {1, -1}, {2, -1}};
    nodes[0].customWord = 0xABCDE6u;
    nodes[1].center = Vector3f(2, 1, -12);
    // The two overrides sit on either side of the boundary between the lists.
    nodes[1].materials = {{0, 2500}, {0, 2501}};
    nodes[2].center = Vector3f(0, 0, -8);
    nodes[2].castShadows = 3;
    nodes[2].materials = {{0, -1}};
    nodes[3].center = Vector3f(-3, 0, -20);
    // Two submeshes for three materials, so the last slot has to fall back to submesh 5, and it
    // does so with an instanced material.
    nodes[3].subMeshCount = 2;
    nodes[3].firstSubMesh = 4;
    nodes[3].materials = {{0, -1}, {0, -1}, {3, -1}};
    nodes[3].meshHandle = 0x1234;
    nodes[4].center = Vector3f(1, 0, -6);
    nodes[4].firstSubMesh = 1;
    nodes[4].materials = {{3, -1}, {1, -1}};
    nodes[4].meshHandle = 0x77;
    nodes[5].center = Vector3f(0, 0, -10);
    nodes[5].sortingGroup = 0;
    nodes[5].sortKey = 5;
    nodes[5].materials = {{1, -1}};
    nodes[6].center = Vector3f(0, 0, -11);
    nodes[6].sortingGroup = 1;
    nodes[6].sortKey = 6;
    nodes[6].materials = {{1, -1}};
    nodes[7].center = Vector3f(0, 1, -4);
    // Larger in size than the node's distance of about 5.08 from the camera, so the offset carries
    // it past the eye. Node 8 stands at the same place with a positive offset.
    nodes[7].bias = -9.0f;
    nodes[7].materials = {{1, -1}};
    nodes[8].center = Vector3f(0, 1, -4);
    nodes[8].bias = 2.0f;
    nodes[8].materials = {{1, -1}};
    AddNodes(nodes);
    // Away from the origin on all three axes, so that distance from the eye, view-space z and
    // position along the sort axis all give different numbers.
    m_Camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.5f, 0.25f, 1.0f));

    const MaterialTable table;
    struct Case
    {
        bool orthographic;
        int storedMode;
        int expectedMode;
    };
    // Modes 1 to 3 are used as stored, whatever the projection is. Mode 0 and the out-of-range 4
    // follow the projection: perspective sorts as 1, orthographic as 2.
    const Case cases[] = {{false, 0, 1}, {true, 0, 2}, {false, 1, 1}, {true, 1, 1}, {false, 2, 2},
                          {true, 3, 3},  {false, 3, 3}, {false, 4, 1}, {true, 4, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("orthographic " + std::to_string(c.orthographic) + " mode " + std::to_string(c.storedMode));
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetTransparencySortMode(c.storedMode);
        m_Camera->SetTransparencySortAxis(Vector3f(0.0f, 0.6f, 0.8f));
        // Without this the lists of earlier cases would stay in front, and indices 0 and 1 would
        // refer to the first case in each round.
        m_Log.forwardLists.clear();
        CullResults results;
        Run(1, results);
        // The opaque list comes first and the transparent one second. The rest of the test relies
        // on that order.
        ASSERT_EQ(m_Log.forwardLists.size(), 2u);
        EXPECT_EQ(m_Camera->GetRenderLoop().context->sortMode, c.expectedMode) << "a mode outside 0-3 sorts as the projection's";
        const Expected expected = Compute(*m_Scene, *m_Camera, c.expectedMode, Vector3f(0.0f, 0.6f, 0.8f), nullptr, {}, table.queues);
        ExpectSameEntries(expected.opaque, m_Log.forwardLists[0], "opaque");
        ExpectSameEntries(expected.transparent, m_Log.forwardLists[1], "transparent");
        if (c.expectedMode == 1)
        {
            // Node 7's bias passes its distance (h < 0): its distance is h², positive.
            bool seen = false;
            for (const RenderLoopObject& o : m_Log.forwardLists[1])
                if (o.nodeIndex == 7)
                {
                    EXPECT_GT(o.sortDistance, 0.0f);
                    seen = true;
                }
            EXPECT_TRUE(seen);
        }
    }
    // Fixed points that do not lean on the computation above.
    const RenderLoopObjectList& opaque = m_Log.forwardLists[0];
    const RenderLoopObjectList& transparentList = m_Log.forwardLists[1];
    // Returns null when the node gave no entry for that material slot in the given list.
    auto find = [](const RenderLoopObjectList& list, uint32_t node, int material) -> const RenderLoopObject* {
        for (const RenderLoopObject& o : list)
            if (o.nodeIndex == node && o.GetMaterialIndex() == material)
                return &o;
        return nullptr;
    };
    ASSERT_NE(find(opaque, 1, 0), nullptr) << "override 2500 is opaque";
    ASSERT_NE(find(transparentList, 1, 1), nullptr) << "override 2501 is transparent";
    EXPECT_EQ(find(opaque, 0, 2)->renderQueue, 2450) << "the shader's AlphaTest queue";
    for (const RenderLoopObjectList* list : {&opaque, &transparentList})
        for (const RenderLoopObject& o : *list)
            EXPECT_NE(o.nodeIndex, 2u) << "shadows-only nodes draw nothing here";
    EXPECT_EQ(find(opaque, 3, 2)->subMesh, 5) << "first 4 + count 2 - 1";
    EXPECT_EQ(find(opaque, 3, 1)->subMesh, 5);
    EXPECT_EQ(find(opaque, 4, 0)->subMesh, 1) << "count 0: first + index";
    EXPECT_EQ(find(transparentList, 4, 1)->subMesh, 2);
    EXPECT_EQ(find(opaque, 3, 2)->instancingKey, (0x1234u << 16) | 5u);
    EXPECT_EQ(find(opaque, 3, 2)->batchingKey, 103u << 20) << "an instanced material carries no property bits";
    EXPECT_EQ(find(opaque, 0, 0)->batchingKey, (100u << 20) | (0xABCDE6u >> 1 & 0xFFFFFu));
    // The record's key replaces the node's own, which is 5.
    EXPECT_EQ(find(transparentList, 5, 0)->sortingValue, 77) << "group 0 exists";
    EXPECT_EQ(find(transparentList, 6, 0)->sortingValue, 6) << "group 1 is past the records";
}

TEST_F(RenderLoopTest, TheListsOfASceneSortFrontToBackBackToFrontAndByTheSortingGroup)
{
    // The queues come from the material entries (2000 for materials 0 and 2, 3000 for material 1),
    // so the materials need no shader.
    MakeMaterial(nullptr, 100, false);
    MakeMaterial(nullptr, 101, false);
    // Its ID has to be higher than 100: the IDs lead the batching key, and that decides between
    // cubes 3 and 4 in their shared distance bucket.
    MakeMaterial(nullptr, 104, false);
    // The camera at the origin; everything lies on the z axis, so each distance is |z|.
    // Cubes: squared distances 16, 100, 81, 225 and 900 fall in the rough buckets of [8, 32),
    // [32, 128) twice, [128, 512) and [512, 2048); in the shared bucket the material decides, so
    // the cube at 10 (material 100) draws before the nearer one at 9 (material 104).
    // Transparent: two overlapping quads at 6 and 7, and two renderers of one sorting group whose
    // record lies at 20, ordered inside the group by the low bits of their group words.
    m_Scene->sortingGroups.push_back(SortingGroupRecord{AABB(Vector3f(0, 0, -20), Vector3f(2, 2, 2)), 0});
    struct Placed
    {
        float z;
        int material;
        uint32_t group;
        uint32_t orderInGroup;
    };
    const Placed placed[] = {{-15, 0, 0xFFFFF, 5}, {-4, 0, 0xFFFFF, 5}, {-30, 0, 0xFFFFF, 5}, {-10, 0, 0xFFFFF, 5}, {-9, 2, 0xFFFFF, 5},
                             {-6, 1, 0xFFFFF, 5},  {-7, 1, 0xFFFFF, 5}, {-3, 1, 0, 2},         {-25, 1, 0, 1}};
    std::vector<NodeSpec> nodes;
    for (const Placed& p : placed)
    {
        NodeSpec spec;
        spec.center = Vector3f(0.0f, 0.0f, p.z);
        spec.sortingGroup = p.group;
        // The explicit queue decides the list, and it is also what lets the materials do without a
        // shader.
        spec.materials = {{p.material, p.material == 1 ? 3000 : 2000}};
        nodes.push_back(spec);
    }
    AddNodes(nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // AddNodes gives each node order 5, so the low 12 bits are replaced afterwards. The group
        // index above them is kept: group 0 with order 2 becomes 0x00000002.
        RenderNode& node = m_Scene->renderNodes.GetNode(int32_t(i));
        node.sortingGroupWord = (node.sortingGroupWord & ~0xFFFu) | placed[i].orderInGroup;
    }

    CullResults results;
    Run(1, results);
    ASSERT_EQ(m_Log.forwardLists.size(), 2u);
    const RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
    // Copies are sorted, because the second half of the test needs the recorded lists in the order
    // they were built.
    RenderLoopObjectList opaque = m_Log.forwardLists[0], transparentList = m_Log.forwardLists[1];
    SortRenderObjects(context, opaque.begin(), opaque.end(), true);
    SortRenderObjects(context, transparentList.begin(), transparentList.end(), false);
    auto order = [](const RenderLoopObjectList& list) {
        std::vector<uint32_t> nodes;
        for (const RenderLoopObject& o : list)
            nodes.push_back(o.nodeIndex);
        return nodes;
    };
    // By squared distance: node 1 (16) comes first, then the shared bucket with nodes 3 (100) and
    // 4 (81) ordered by material, then nodes 0 (225) and 2 (900).
    EXPECT_EQ(order(opaque), (std::vector<uint32_t>{1, 3, 4, 0, 2}));
    // Nodes 8 and 7 share the group's distance of 20 and follow their orders 1 and 2. The quads at
    // 7 (node 6) and 6 (node 5) come after them, nearest last.
    EXPECT_EQ(order(transparentList), (std::vector<uint32_t>{8, 7, 6, 5}));

    // The same orders through the forward orders as the loop's sort job runs them, over one draw
    // per object in list order.
    struct Draw
    {
        // Index into the list as built, not into the sorted copy.
        uint32_t position;
        uint32_t drawKey;
    };
    for (bool isOpaque : {true, false})
    {
        const RenderLoopObjectList& built = m_Log.forwardLists[isOpaque ? 0 : 1];
        std::vector<Draw> draws;
        // Each draw gets the same key, so only the order of the objects can decide the result.
        for (uint32_t k = 0; k < uint32_t(built.size()); ++k)
            draws.push_back(Draw{k, 1u << 24});
        JobFence fence;
        const RenderNode* sceneNodes = m_Scene->renderNodes.GetNodes();
        // The two orders are different types, so each one needs its own call.
        if (isOpaque)
            ScheduleSortRenderLoopEntries(fence, draws.data(), draws.data() + draws.size(), ForwardOpaqueObjectOrder{built.data(), sceneNodes, true});
        else
            ScheduleSortRenderLoopEntries(fence, draws.data(), draws.data() + draws.size(),
                                          ForwardTransparentObjectOrder{built.data(), sceneNodes, true});
        // The sort works directly on the draws through raw pointers, so they may be neither read
        // nor freed before this wait is over.
        SyncFence(fence);
        std::vector<uint32_t> drawn;
        for (const Draw& d : draws)
            drawn.push_back(built[d.position].nodeIndex);
        // Both ways of sorting have to agree: the object sort on the copies above and the draw
        // sort here.
        EXPECT_EQ(drawn, isOpaque ? order(opaque) : order(transparentList)) << (isOpaque ? "opaque draws" : "transparent draws");
    }
}

TEST_F(RenderLoopTest, AReplacementShaderKeepsOnlyMaterialsWithAMatchingSubShader)
{
    Shader* opaqueShader = MakeShader("Loop/Opaque", {{{"RenderType", "Opaque"}}});
    Shader* cutout = MakeShader("Loop/Cutout", {{{"RenderType", "TransparentCutout"}}});
    // It has a Queue tag but no RenderType, so the replacement has nothing to match it against.
    Shader* untagged = MakeShader("Loop/Untagged", {{{"Queue", "Geometry"}}});
    // The second subshader's queue is 3000 + 100 = 3100, so a cutout material moves to the
    // transparent list when it is replaced.
    Shader* replacement = MakeShader("Loop/Replacement", {{{"RenderType", "Opaque"}}, {{"RenderType", "TransparentCutout"}, {"Queue", "Transparent+100"}}});
    MakeMaterial(opaqueShader, 100, false);
    MakeMaterial(cutout, 101, false);
    MakeMaterial(untagged, 102, false);
    std::vector<NodeSpec> nodes(1);
    nodes[0].center = Vector3f(0, 0, -3);
    // Slot 0 goes to subshader 0, slot 1 to subshader 1, and slot 2 is dropped. Slot 3 uses
    // material 0 again with a queue of 2600, which puts it in the transparent list. That leaves
    // one opaque and two transparent entries.
    nodes[0].materials = {{0, -1}, {1, -1}, {2, -1}, {0, 2600}};
    AddNodes(nodes);
    CullResults results;
    results.replacementShader = replacement;
    results.replacementTag = GetShaderTagID("RenderType").id;
    Run(1, results);
    ASSERT_EQ(m_Log.forwardLists.size(), 2u);
    // The queues given here are those of the replacement's subshaders. The third value is not
    // reached, because that material is skipped first.
    const Expected expected = Compute(*m_Scene, *m_Camera, 1, Vector3f(0, 0, 1), replacement, {0, 1, -1}, {2000, 3100, 2000});
    ExpectSameEntries(expected.opaque, m_Log.forwardLists[0], "opaque");
    ExpectSameEntries(expected.transparent, m_Log.forwardLists[1], "transparent");
    ASSERT_EQ(m_Log.forwardLists[1].size(), 2u);
    EXPECT_EQ(m_Log.forwardLists[1][0].renderQueue, 3100) << "the replacement subshader's queue";
    EXPECT_EQ(m_Log.forwardLists[1][0].subShader, 1);
    EXPECT_EQ(m_Log.forwardLists[0][0].subShader, 0);
    EXPECT_EQ(m_Log.forwardLists[1][1].renderQueue, 2600) << "the override holds under replacement too";
}

TEST_F(RenderLoopTest, EachPathRunsTheFixedStepsInOrderAndHandsLeftOversToTheForwardLoop)
{
    Shader* geometry = MakeShader("Loop/Geometry", {{{"RenderType", "Opaque"}}});
    MakeMaterial(geometry, 100, false);
    std::vector<NodeSpec> nodes(1);
    nodes[0].center = Vector3f(0, 0, -3);
    nodes[0].materials = {{0, -1}};
    AddNodes(nodes);
    // Zeroed apart from the two fields set below. The observer adds it to any step that takes
    // left-overs, so it can reach the forward loop on paths 2 and 3.
    RenderLoopObject leftOver{};
    leftOver.nodeIndex = 0;
    leftOver.renderQueue = 2000;
    m_Log.handBack = {leftOver};
    m_RenderSettings->SetUseFog(true);

    // The forward loop draws between camera events 10 and 11 (opaque) or 16 and 17 (transparent).
    const std::vector<std::string> tail = {"Skybox",  "Event15", "MotionVectors", "Event12", "Event13", "Forward transparent flags 0",
                                           "Event16", "Event17", "SetWireframe(0)"};
    struct Case
    {
        int path;
        std::vector<std::string> head;
    };
    const Case cases[] = {
        {0, {"Forward opaque flags 0 clear", "Event10", "Event11", "Event14"}},
        {1, {"Forward opaque flags 0 clear", "Event10", "Event11", "Event14"}},
        {2, {"LegacyDeferred", "Forward opaque flags 128 nobatch", "Event10", "Event11", "Event14"}},
        {3, {"DeferredShading", "Forward opaque flags 128 nobatch", "Event10", "Event11", "Event14"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("path " + std::to_string(c.path));
        m_Device.ClearCalls();
        m_Log.forwardLists.clear();
        // Starts as true and changes only when a forward step with flags 128 runs. Paths 0 and 1
        // have no such step and keep the initial value.
        bool fogDuringForward = true;
        CullResults results;
        RenderSettings* settings = &*m_RenderSettings;
        // A local struct gives the probe a static function that can serve as the observer. What it
        // needs comes through the user pointer as a pair.
        struct FogProbe
        {
            static void Observe(const RenderLoopStep& step, void* user)
            {
                auto* pair = static_cast<std::pair<StepLog*, std::pair<RenderSettings*, bool*>>*>(user);
                // In this test the value 128 marks the forward step that draws the left-overs, so
                // the fog is read at just that moment.
                if (step.kind == kRenderLoopStepForward && step.value == 128)
                    *pair->second.second = pair->second.first->GetUseFog();
                // Passed on to the log, so the step order and the lists are recorded as usual.
                StepLog::Observe(step, pair->first);
            }
        };
        std::pair<StepLog*, std::pair<RenderSettings*, bool*>> probe{&m_Log, {settings, &fogDuringForward}};
        SetRenderLoopStepObserver(&FogProbe::Observe, &probe);
        Run(c.path, results);
        // The probe is gone at the end of this round, so the global observer must point back at
        // the fixture's log before then.
        SetRenderLoopStepObserver(&StepLog::Observe, &m_Log);
        std::vector<std::string> expected = c.head;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(StepCalls(), expected);
        // Only path 3 turns fog off for its left-overs; path 2 draws them with fog on.
        EXPECT_EQ(fogDuringForward, c.path != 3) << "deferred shading draws its left-overs without fog";
        EXPECT_TRUE(m_RenderSettings->GetUseFog()) << "fog comes back";
        if (c.path >= 2)
        {
            ASSERT_EQ(m_Log.forwardLists.size(), 2u) << "the left-overs and the transparent list";
            // Exactly the one entry from handBack: the scene's own opaque object is not drawn a
            // second time by the forward loop.
            ASSERT_EQ(m_Log.forwardLists[0].size(), 1u);
            EXPECT_EQ(m_Log.forwardLists[0][0].nodeIndex, 0u);
        }
    }

    // A throwing pass: the wireframe state and the fog come back, nothing after the pass runs.
    for (int path : {0, 3})
    {
        SCOPED_TRACE("throwing, path " + std::to_string(path));
        // Set to true so that putting it back can be told from the loop's usual ending, which
        // writes false.
        m_Device.SetWireframe(true);
        // Comes after the call above, so that only the loop's own wireframe call is counted.
        m_Device.ClearCalls();
        m_Log.throwAtKind = true;
        // On path 3 the first forward step is the one for the left-overs, which runs with fog off.
        // The throw therefore comes while the fog still has to be restored.
        m_Log.throwKind = kRenderLoopStepForward;
        CullResults results;
        EXPECT_THROW(Run(path, results), std::runtime_error);
        EXPECT_TRUE(m_Device.GetWireframe());
        EXPECT_EQ(m_Device.CountCalls("SetWireframe"), 1) << "written back once on the way out";
        EXPECT_EQ(m_Device.CountCalls("step:Skybox"), 0);
        EXPECT_TRUE(m_RenderSettings->GetUseFog());
        m_Device.SetWireframe(false);
    }
}

TEST_F(RenderLoopTest, AnEmptySceneStillCallsTheForwardLoopForBothListsAndTheDepthStepDoesNothing)
{
    // The mode asks for depth, so the missing depth step below comes from the empty scene and not
    // from the camera's setting.
    m_Camera->SetDepthTextureMode(3);
    CullResults results;
    Run(0, results);
    ASSERT_EQ(m_Log.forwardLists.size(), 2u);
    EXPECT_TRUE(m_Log.forwardLists[0].empty());
    EXPECT_TRUE(m_Log.forwardLists[1].empty());
    EXPECT_EQ(m_Device.CountCalls("step:DepthPass"), 0);
    EXPECT_EQ(m_Device.CountCalls("step:ReplacementPass"), 0);
}

TEST_F(RenderLoopTest, TheInLoopDepthStepNeedsATextureObjectsNativeDepthAndTheModeBit)
{
    // The registry is global. It is destroyed at the end only if it did not exist before, so other
    // tests find it as it was.
    const bool hadRegistry = IsRenderTextureRegistryCreated();
    CreateRenderTextureRegistry();
    RenderTexture* depth = CreateObject<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = 64;
    desc.height = 32;
    desc.colorFormat = kRTFormatARGB32;
    depth->SetRenderTextureDesc(desc);
    CullResults results;
    // Run here only to get a context. The scene is empty; the objects for the depth step are
    // passed in by hand below.
    Run(0, results);
    RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
    RenderLoopObjectList objects(kMemTempJobAlloc);
    // One zeroed entry is enough, as the cases only depend on whether the list is empty.
    objects.push_back(RenderLoopObject{});
    const RenderLoopObjectList none(kMemTempJobAlloc);
    struct Case
    {
        const char* name;
        bool texture;
        bool empty;
        bool native;
        uint32_t mode;
        bool skipDepth;
        bool standalone;
        bool draws;
    };
    // The first two cases draw. Each of the others differs from the first in one condition, which
    // shows that the condition alone stops the step.
    const Case cases[] = {
        {"standalone depth", true, false, true, 1, false, true, true},
        {"depth with the camera's depth surface", true, false, true, 3, false, false, true},
        {"no texture", false, false, true, 1, false, true, false},
        {"no objects", true, true, true, 1, false, true, false},
        {"no native depth textures", true, false, false, 1, false, true, false},
        {"mode without the depth bit", true, false, true, 2, false, true, false},
        {"depth skipped", true, false, true, 1, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Caps.Caps().hasNativeDepthTexture = c.native;
        m_Camera->SetDepthTextureMode(c.mode);
        // Drops the steps of the run above or of the previous case, so the count below is for this
        // call alone.
        m_Log.steps.clear();
        RenderDepthTexturesInLoop(context, c.texture ? depth : nullptr, nullptr, c.empty ? none : objects, c.standalone, c.skipDepth, false,
                                  GetGlobalShaderContext());
        ASSERT_EQ(m_Log.steps.size(), c.draws ? 1u : 0u);
        if (c.draws)
        {
            EXPECT_EQ(m_Log.steps[0].kind, kRenderLoopStepDepthPass);
            // Compares addresses: the step hands on the caller's list itself, not a copy of it.
            EXPECT_EQ(m_Log.steps[0].objects, &objects);
            EXPECT_EQ(m_Log.steps[0].shader, nullptr) << "the in-loop depth pass draws without replacement";
        }
    }
    // Destroyed while the registry is still there, since the next lines may remove it.
    DestroyObjectImmediately(depth);
    if (!hadRegistry)
        DestroyRenderTextureRegistry();
}

TEST_F(RenderLoopTest, TransparentObjectsGetTheJitteredOrPlainProjectionAndTheLoopEndsJittered)
{
    // A projection without jitter terms is kept as the plain one; the jittered one set after it
    // leaves that in place.
    const Matrix4x4f plainMatrix = m_Camera->GetProjectionMatrix();
    // Setting the matrix explicitly matters, because the plain projection is remembered from what
    // is set here. The jittered one must come second.
    m_Camera->SetProjectionMatrix(plainMatrix);
    Matrix4x4f jittered = plainMatrix;
    // This one term makes the matrix count as jittered. It is large enough to show in the six
    // decimals of MatrixText.
    jittered.Get(2, 0) = 0.25f;
    m_Camera->SetProjectionMatrix(jittered);
    const std::string plain = MatrixText(m_Camera->GetNonJitteredProjectionMatrix());
    // Checks the premise before the loop runs: the plain matrix was kept, and the two texts can be
    // told apart.
    ASSERT_EQ(plain, MatrixText(plainMatrix));
    ASSERT_NE(plain, MatrixText(jittered));
    for (bool keepJitter : {true, false})
    {
        SCOPED_TRACE(keepJitter ? "jittered" : "plain");
        m_Camera->SetUseJitteredProjectionForTransparent(keepJitter);
        m_Device.ClearCalls();
        CullResults results;
        Run(0, results);
        std::vector<std::string> projections;
        bool beforeTransparent = true;
        // Overwritten by each projection up to the transparent step, so in the end it holds the
        // one in force when that step began.
        std::string projectionForTransparent;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        {
            if (call.name == "Projection")
            {
                projections.push_back(call.args);
                if (beforeTransparent)
                    projectionForTransparent = call.args;
            }
            if (call.name == "step:Forward transparent flags 0")
                beforeTransparent = false;
        }
        ASSERT_FALSE(projections.empty());
        EXPECT_EQ(projectionForTransparent, keepJitter ? MatrixText(jittered) : plain);
        // Holds for both settings: after drawing with the plain matrix, the loop has to load the
        // jittered one again.
        EXPECT_EQ(projections.back(), MatrixText(jittered));
    }
}

TEST_F(RenderLoopTest, StereoMatricesAndHalosGoPerEyeWithTheEyeMaskPutBack)
{
    HaloManager& halos = *GetHaloManagerPtr();
    // Without a halo there would be nothing to draw and so no step to observe.
    const int32_t halo = halos.AddHalo();
    // Both eye bits set: the steps below use 1 for eye 0 and 2 for eye 1. Restoring the mask means
    // returning to 3.
    m_Device.SetStereoEyeMask(3);
    for (int singlePass : {0, 2})
    {
        SCOPED_TRACE("single-pass mode " + std::to_string(singlePass));
        m_Camera->SetStereoRendering(singlePass != 0, singlePass);
        m_Device.ClearCalls();
        LoadCameraMatricesToDevice(*m_Camera, false);
        CullResults results;
        RenderHalosInLoop(results, *m_Camera);
        std::vector<std::string> calls;
        // Keeps only the eye and the kind of a matrix call and drops the sixteen numbers, so the
        // expected list stays readable.
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            calls.push_back(call.name == "SetStereoMatrix" ? call.name + " " + call.args.substr(0, 3) : call.name.substr(0, 40));
        if (singlePass == 0)
            EXPECT_EQ(calls, (std::vector<std::string>{"Projection", "View", "step:Halos mask 3"}));
        else
        {
            // Four matrices, two per eye, then the mask is set before each eye's halos and once
            // more at the end to restore it.
            EXPECT_EQ(calls, (std::vector<std::string>{"SetStereoMatrix 0 0", "SetStereoMatrix 0 1", "SetStereoMatrix 1 0", "SetStereoMatrix 1 1",
                                                       "SetStereoEyeMask", "step:Halos mask 1", "SetStereoEyeMask", "step:Halos mask 2",
                                                       "SetStereoEyeMask"}));
            // Kind 1 is the view matrix. The next check makes sure the eyes have different ones,
            // so that loading one eye's matrix twice would be noticed.
            EXPECT_EQ(MatrixText(m_Device.GetStereoMatrix(0, 1)), MatrixText(m_Camera->GetStereoViewMatrix(0)));
            EXPECT_NE(MatrixText(m_Device.GetStereoMatrix(0, 1)), MatrixText(m_Device.GetStereoMatrix(1, 1)));
        }
        EXPECT_EQ(m_Device.GetStereoEyeMask(), 3);
    }
    // A replacement render draws no halos.
    m_Device.ClearCalls();
    CullResults replaced;
    replaced.replacementShader = MakeShader("Loop/Replacement", {{{"RenderType", "Opaque"}}});
    RenderHalosInLoop(replaced, *m_Camera);
    EXPECT_EQ(m_Device.CountCalls("step:Halos mask 3"), 0);
    halos.DeleteHalo(halo);
    EXPECT_FALSE(halos.HasHalos(nullptr));
    m_Camera->SetStereoRendering(false, 0);
}

TEST_F(RenderLoopTest, ImageFiltersRunTheirEventsWithTheStereoCubemapKeywordOffAndPutItBack)
{
    ShaderContext& context = GetGlobalShaderContext();
    // The keywords belong to the global shader context, so the state found here is put back at the
    // end of the test.
    const bool before = context.m_Keywords.IsEnabled(kShaderKeywordStereoCubemapRenderOn);
    struct KeywordProbe
    {
        static void Observe(const RenderLoopStep& step, void* user)
        {
            auto* heard = static_cast<std::vector<std::string>*>(user);
            // Written down before the throw below, so event 13 appears in the list although it
            // fails.
            if (step.kind == kRenderLoopStepCameraEvent)
                heard->push_back(std::to_string(step.value) +
                                 (GetGlobalShaderContext().m_Keywords.IsEnabled(kShaderKeywordStereoCubemapRenderOn) ? " on" : " off"));
            // Event 13 is the last of its pair, so both events are heard before the exception has
            // to find its way out.
            if (step.value == 13)
                throw std::runtime_error("event failed");
        }
    };
    std::vector<std::string> heard;
    SetRenderLoopStepObserver(&KeywordProbe::Observe, &heard);
    // Both starting states are needed: code that simply switched the keyword on afterwards would
    // pass with the first alone.
    for (bool enabled : {true, false})
    {
        if (enabled)
            context.m_Keywords.Enable(kShaderKeywordStereoCubemapRenderOn);
        else
            context.m_Keywords.Disable(kShaderKeywordStereoCubemapRenderOn);
        // With false the call runs events 18 and 19, with true events 12 and 13. Each round of the
        // loop therefore adds four entries.
        RenderImageFilters(m_Camera->GetRenderLoop(), false);
        EXPECT_EQ(context.m_Keywords.IsEnabled(kShaderKeywordStereoCubemapRenderOn), enabled);
        EXPECT_THROW(RenderImageFilters(m_Camera->GetRenderLoop(), true), std::runtime_error);
        EXPECT_EQ(context.m_Keywords.IsEnabled(kShaderKeywordStereoCubemapRenderOn), enabled) << "also after a throw";
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"18 off", "19 off", "12 off", "13 off", "18 off", "19 off", "12 off", "13 off"}));
    if (before)
        context.m_Keywords.Enable(kShaderKeywordStereoCubemapRenderOn);
    else
        context.m_Keywords.Disable(kShaderKeywordStereoCubemapRenderOn);
}

TEST_F(RenderLoopTest, AContextLivesWhileAPassHoldsItAndReleasesTheSceneWithTheLastReference)
{
    CameraRenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext* context = CreateRenderLoopContext(*m_Camera, m_Scene, loop.context);
    ASSERT_EQ(loop.context, context);
    EXPECT_EQ(context->GetRefCount(), 1);
    // One reference belongs to the fixture and one to the context.
    EXPECT_EQ(m_Scene->GetRefCount(), 2);
    EXPECT_EQ(context->nodes, &m_Scene->renderNodes);
    EXPECT_EQ(context->eventNodes, &m_Scene->extraRenderNodes);
    // The context knows the slot it was stored in, here the camera's loop.
    EXPECT_EQ(context->ownerSlot, &loop.context);
    EXPECT_EQ(context->emptyReplacementShader, nullptr);

    context->AddRef();  // a pass still running
    ReleaseRenderLoopContext(loop);
    // The slot is cleared at once, even though the context lives on through the other reference.
    EXPECT_EQ(loop.context, nullptr);
    EXPECT_EQ(context->GetRefCount(), 1);
    EXPECT_EQ(m_Scene->GetRefCount(), 2) << "the pass's context still holds the scene";
    // The last reference goes, and with it the context's hold on the scene. The pointer must not
    // be used after this.
    context->Release();
    EXPECT_EQ(m_Scene->GetRefCount(), 1);
    // A second release with an empty slot has to be harmless.
    ReleaseRenderLoopContext(loop);
    EXPECT_EQ(loop.context, nullptr);
}

// ---- per-type render-node preparation ------------------------------------------------------------

struct PrepareLog
{
    // Static, because the callback is registered as a plain function and has no log object to
    // write to.
    static std::vector<std::pair<int, float>> s_Calls;
    static bool s_FailOdd;
    // The index is the place in the output queue, not the position in the scene. Returning false
    // tells the run that this place was not filled.
    static bool Prepare(BaseRenderer&, RenderNode* nodes, int index, float fade, PagedLinearAllocator&, uintptr_t word, uintptr_t)
    {
        s_Calls.emplace_back(index, fade);
        // The call has already been added, so this fails the second, fourth and further even
        // calls. In a run of three only the second fails.
        if (s_FailOdd && s_Calls.size() % 2 == 0)
            return false;
        // A callback builds the whole record: the queue's room holds none.
        new (&nodes[index]) RenderNode();
        nodes[index].lodFade = fade;
        // Keeps the registered user word, so the test can see that it arrived with the node.
        nodes[index].userData = word;
        return true;
    }
};
std::vector<std::pair<int, float>> PrepareLog::s_Calls;
bool PrepareLog::s_FailOdd = false;

TEST(RenderNodeRunPreparation, RunsStopAtTheTypeChangeAndCarryTheLODFade)
{
    CullingTestRenderer typeA(kRendererTilemap);
    CullingTestRenderer typeB(RendererType(5));
    // Saved so that the end of the test can restore whatever was registered for this type.
    const RenderNodePrepareCallbacks previous = GetRenderNodePrepareCallbacks(uint32_t(kRendererTilemap));
    RegisterRenderNodePrepareCallbacks(uint32_t(kRendererTilemap), &PrepareLog::Prepare, &PrepareLog::Prepare, 44, 0);
    SceneNode nodes[5];
    for (SceneNode& node : nodes)
        node.renderer = &typeA;
    nodes[3].renderer = &typeB;
    nodes[4].renderer = &typeB;
    // The flags pick the entry in the fades: 2 with a mask gives fades[2], which is 0.75. Node 2
    // would pick 0.5 but has no mask and so gets 0.
    nodes[1].flags = 2;
    nodes[1].lodMask = 1;
    nodes[2].flags = 3;  // a LOD group without a mask fades by 0
    const int32_t indices[] = {0, 1, 2, 3, 4};
    const float fades[] = {0.0f, 0.0f, 0.75f, 0.5f};
    RenderNodeQueue queue;

    for (bool failSecond : {false, true})
    {
        SCOPED_TRACE(failSecond ? "second node unfilled" : "all filled");
        PrepareLog::s_Calls.clear();
        PrepareLog::s_FailOdd = failSecond;
        // The queue is shared by both rounds, so it starts empty in each and its size can be
        // compared with the output position.
        queue.Clear(false);
        RenderNodePreparationState state;
        state.nodeIndices = indices;
        state.end = 5;
        state.nodes = nodes;
        state.lodFades = fades;
        state.lodFadeCount = 4;
        state.queue = &queue;
        GetRenderNodeRunPreparation(uint32_t(kRendererTilemap))(state);
        EXPECT_EQ(state.position, 3) << "the run ends at the first node of another type";
        ASSERT_EQ(PrepareLog::s_Calls.size(), 3u);
        EXPECT_EQ(PrepareLog::s_Calls[0], std::make_pair(0, 0.0f));
        EXPECT_EQ(PrepareLog::s_Calls[1], std::make_pair(1, 0.75f)) << "group 2 with a mask";
        // After a failure the output place is used again: the third call gets index 1 in place of
        // 2, which leaves no gap in the queue.
        EXPECT_EQ(PrepareLog::s_Calls[2], std::make_pair(failSecond ? 1 : 2, 0.0f));
        // Counts the filled nodes only, while the position above counts the visited ones. With one
        // failure they are 2 and 3.
        EXPECT_EQ(state.outputPosition, failSecond ? 2 : 3);
        EXPECT_EQ(queue.GetSize(), state.outputPosition);
        EXPECT_EQ(queue.GetNode(0).userData, 44u);

        // Type 5 registered nothing: its run is queued for later, except nodes with bit 0x20.
        dynamic_array<PendingRenderNode> pending(kMemTempAlloc);
        // The run for type 5 continues at position 3 with the same state. Node 3 is queued, and
        // node 4 is passed over because of this bit, so one entry is left pending while the
        // position still reaches 5.
        nodes[4].flags = 0x20;
        state.pending = &pending;
        state.queueValue = 9;
        GetRenderNodeRunPreparation(5)(state);
        EXPECT_EQ(state.position, 5);
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].queueValue, 9);
        EXPECT_EQ(pending[0].position, 3);
        // Put back so that the second round starts from the same nodes as the first.
        nodes[4].flags = 0;
    }
    queue.Clear(false);
    UnregisterRenderNodePrepareCallbacks(uint32_t(kRendererTilemap));
    // If nothing was registered before, the type stays unregistered.
    if (previous.IsRegistered())
    {
        RegisterRenderNodePrepareCallbacks(uint32_t(kRendererTilemap), previous.prepare, previous.prepareStrict, previous.userWord0,
                                           previous.userWord1);
        // The begin and end callbacks are registered separately from the prepare ones, so
        // restoring takes both calls.
        SetRenderNodePrepareBeginEnd(uint32_t(kRendererTilemap), previous.begin, previous.end);
    }
    PrepareLog::s_FailOdd = false;
}
}
