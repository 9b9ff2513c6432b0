#pragma once
// The choices of collecting a directional light's cascaded shadow map in screen space: whether
// soft filtering is on, the shadow keywords the render loops set for a lit pass, and which pass of
// the collector shader draws (by its "ShadowmapFilter" tag). Pure functions of their inputs and
// the graphics caps: any thread. The collection itself draws on the main thread.
#include <cstdint>

class Camera;
class Material;
class RenderTexture;
class ShaderContext;
class ShaderKeywordSet;
class CommandBufferEventArray;

namespace Tessik
{
class SubShader;
}

// The device can collect a cascaded shadow map in screen space: it samples the camera's depth
// texture and the shadow map with comparison, and renders the screen-sized result.
bool DeviceSupportsScreenSpaceShadows();
// Collecting may happen this frame: shadows built, the device able to, the quality level's
// shadows on and a shadow distance. The camera renders its depth texture for it.
bool ScreenSpaceShadowsPossible(bool hasShadows, int32_t qualityShadows, float qualityShadowDistance);
// Whether the graphics settings give the collector: its slot's mode is not 0 (disabled) and its
// material exists. Otherwise says so in the log, once until the once-only messages are cleared.
bool ScreenSpaceShadowCollectorAvailable(int32_t slotMode, const Material* collector);

// Soft shadows need them built, the device not to disable screen-space shadows, a quality level
// of soft shadows (above 1) and a shadow distance.
bool SoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float qualityShadowDistance);

// The keywords of a shadowed light's lit pass: "SHADOWS_SOFT" for soft shadows where enabled,
// "SHADOWS_SPLIT_SPHERES" for a stable-fit directional light, and exactly one of "SHADOWS_SCREEN"
// (collected), "SHADOWS_CUBE" (point) and "SHADOWS_DEPTH".
void SetShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace, bool softEnabled);
// Every shadow keyword off, "SHADOWS_SINGLE_CASCADE" included.
void ClearShadowKeywords(ShaderKeywordSet& keywords);

// The collector's pass: soft filtering with the inverse projection in the fragment program,
// soft, or hard with the inverse projection, by their tags (soft and inverse falling back to soft),
// else pass 0.
int ChooseScreenSpaceShadowPass(const Tessik::SubShader& subShader, bool soft, bool inverseProjection);

// Whether a camera's projection needs the collector to invert it per pixel: it was set
// explicitly and is not affine (its last row is not 0, 0, 0, 1).
bool ScreenSpaceShadowsNeedInverseProjection(const Camera& camera);

// The collector material of the graphics settings' screen-space shadow slot, made on first use
// and kept until graphics cleanup; null when the slot is off or names no shader.
Material* GetScreenSpaceShadowCollector();

// Collects a directional light's shadow map into "Screenspace ShadowMap", a temporary texture of
// the camera's size, from the camera's depth texture through the collector, and leaves the lit
// passes' keywords set for sampling it ("SHADOWS_SCREEN"). The shadow map goes back to the pool in
// every case. Null when the graphics settings give no collector (said once in the log) or the
// pool gives no texture. The caller releases the result after lighting. Main thread.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const CommandBufferEventArray* lightCommands, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderContext& passContext,
                                        uint32_t renderTextureFlags);
