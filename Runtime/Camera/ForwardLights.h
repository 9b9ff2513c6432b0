#pragma once
// The forward path's per-object lights: which of a camera's active lights light an object per
// pixel, which per vertex and which fold into its spherical-harmonics term, packed as one
// ForwardLightsBlock per object into a byte buffer; and the built-in shader values of one pixel
// light, of the four vertex lights of a base pass and of the eight fixed-function lights of a
// vertex-lit pass. Packing runs in the forward loop's per-object jobs: it only appends to the
// caller's buffer, reads immutable SharedLightData snapshots and allocates nothing but the filtered
// list (temporary label, and only past 32 entries). The set-up functions write the pass state given
// them (the render thread's device values).
#include <cstdint>
#include "Runtime/Camera/ForwardLightInput.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class AABB;
class BuiltinValueSheet;
class GfxDevice;
class ShaderKeywordSet;
class ShaderPropertySheet;
class SharedLightData;
struct ActiveLight;
struct ActiveLights;
struct BlendedLightProbes;
struct BuiltinShaderParamValues;
struct GfxDisplayRect;
struct Rectf;
struct LightShaderData;
struct TextureBindingInfo;


// What the forward loop knows of one object's lighting.
struct ForwardLightSettings
{
    enum Flags : uint32_t
    {
        kUsesBakedLightmap = 1u << 0,
        kVertexLitPass = 1u << 1,
        kProbeModeShift = 2,
        kProbeModeMask = 7u << kProbeModeShift,
        kNoPixelAdditionalLights = 1u << 5,
        kNoAdditionalLights = 1u << 6
    };
    enum ProbeFlags : uint32_t
    {
        kProbeOcclusionAvailable = 1u << 1
    };
    static constexpr int kProbeModeFromRenderer = 5;

    uint32_t flags = 0;
    int32_t maxPixelLights = 0;
    SphericalHarmonicsL2 ambientSH{};
    uint32_t probeFlags = 0;
    // The shader vectors of ambientSH when the caller has them (null: worked out per object).
    const Vector4f* ambientSHConstants = nullptr;

    int32_t GetProbeMode() const { return int32_t((flags & kProbeModeMask) >> kProbeModeShift); }
};

// The interpolated light-probe values at the object, when the caller has them: the blend's SH
// added in probe modes 2-4 (when addProbeSH; a proxy volume may turn it off), and its occlusion of
// each light by the light's probe-occlusion index, used with the probe-occlusion flag.
struct ForwardProbeLighting
{
    const BlendedLightProbes* blend = nullptr;
    bool addProbeSH = true;
};

// One object's packed lights; the light pointers (pixel lights first, then vertex lights) and one
// occlusion per light follow the header in the buffer.
struct ForwardLightsBlock
{
    static constexpr int kMaxForwardVertexLights = 4;
    static constexpr int kMaxVertexLitLights = 8;

    Vector4f shConstants[SphericalHarmonicsL2::kShaderConstantCount];
    int32_t probeMode = 0;
    // 1 when shConstants are a copy of the settings' ambientSHConstants (nothing added to them).
    uint32_t shFromAmbient = 0;
    const ActiveLight* mainLight = nullptr;
    float mainLightOcclusion = 1.0f;
    int32_t pixelLightCount = 0;
    int32_t vertexLightCount = 0;
    float lastPixelLightFade = 1.0f;
    float lastVertexLightFade = 1.0f;

    int32_t GetLightCount() const { return pixelLightCount + vertexLightCount; }
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetLightOcclusions() const { return reinterpret_cast<const float*>(GetLights() + GetLightCount()); }
    // The block at that offset of a packing buffer.
    static const ForwardLightsBlock& At(const dynamic_array<uint8_t>& buffer, size_t offset)
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
    }
};

// What the object is to its lights: its world box and layer.
struct ForwardObjectData
{
    const AABB* worldBounds = nullptr;
    int32_t layer = 0;
};

// Where PackForwardObjectLights put the block and its pixel light count, which the caller chooses
// the object's passes by: read back from the block just written, it would wait for the stores.
struct ForwardPackedLights
{
    size_t offset = 0;
    int32_t pixelLightCount = 0;
};

// Appends the object's block to the buffer (8-byte aligned) and returns its offset and pixel light
// count. listIsFiltered says fading-only lights were already dropped from the list; occlusionBias
// is added to every occlusion before it is clamped to [0, 1]; rendererProperties feeds probe mode 5.
ForwardPackedLights PackForwardObjectLights(dynamic_array<uint8_t>& buffer, const ForwardLightInput* lightList, int32_t lightCount,
                               const ActiveLights& activeLights, const ForwardObjectData& object, const ShaderPropertySheet* rendererProperties,
                               bool listIsFiltered, const ForwardLightSettings& settings, float occlusionBias,
                               const ForwardProbeLighting* probes);

// Folds one light into the SH with the weight: a directional light from minus its forward axis,
// any other from its direction seen from the box centre, attenuated by distance and box size.
void AddLightToSH(const AABB& objectBounds, const SharedLightData& light, SphericalHarmonicsL2& sh, float weight);

// The state a light pass writes: the device's built-in values, the pass's keywords and its sheet;
// and what it worked out for the last lights set up through it, by their records, which stay as
// they are while a draw job runs: what a light's set-up writes (its texture matrix, position,
// keyword, colour and which texture it takes) is worked out once a job, as is the pixel rectangle
// of its scissor on one viewport, and the place of the light texture in the sheet is looked up
// once a sheet layout.
struct LightPassState
{
    static constexpr int kRememberedMatrices = 8;
    static constexpr int kRememberedScissors = 8;
    static constexpr int kSlotHints = 64;
    // The texture a light's set-up puts into "_LightTexture0".
    enum LightTexture : uint8_t
    {
        kLightTextureNone,
        kLightTextureCookie,
        kLightTextureDefaultSpot,
        kLightTextureDefaultPoint
    };
    // What one remembered light's set-up writes (128 bytes), and the pixel rect of its scissor.
    struct ReadyLight
    {
        Matrix4x4f matrix;
        // "_WorldSpaceLightPos0" and the shader colour (before the fade).
        Vector4f position;
        Vector4f color;
        int8_t keyword = -1;
        uint8_t hasMatrix = 0;
        LightTexture texture = kLightTextureNone;
        // The light rect (by its address) whose pixel rect is scissorRect, valid while
        // scissorEpoch is the state's.
        uint32_t scissorEpoch = 0;
        const Vector4f* scissorLight = nullptr;
        int scissorRect[4] = {};
    };
    BuiltinShaderParamValues* builtins = nullptr;
    ShaderKeywordSet* keywords = nullptr;
    ShaderPropertySheet* properties = nullptr;
    const SharedLightData* matrixLights[kRememberedMatrices] = {};
    ReadyLight lights[kRememberedMatrices] = {};
    int nextMatrix = 0;
    // The slot of the light set up last: an additive light's scissor comes right after its set-up.
    int lastLight = 0;
    // Per light address hash, the slot a light of that hash was last found in (checked, as
    // another light may have taken the slot since).
    uint8_t slotHints[kSlotHints] = {};
    // The light rects (by their address) and pixel rects (x, y, width, height) of the last light
    // scissors worked out, all of one eye and viewport (x, y, width, height): another eye or
    // viewport forgets them, and the remembered lights' rects with them (a new epoch; the viewport
    // changes only around the draws of projector nodes).
    const Vector4f* scissorLights[kRememberedScissors] = {};
    int scissorRects[kRememberedScissors][4] = {};
    int nextScissor = 0;
    int scissorEye = -1;
    uint32_t scissorEpoch = 1;
    float scissorViewport[4] = {};
    // The value offset of "_LightTexture0" in properties for the sheet layout of that stamp (-1
    // when the sheet had none).
    uint64_t lightTextureLayout = 0;
    int lightTextureOffset = -1;
    // The texture "_LightTexture0" was last found or set to, and the value stamp properties carried
    // then: a sheet still carrying it holds that texture still (0: none known).
    uint64_t lightTextureStamp = 0;
    uint32_t lightTextureID = 0;
    int lightTextureDimension = 0;

    // ComputeLightTextureMatrix of the light, remembered.
    bool LightTextureMatrix(const SharedLightData& light, Matrix4x4f& out);
    // The slot of the light's remembered values, worked out when the light is not remembered.
    int RememberLight(const SharedLightData& light);
};

// "_LightColor0" = shader colour × fade; "_LightTexture0" in the pass sheet = the light's cookie,
// else the default spot cookie (spot) or point texture (point); left alone otherwise.
void SetLightColorAndTexture(const SharedLightData& light, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                             const TextureBindingInfo* defaultPointTexture, float fade);
// "_WorldSpaceLightPos0", "zelko_WorldToLight" (when the light has one), keywords, colour, texture.
void SetupPixelLightShaderParams(const SharedLightData& light, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                                 const TextureBindingInfo* defaultPointTexture, float fade);
// Names in the sheet the built-ins SetupPixelLightShaderParams writes ("_WorldSpaceLightPos0",
// "_LightColor0", "zelko_WorldToLight"): refreshed after the setup, the sheet holds what a program
// bound for another light needs of this one.
void AddPixelLightValues(BuiltinValueSheet& sheet);
// Likewise the built-ins SetupVertexLights writes: the vertex lights' colours (the whole array the
// programs declare), positions and attenuations, and the main light's pixel-light values.
void AddVertexLightValues(BuiltinValueSheet& sheet);
// The base pass: the block's (at most four) vertex lights and its main light.
void SetupVertexLights(const ForwardLightsBlock& block, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                       const TextureBindingInfo* defaultPointTexture);
// Its two parts, which write disjoint values: the vertex lights' colours, positions, attenuations
// and keyword; the main light's pixel-light values and keywords (zero colour and direction without
// one).
void SetupBaseVertexLights(const ForwardLightsBlock& block, LightPassState& state);
void SetupBaseMainLight(const ForwardLightsBlock& block, LightPassState& state, const TextureBindingInfo* defaultSpotCookie,
                        const TextureBindingInfo* defaultPointTexture);

// One fixed-function light of a vertex-lit pass, in world space.
struct VertexLightRecord
{
    Vector4f position;
    Vector4f spotDirection;
    Vector4f color;
    float range = 0.0f;
    float attenuation = 0.0f;
    float spotAngle = -1.0f;
    int32_t type = 2;
};
// The first min(vertex count, 8) lights of the block as fixed-function lights.
void SetupVertexLitDeviceLights(const ForwardLightsBlock& block, BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords);
// Writes the records in view space ("zelko_MatrixV" of the values), clears the rest of the eight,
// "zelko_VertexLightParams" and the SPOT or POINT keyword.
void SetupDeviceVertexLights(int32_t count, const VertexLightRecord* lights, BuiltinShaderParamValues& builtins, ShaderKeywordSet& keywords);

// The scissor of one light's pass. The light's rects (viewport fractions x, y, width, height; the
// second the right eye's) become pixels of the viewport, its origin added, rounded as cameras round
// their viewports. With a single-pass stereo mode on the device both eyes' pixel rects are united
// (an empty one, under a pixel wide or high, does not widen the union), in mode 1 moved right by
// half of width (at least 1), and set for both eyes; otherwise the rect of the device's current
// eye (of eye 0 unless currentEye) is the device's scissor. Returns the pixel rect set.
GfxDisplayRect SetLightScissorRect(const Vector4f rects[2], bool currentEye, const Rectf& viewport, int width, GfxDevice& device);
// The same, the pixel rect of the light's eye taken from what the state remembers of that light
// rect on that viewport when it can (without single-pass stereo); rects must stay as they are
// while the state lives.
GfxDisplayRect SetLightScissorRect(const Vector4f rects[2], bool currentEye, const Rectf& viewport, int width, GfxDevice& device,
                                   LightPassState& state);
// The scissor on with the rect, or off.
void EnableLightScissor(bool enable, const GfxDisplayRect& rect, GfxDevice& device);

// Built-in vector and matrix indices these passes write.
enum ForwardLightBuiltin
{
    kBuiltinVecLightColor0 = 0,
    kBuiltinVecLightPosition0 = 8,
    kBuiltinVecSpotDirection0 = 16,
    kBuiltinVecLightAtten0 = 24,
    kBuiltinVecVertexLightParams = 32,
    kBuiltinVecWorldSpaceLightPos0 = 34,
    kBuiltinVecMainLightColor0 = 35,
    kBuiltinVecProbesOcclusion = 47,
    kBuiltinVec4LightPosX0 = 80,
    kBuiltinVec4LightPosY0 = 81,
    kBuiltinVec4LightPosZ0 = 82,
    kBuiltinVec4LightAtten0 = 83,
    kBuiltinMatView = 1,
    kBuiltinMatWorldToLight = 15
};
