/*
 * Turns the renderer scene's nodes into the opaque and transparent object lists of one camera
 * render. SetupCameraData first settles the view, position and sort mode.
 * BuildRenderLoopObjectLists then picks the loop instantiated for that mode, which writes one
 * compact object for each node and material that passes its filters. ComputeSortDistance gives the
 * same distances for a single point, as both use the same template. The context holds a reference
 * on the scene because its queue pointers lead into it, and its destructor gives that reference
 * back.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include <cmath>

namespace
{
constexpr int32_t kLastOpaqueQueue = 2500;
// The group index is the upper 20 bits of the node's word, so all 20 bits set stands for no group.
constexpr uint32_t kNoSortingGroupIndex = 0xFFFFF;
// The cast-shadows mode sits in bits 6 and 7 of the renderer flags: flags of 0xC0 give mode 3.
constexpr uint32_t kCastShadowsShift = 6;
constexpr uint32_t kShadowsOnly = 3;

// The word the node's custom-property block carries for material j: the single block's hash word,
// or the entry of the per-material array (bit 0 of the hash word tells them apart).
uint32_t CustomPropertyWord(const RenderNode& node, int j)
{
    if ((node.customPropertiesHash & 1u) == 0)
        return node.customPropertiesHash;
    // A missing array or a material past its end yields 0, the same word as for a node without
    // custom properties in the batching key.
    if (node.customPropertyHashes == nullptr || j >= node.customPropertyCount)
        return 0;
    // Entries are two words apart and the first of each pair is used: material 3 reads element 6.
    return node.customPropertyHashes[2 * j];
}
}

RenderLoopContext::RenderLoopContext(MemLabelId label) : ThreadSharedObject<RenderLoopContext>(label)
{
}

RenderLoopContext::~RenderLoopContext()
{
    if (scene != nullptr)
        scene->Release();
    opaque.clear_dealloc();
    transparent.clear_dealloc();
}

// Needs a camera in the context and must run before the lists are built.
void RenderLoopContext::SetupCameraData(bool caller, bool replacement)
{
    Camera& cam = *camera;
    viewMatrix = cam.GetWorldToCameraMatrix();
    RenderTexture* current = cam.GetCurrentTargetTexture();
    // A current target other than the camera's own is drawn in full from its origin: a 1920 by
    // 1080 texture gives 0, 0, 1920, 1080, whatever the camera's viewport. Otherwise the viewport
    // is rounded to whole pixels.
    if (current != nullptr && current != cam.GetTargetTexture())
        renderRect = Rectf(0.0f, 0.0f, float(current->GetWidth()), float(current->GetHeight()));
    else
        renderRect = RoundRectToPixels(cam.GetScreenViewportRect());
    Transform* transform = cam.GetGameObjectPtr() != nullptr ? cam.GetGameObject().GetTransformPtr() : nullptr;
    cameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    stereoWord = cam.GetSinglePassStereo();

    sortMode = cam.GetTransparencySortMode();
    sortAxis = cam.GetTransparencySortAxis();
    if (cam.GetUsesDefaultTransparencySort())
    {
        // Without graphics settings the values read from the camera above stay in place.
        if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        {
            sortMode = settings->GetTransparencySortMode();
            sortAxis = settings->GetTransparencySortAxis();
        }
    }
    // A stored mode past the known ones would leave every distance unset; it sorts as the default.
    if (sortMode < kTransparencySortPerspective || sortMode > kTransparencySortCustomAxis)
        sortMode = cam.GetOrthographic() ? kTransparencySortOrthographic : kTransparencySortPerspective;
    callerFlag = caller;
    hasReplacement = replacement;
}

namespace
{
// What a sort distance reads of the context, taken once per list build so that the node loop
// keeps it in registers.
struct SortDistanceInputs
{
    // Row 2 of the view matrix, the only row that view-space z depends on.
    float m20, m21, m22, m23;
    Vector3f cameraPosition;
    Vector3f sortAxis;

    explicit SortDistanceInputs(const RenderLoopContext& context)
        : m20(context.viewMatrix.Get(2, 0)), m21(context.viewMatrix.Get(2, 1)), m22(context.viewMatrix.Get(2, 2)),
          m23(context.viewMatrix.Get(2, 3)), cameraPosition(context.cameraPosition), sortAxis(context.sortAxis)
    {
    }
};

// The sort distance and view depth of p in one sort mode (any mode but 2 and 3 sorts by
// perspective distance); instantiated per mode so the list build chooses the mode once.
template<int32_t Mode>
inline RenderLoopContext::SortDistance SortDistanceInMode(const SortDistanceInputs& in, const Vector3f& p, float bias)
{
    // Negative in front of the camera. In each mode a farther point gets a lower sort distance,
    // and a positive bias pushes it farther still: in orthographic mode a point 5 units ahead
    // gives -5, or -6 with a bias of 1.
    const float viewZ = in.m20 * p.x + in.m21 * p.y + in.m22 * p.z + in.m23;
    RenderLoopContext::SortDistance out{0.0f, viewZ};
    if constexpr (Mode == kTransparencySortOrthographic)
        out.sortDistance = viewZ - bias;
    else if constexpr (Mode == kTransparencySortCustomAxis)
        out.sortDistance = -(in.sortAxis.x * p.x + in.sortAxis.y * p.y + in.sortAxis.z * p.z + bias);
    else
    {
        const float dx = p.x - in.cameraPosition.x, dy = p.y - in.cameraPosition.y, dz = p.z - in.cameraPosition.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        // With no bias the square root would only be squared again, so it is skipped; a distance
        // of 3 gives -9.
        if (bias == 0.0f)
            out.sortDistance = -squared;
        else
        {
            const float h = std::sqrt(squared) + bias;
            // Squaring loses the sign of h, so it is put back to keep the order when a negative
            // bias exceeds the distance. Distance 3 with bias 1 gives h = 4 and -16; with bias -5
            // it gives h = -2 and +4, nearer than any point with h above 0.
            out.sortDistance = -(h * h * (h < 0.0f ? -1.0f : 1.0f));
        }
    }
    return out;
}
}

RenderLoopContext::SortDistance RenderLoopContext::ComputeSortDistance(const Vector3f& p, float bias) const
{
    const SortDistanceInputs inputs(*this);
    switch (sortMode)
    {
        case kTransparencySortOrthographic: return SortDistanceInMode<kTransparencySortOrthographic>(inputs, p, bias);
        case kTransparencySortCustomAxis: return SortDistanceInMode<kTransparencySortCustomAxis>(inputs, p, bias);
        default: return SortDistanceInMode<kTransparencySortPerspective>(inputs, p, bias);
    }
}

namespace
{
// Appends to both lists without clearing them. Objects keep the order of the nodes, then of the
// materials; no sorting happens here.
template<int32_t Mode>
void BuildObjectListsInMode(RenderLoopContext& context, const CullResults& results)
{
    const SortDistanceInputs distanceInputs(context);
    const RenderNodeQueue& queue = *context.nodes;
    const RenderNode* nodes = queue.GetNodes();
    const int32_t nodeCount = queue.GetSize();
    const SortingGroupRecord* groups = context.scene != nullptr ? context.scene->sortingGroups.data() : nullptr;
    const uint32_t groupCount = context.scene != nullptr ? uint32_t(context.scene->sortingGroups.size()) : 0;
    Shader* const replacement = results.replacementShader;
    // Most nodes draw one opaque material: room for that much up front, so that a long list is
    // not copied over and over as it grows.
    if (nodeCount > 0)
        context.opaque.reserve(context.opaque.size() + size_t(nodeCount));
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        if (((node.rendererFlags >> kCastShadowsShift) & 3u) == kShadowsOnly)
            continue;
        Vector3f position = node.worldAABB.m_Center;
        int32_t sortingValue = int32_t(node.sortKey);
        // A word of 0x00005003 gives group 5. A valid group replaces both position and sorting
        // value, so its members are placed by the group's centre, though each still adds its own
        // distance offset. An index beyond the scene's groups falls back to the node's own values.
        const uint32_t group = node.sortingGroupWord >> 12;
        if (group != kNoSortingGroupIndex && group < groupCount)
        {
            position = groups[group].bounds.m_Center;
            sortingValue = int32_t(groups[group].sortKey);
        }
        // Taken once for each node, since all its materials share the sorting position.
        const RenderLoopContext::SortDistance distance = SortDistanceInMode<Mode>(distanceInputs, position, node.sortDistanceOffset);
        for (int j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& entry = node.materials[j];
            const SharedMaterialData* material = entry.sharedData;
            if (material == nullptr)
                continue;
            Shader* const materialShader = material->shader;
            int subShader = -1;
            if (replacement != nullptr)
            {
                subShader = FindSubShaderForReplacement(materialShader, replacement, results.replacementTag, material);
                // No subshader of the replacement fits this material, so it is left out of the
                // render; the node's other materials are still tried.
                if (subShader < 0)
                    continue;
            }
            int32_t renderQueue = entry.renderQueue;
            // A negative queue means the material sets none. The queue then comes from the
            // subshader that will be drawn, the replacement's or the material shader's active one,
            // and is 2000 without any shader.
            if (renderQueue < 0)
            {
                if (replacement != nullptr)
                    renderQueue = GetSubShaderRenderQueue(*replacement, subShader);
                else
                    renderQueue = materialShader != nullptr ? GetSubShaderRenderQueue(*materialShader, materialShader->GetActiveSubShaderIndex()) : 2000;
            }
            RenderLoopObject object;
            object.shader = replacement != nullptr ? replacement : materialShader;
            const bool instanced = (material->flags & SharedMaterialData::kFlagInstancing) != 0;
            // The shift keeps only the low 12 bits of the ID, so IDs 1 and 4097 give the same
            // upper part and equal keys do not prove equal materials. ID 5 with property word
            // 0x2468 gives 0x00501234. Instanced materials leave the lower part 0, so differing
            // properties do not split them.
            object.batchingKey = (uint32_t(material->owningMaterial) << 20) |
                                 (instanced ? 0u : ((CustomPropertyWord(node, j) >> 1) & 0xFFFFFu));
            object.nodeIndex = uint32_t(i);
            object.renderQueue = uint16_t(renderQueue);
            uint32_t subMesh = uint32_t(node.firstSubMesh) + uint32_t(j);
            // Materials beyond the submesh count draw the last submesh again: first submesh 2,
            // count 3 and material 4 give 2 + 3 - 1 = 4. A count of 0 sets no limit.
            if (node.subMeshCount != 0 && j >= int(node.subMeshCount))
                subMesh = uint32_t(node.firstSubMesh) + uint32_t(node.subMeshCount) - 1;
            object.subMesh = uint16_t(subMesh);
            object.subShader = int16_t(subShader);
            object.SetMaterialIndex(j);
            object.sortDistance = distance.sortDistance;
            object.viewDepth = -distance.viewDepth;
            // Mesh 7 with submesh 2 gives 0x00070002. It uses the limited submesh from above, so
            // it has to be computed after the limit.
            object.instancingKey = instanced ? (node.meshHandle << 16) | (subMesh & 0xFFFFu) : 0u;
            object.sortingValue = sortingValue;
            object.sortingGroup = node.sortingGroupWord;
            // Compares the full signed value, not the 16 bits stored in the object: 2500 is still
            // opaque, 2501 is transparent.
            if (renderQueue <= kLastOpaqueQueue)
                context.opaque.push_back(object);
            else
                context.transparent.push_back(object);
        }
    }
}
}

void BuildRenderLoopObjectLists(RenderLoopContext& context, const CullResults& results)
{
    // A context created without a scene has no node queue, and its lists stay as they are.
    if (context.nodes == nullptr)
        return;
    switch (context.sortMode)
    {
        case kTransparencySortOrthographic: BuildObjectListsInMode<kTransparencySortOrthographic>(context, results); break;
        case kTransparencySortCustomAxis: BuildObjectListsInMode<kTransparencySortCustomAxis>(context, results); break;
        default: BuildObjectListsInMode<kTransparencySortPerspective>(context, results); break;
    }
}
