#pragma once
// The deferred shading loop's light pass: every visible light drawn once into the light buffer
// with pass 0 of the deferred lighting material (the main light last), directional lights and
// lights whose volume crosses both clip planes as a quad over their screen rectangle, point lights
// as a sphere and spot lights as a pyramid; stencil tests keep each light to G-buffer pixels
// (bit 7), to unlightmapped ambient-only objects for mixed lights of mode 1 (bit 6) and away from
// the layers it excludes (bits 3-0); a volume wholly between the clip planes is first marked in
// stencil bit 4. A light's shadow map is drawn right before the light. Main thread.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ActiveLight;
struct ActiveLights;
struct GfxStencilState;
class Matrix4x4f;
class SharedLightData;
class Camera;
struct CullResults;
class GfxDevice;
struct LayerStencilTable;
class Material;
class Mesh;
class RenderTexture;
struct RenderLoopContext;
struct RenderSurfaceBase;
class ShaderContext;
class ShadowMapJobHeader;

// One light of the list: the visible light, its shadow-map job (made when no cached map exists)
// and the map already rendered for it in this camera render.
struct DeferredLight
{
    const ActiveLight* light = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    RenderTexture* cachedShadowMap = nullptr;
};

struct DeferredLightList
{
    dynamic_array<DeferredLight> lights{kMemTempAlloc};
    // The main light's record, drawn last; its light is null without a main light.
    DeferredLight mainLight;
};

// What the light pass reads besides the list.
struct DeferredLightPassInputs
{
    Material* lightingMaterial = nullptr;
    RenderTexture* lightBuffer = nullptr;
    RenderSurfaceBase* lightBufferColor = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    // G-buffer target 2 (the normals), may be null.
    RenderTexture* normals = nullptr;
    const LayerStencilTable* layerStencil = nullptr;
    // The camera's shadow fade values (x, y, z, w).
    float shadowFade[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hdr = false;
    // The forward list holds shadow receivers (maps of local lights are kept for it).
    bool forwardListHasReceivers = false;
    // The light pre-pass form: the lighting material's pass by the dynamic range (0 low, 1 high)
    // with the blend it carries, and volumes marked with their front faces culled.
    bool prePass = false;
    // Called once every light is drawn, before the after-lighting event (may be null).
    void (*afterLights)(void* data) = nullptr;
    void* afterLightsData = nullptr;
};

// Whether a visible light is drawn by the deferred lights: on screen and not baked.
bool DeferredLightIsDrawn(const ActiveLight& light);
// The list of the cull results' drawn lights, the main light apart, with shadow-map jobs over the
// receiver bounds for lights that cast shadows and have no cached map (none when the quality level
// turns shadows off).
void BuildDeferredLightList(CullResults& results, RenderLoopContext& context, const MinMaxAABB& receiverBounds, DeferredLightList& out);
// Drops every job reference of the list.
void ReleaseDeferredLightList(DeferredLightList& list);
// Draws the list into the light buffer (see the header comment); fires camera events 6 and 7.
void RenderDeferredLights(RenderLoopContext& context, DeferredLightList& list, const DeferredLightPassInputs& inputs);

// What a light is drawn with: a quad over its screen rectangle (a directional light, or a volume
// crossing both clip planes), the pyramid of a spot scaled by (range / spot cotangent, range /
// spot cotangent, range) in the light's space, or the sphere of a point light at its position
// scaled by its range, the finer icosphere when its screen rectangle is taller than a quarter of
// the viewport; matrix places the mesh (identity for the quad).
enum DeferredLightGeometry
{
    kLightGeometryQuad,
    kLightGeometryIcosahedron,
    kLightGeometryIcosphere,
    kLightGeometryPyramid
};
DeferredLightGeometry ChooseDeferredLightGeometry(const ActiveLight& active, const SharedLightData& light, Matrix4x4f& matrix);
// The stencil test of a light's draw into out, answering its reference: G-buffer pixels (bit 7),
// those of unlightmapped ambient-lit objects too for a mixed light of mode 1 (bit 6), none of the
// layers it leaves out; a marked volume also needs bit 4 and zeroes it.
uint32_t DeferredLightStencil(uint32_t excludedBits, bool mixedMode1, bool marked, GfxStencilState& out);

// A quad over the viewport rectangle at the distance from the camera, under the full-screen
// orthographic load, with the view rays to the far plane as its second coordinates; channels are
// the bound pass's.
void DrawLightQuad(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect, float distance);
// Marks in stencil bit 4 where the volume drawn next lies in front of the depth (the marking pass
// of "Hidden/Internal-StencilWrite"); compareBits restrict the marking to pixels whose stencil is
// not those bits. Answers the vertex channels of the bound pass, -1 when there is none.
int32_t MarkVolumeInStencil(GfxDevice& device, ShaderContext& keywords, uint32_t compareBits, uint32_t reference);
// The material of the hidden shader of that name, made once and kept by instance ID; the shader
// is looked up at each call and given to the material when it changed (a scene change may have
// unloaded the one it had). Null without the shader.
Material* CachedHiddenMaterial(const char* shaderName, int32_t& materialID);
// The built-in "Cube.fbx" the deferred reflections draw a probe's box with (null without it).
Mesh* DeferredReflectionCubeMesh();
// The layers some visible light leaves out: the complement of the AND of the non-zero culling masks.
uint32_t ExcludedLightLayers(const ActiveLights& lights);
// The light-culling channels of those layers: the first four get stencil bits 3, 2, 1 and 0.
void LightStencilChannels(const ActiveLights& lights, LayerStencilTable& out);
// The OR of the stencil bits of every layer the culling mask leaves out (0 for a mask of -1).
uint32_t StencilBitsForExcludedLayers(uint32_t cullingMask, const LayerStencilTable& table);
