#pragma once
// The forward render loop: RenderForwardShaderLoop draws one sorted list of a camera render's
// visible objects (the opaque list, then the transparent one, and the objects a deferred path
// hands back) with forward shading. It chooses every object's subshader and passes, packs each
// object's lights into one ForwardLightsBlock and emits one ForwardDrawEntry per pass that
// survives the pass filter (a long list in slices, a job each; a short one on the main thread),
// and sorts those draws as a job (grab textures are prepared on the main thread); the draws are
// recorded by device async jobs over slices of the sorted list: one ForwardShaderRenderLoop
// argument shared by every job, one ForwardShaderRenderLoopScratch per job. Each job draws through
// a batch renderer of its own, so consecutive draws of one pass and light state form one batch;
// additive lights draw each object alone, a local light inside its screen rectangle. The
// argument and the scratches are reference counted; each scratch holds a reference on the render
// loop context, so the context outlives the jobs.
#include <cstdint>
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/RenderLoops/ForwardOpaqueSortKey.h"
#include "Runtime/Camera/RenderLoops/ForwardShadowReceivers.h"
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"

struct CullResults;
struct ForwardLightsBlock;
struct RenderLoopContext;
struct RenderNode;
struct SharedLightmapSettingsData;
class Shader;
class SharedMaterialData;
namespace Tessik
{
class Pass;
class SubShader;
}

// One pass to draw for one object of the list. Key bits: 0-7 the pass index in the subshader,
// 8-15 the pass type, 24 the object's first drawn pass, 25 more than one pass of the object
// survives the filter, 26 a grab pass whose texture was prepared for this camera. No member has
// a default: a list sized for its draws is written once, by whoever makes them (the sort's merge
// parts write theirs at once on their own threads).
struct ForwardDrawEntry
{
    enum KeyBits : uint32_t
    {
        kFirstPass = 1u << 24,
        kMultiPass = 1u << 25,
        kPreparedGrab = 1u << 26
    };
    Tessik::Pass* pass;
    // The object's position in the list.
    uint32_t position;
    uint32_t drawKey;

    int GetPassIndex() const { return int(drawKey & 0xFFu); }
    int GetPassType() const { return int((drawKey >> 8) & 0xFFu); }
};

// What the draws of one object read of it, its node and its lights, written by the packing while
// the object and its node are in that thread's cache: the draws visit the objects in sort order,
// and one line here stands in for the object, its light block pointer, its node's material list
// and the node's words the draw state compares. A lightmapped node's scale-offsets stay the node's.
struct alignas(64) ForwardDrawObject
{
    // Null for an object that draws nothing (no shader, subshader or material).
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    const ForwardLightsBlock* lights = nullptr;
    // The lightmap word in the high half; the subshader index and the flags (bit 15 mirrored,
    // bit 16 fading) in the low half: written and compared whole.
    uint64_t objectWords = 0;
    uint32_t nodeIndex = 0;
    int32_t subMesh = 0;
    int32_t renderQueue = 0;
    uint32_t typeFlags = 0;
    float lodFade = 0.0f;
    int32_t proxyVolumeIndex = -1;
    int16_t anchorReflectionProbe = -1;
    // Whether the draws set the node's lightmap scale-offsets (else none).
    uint8_t lightmapScaleOffsets = 0;
};
static_assert(sizeof(ForwardDrawObject) == 64, "one line an object");

// The pass types of the forward and vertex-lit paths.
enum ForwardPassType
{
    kForwardPassAlways = 0,
    kForwardPassVertex = 1,
    kForwardPassVertexLM = 2,
    kForwardPassForwardBase = 4,
    kForwardPassForwardAdd = 5
};

// What every draw job of one list reads. Written on the main thread before the jobs are handed to
// the device, only read by them.
class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum LoopFlags : uint8_t
    {
        kDrawShadows = 1u << 0,
        kDynamicBatching = 1u << 1,
        kInstancing = 1u << 2,
        kSoftShadows = 1u << 3,
        kHasGrabPass = 1u << 4
    };

    explicit ForwardShaderRenderLoop(MemLabelId label);
    ~ForwardShaderRenderLoop() override;

    // One reference each, released with the object.
    RenderLoopContext* context = nullptr;
    SharedLightmapSettingsData* lightmapSettings = nullptr;
    uint32_t spotCookieTexture = 0;
    uint32_t attenuationTexture = 0;
    // The list's objects: the context's own list when the loop draws one of them (the context
    // reference keeps it, and it stays as it is once the passes run), else a copy of the caller's.
    RenderLoopObject* objects = nullptr;
    uint32_t objectCount = 0;
    dynamic_array<RenderLoopObject> copiedObjects;
    // What each object's draws read, its light block among it (null for a skipped object), which
    // sits in the buffer of the packing slice that made it: the slices pack on their own threads,
    // and a block stays where it was packed.
    static constexpr int kMaxPackSlices = 16;
    dynamic_array<ForwardDrawObject> drawObjects;
    dynamic_array<uint8_t> lightBlockBuffers[kMaxPackSlices];
    dynamic_array<ForwardDrawEntry> draws;
    // What the opaque sort reads of each object, the packed key of each draw (in one of two forms)
    // and the draws in list order, which the sorted keys name (opaque lists only; made by the
    // sort job).
    dynamic_array<ForwardOpaqueSortKey> sortKeys;
    dynamic_array<ForwardOpaqueDrawKey> drawKeys;
    dynamic_array<ForwardOpaqueCompactDrawKey> compactDrawKeys;
    dynamic_array<ForwardDrawEntry> unsortedDraws;
    // The nodes and rough flag the opaque sort job reads.
    const RenderNode* opaqueSortNodes = nullptr;
    bool opaqueSortRough = false;
    float shadowFadeParams[2] = {0.0f, 0.0f};
    int32_t shadowProjection = 0;
    // The list's shadowed lights with the maps their receivers sample (opaque lists that collect
    // shadows), and the camera's far distance their fade is computed with.
    ForwardShadowReceivers shadows;
    float shadowCameraFar = 0.0f;
    AmbientAndLightmapState ambientAndLightmapState;
    // The shader vectors of the ambient probe, which the light blocks of objects whose lights add
    // nothing to it copy (and mark so).
    Vector4f ambientSHConstants[SphericalHarmonicsL2::kShaderConstantCount];
    uint8_t flags = 0;
    // The grab textures prepared for the list's grab passes.
    GrabSet grabs;

};

// One draw job's own state: the caller's keywords and properties copied, its slice of the sorted
// draws and where the projector nodes stand at its first draw.
class ForwardShaderRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit ForwardShaderRenderLoopScratch(MemLabelId label);
    ~ForwardShaderRenderLoopScratch() override;
    // Gives back the context reference (the last one destroys the context) and forgets the device.
    void ThreadedCleanup() override;

    ShaderContext shaderContext;
    RenderLoopContext* context = nullptr;
    uint32_t firstDraw = 0;
    uint32_t endDraw = 0;
    uint32_t projectorCursor = 0;
    int32_t currentQueue = 0;
    int32_t queueStart = 0;
    int32_t queueEnd = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    uint8_t isLastJob = 0;
    uint8_t noShadowmask = 0;
};

// The slice [first, end) of each draw job for a list of drawCount draws: the device's job-count
// answer (taken as 1 below 1; 1 for a list with a grab pass) and its minimum per job give
// max(minimum, drawCount / jobs + 1) draws a job. Always at least one slice, also for no draws.
struct ForwardJobSlice
{
    uint32_t first;
    uint32_t end;
};
void ComputeForwardJobSlices(uint32_t drawCount, int jobCountAnswer, int minimumPerJob, bool hasGrabPass, dynamic_array<ForwardJobSlice>& out);

// The subshader an object draws with when it names none: the shader's forward one, or on the
// vertex-lit path (or without a forward one) the vertex-lit one for lightmapped or unlightmapped
// objects, which sets vertexLit. -1 when the shader has neither.
int ChooseForwardSubShader(const Shader& shader, bool vertexLitPath, bool lightmapped, bool& vertexLit);

// Whether a pass of an object's subshader is drawn on that path (see the pass filter in the .cpp).
bool ForwardPassIsDrawn(const Tessik::Pass& pass, const SharedMaterialData* material, bool vertexLitPath, bool lightmapped,
                        bool hasAdditiveLights, bool softVegetation);
