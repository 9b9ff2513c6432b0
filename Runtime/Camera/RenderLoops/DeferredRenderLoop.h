#pragma once
// The deferred shading loop's two job records and the pieces of its split that tests reach: the
// loop argument (DeferredRenderLoop) owns what every job of one camera render reads: its sorted copy
// of the opaque list, the per-object forward marks, the shadow receiver bounds, the layer-to-stencil
// table and the ambient state; one scratch (DeferredRenderLoopScratch) per job holds the job's
// keyword state, its range of objects and the G-buffer stencil state. RenderDeferredShading
// (RenderLoopPasses.h) drives them: a sort job, a split job that hands objects without a deferred
// subshader (and those the shadowmask or mixed-lighting rules exclude) to the forward list, then
// the G-buffer jobs on the device. Both records are reference counted; every scratch holds a
// reference on the render loop context.
#include <cstdint>
#include "Runtime/Camera/AmbientAndLightmapState.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Camera/RenderLoops/RenderLoopObject.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Utilities/DynamicArray.h"

struct BlendedLightProbes;
class Camera;
struct CullResults;
class CameraStackRenderingState;
struct DeviceStencilState;
class GfxDevice;
class RenderTexture;
struct RenderLoopContext;
struct RenderNode;
struct RenderSurfaceBase;
class SHCache;
class Shader;
class SharedMaterialData;
struct SharedLightmapSettingsData;
class Texture;
namespace Tessik
{
class SubShader;
}

// The stencil bits of layers: the first four layers of the mask in ascending order get bits 3, 2,
// 1 and 0, every other layer none (-1).
struct LayerStencilTable
{
    static constexpr int kLayerCount = 32;
    static constexpr int kStencilLayers = 4;
    uint32_t layerMask = 0;
    int8_t bits[kLayerCount];
    int32_t count = 0;

    LayerStencilTable();
    void Build(uint32_t mask);
    // The stencil bit mask (1 << bit) of the layer, 0 for a layer without one.
    uint32_t MaskOf(int layer) const { return layer >= 0 && layer < kLayerCount && bits[layer] >= 0 ? 1u << bits[layer] : 0u; }
};

class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum Flags : uint8_t
    {
        kDrawsReflections = 1u << 0,
        kDynamicBatching = 1u << 1
    };
    // Bit 0 of a forward mark: the object is not drawn into the G-buffer.
    static constexpr uint8_t kForwardMark = 1u << 0;

    explicit DeferredRenderLoop(MemLabelId label);
    ~DeferredRenderLoop() override;

    // One reference each, released with the loop.
    RenderLoopContext* context = nullptr;
    SharedLightmapSettingsData* lightmapSettings = nullptr;
    dynamic_array<RenderLoopObject> objects;
    dynamic_array<uint8_t> forwardMarks;
    MinMaxAABB receiverBounds;
    bool receiverBoundsGrown = false;
    bool forwardListHasReceivers = false;
    // The dispatcher's list; the split job appends to it.
    dynamic_array<RenderLoopObject>* forwardList = nullptr;
    dynamic_array<uint32_t> indices;
    LayerStencilTable layerStencil;
    Vector4f lightmapDecodeValues[2];
    AmbientAndLightmapState ambientAndLightmapState;
    uint8_t flags = 0;
};

class DeferredRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Shadowmask modes of a render: none, written to a fifth G-buffer target, needed but the
    // device has fewer than five targets.
    enum ShadowmaskMode : uint8_t
    {
        kShadowmaskNone = 0,
        kShadowmaskTarget = 1,
        kShadowmaskUnsupported = 2
    };

    explicit DeferredRenderLoopScratch(MemLabelId label);
    ~DeferredRenderLoopScratch() override;
    // Gives back the context reference and forgets the device.
    void ThreadedCleanup() override;

    ShaderContext shaderContext;
    const DeviceStencilState* gbufferStencil = nullptr;
    uint32_t firstObject = 0;
    uint32_t endObject = 0;
    RenderLoopContext* context = nullptr;
    uint8_t shadowmaskMode = kShadowmaskNone;
    uint8_t mainLightMixedMode1 = 0;
    uint32_t objectCount = 0;
    // The split job's inputs besides the loop: the layers the visible lights exclude, the camera's
    // shadow distance and view direction the receiver test reads.
    uint32_t excludedLayers = 0;
    float shadowDistance = 0.0f;
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    Vector3f viewPosition{0.0f, 0.0f, 0.0f};
    // The lightmap tables of the loop's snapshot as the job binds them.
    dynamic_array<LightmapTextures> lightmapTables{kMemTempJobAlloc};
};

// The split over the loop's sorted objects (see the header comment): chooses each object's
// subshader, grows the receiver bounds, appends what goes forward to the loop's forward list and
// builds the layer-to-stencil table from the deferred objects' layers and the excluded layers.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& split, const RenderNode* nodes);

// A visible reflection probe as the deferred reflections draw it: its cube map (0 none) with its
// decode values, its box and blend distance, whether it projects onto its box, and its importance.
struct DeferredReflectionProbe
{
    TextureID texture = 0;
    Vector4f decode{1.0f, 1.0f, 0.0f, 0.0f};
    AABB bounds;
    float blendDistance = 0.0f;
    bool boxProjection = false;
    int32_t importance = 1;
};
// The probes the camera's culling found visible, in the reflections' draw order: importance
// ascending, then larger boxes (by the squared length of their half-size) first.
void CollectDeferredReflectionProbes(const CullResults& results, dynamic_array<DeferredReflectionProbe>& out);

// How a probe's box (grown by its blend distance) is drawn, from its centre's depth along the
// camera's forward axis plus and minus its half-diagonal against the near and far distances: a
// screen quad when it spans both, a cube marked in the stencil first when it lies between them,
// else the cube alone.
enum DeferredProbeVolume
{
    kDeferredProbeAsQuad,
    kDeferredProbeMarkedCube,
    kDeferredProbeCube
};
DeferredProbeVolume ChooseDeferredProbeVolume(float nearDistance, float farDistance, float centreDepth, float halfDiagonal);

// The G-buffer stencil reference of an object: 128, plus 64 for an object that is not lightmapped
// and whose probe mode is below 2, plus its layer's stencil bit.
int32_t DeferredStencilReference(const RenderNode& node, int32_t probeMode, const LayerStencilTable& table);

// ---- The steps the deferred shading loop and the light pre-pass share (main thread unless said) ----

// The subshader of that index (null for none or -1); any thread.
const Tessik::SubShader* DeferredSubShaderOf(const Shader* shader, int index);
// The object's material (null when its slot is out of the node's range); any thread.
SharedMaterialData* DeferredObjectMaterial(const RenderNode& node, const RenderLoopObject& object);
// Whether the object receives shadows: its node asks for them and it is not wholly beyond the
// shadow distance (its view depth less its bounds projected on the view direction); any thread.
bool ReceivesDeferredShadows(const RenderNode& node, float viewDepth, float shadowDistance, const Vector3f& viewDirection);
// The lightmaps of the snapshot as the bindings read them (tables filled into the caller's storage,
// which outlives the draws); any thread.
LightmapBindingData DeferredLightmapBindings(const SharedLightmapSettingsData* settings, dynamic_array<LightmapTextures>& tables);
// The object's harmonics for a deferred target: the probes around a probe-lit object, none for a
// lightmapped one, else the ambient set; blended is the caller's scratch.
void SetDeferredObjectHarmonics(SHCache& sh, const AmbientAndLightmapState& state, const RenderNode& node, int32_t probeMode,
                                BlendedLightProbes& blended);
// The stencil state of objects marking their pixels: replace on pass, write mask 0xCF.
const DeviceStencilState* CreateDeferredObjectStencil(GfxDevice& device);
// The linear form of a colour channel in linear colour space.
float AmbientChannelToLinear(float v);
// A built-in value when the tables know the name, else a global property.
void SetDeferredGlobalVector(const char* name, const Vector4f& value);
void SetDeferredGlobalTexture(const char* name, Texture* texture);
void RunDeferredCameraEvent(Camera& camera, int event);
// The depth surface the camera draws into: its explicit buffer's, its target texture's, else the
// back buffer's; and the camera's target made active with it.
RenderSurfaceBase* DeferredCameraDepthSurface(const Camera& camera);
void BindDeferredCameraTarget(const Camera& camera);
// On the OpenGL ES devices, the target's depth copied into the stack's "Deferred Depth" (null on
// other devices or when the texture cannot be made).
RenderTexture* ResolveDeferredDepth(CameraStackRenderingState& stack);
// The depth-normals texture from the depth and the normals through
// "Hidden/Internal-CombineDepthNormals" (null without the shader).
RenderTexture* RenderDeferredDepthNormals(Camera& camera, CameraStackRenderingState& stack);
