#pragma once
// A pooled capture context of the reflection probes manager: the configuration key it was made for
// (a 128-bit hash of the probe's type, resolution, HDR and colour space), whether it is free, and
// its two textures: the capture target the probes camera renders into and the target of the mip
// filtering. The manager owns every context and, with owns-textures, its textures; one refresh
// holds a context from its first step to its publish. Main thread.
//
// The capture steps below configure the manager's probes camera for one probe (or the default
// environment) and render it; they leave the camera as they set it, and every capture sets all of
// its settings first.
#include <cstdint>

class Camera;
class RenderTexture;
class ReflectionProbe;
struct CullResults;

struct ReflectionProbeRenderContext
{
    uint64_t key[2] = {0, 0};
    bool available = true;
    RenderTexture* captureTexture = nullptr;
    RenderTexture* filterTexture = nullptr;
    bool ownsTextures = false;
};

// Renders the faces of the mask (bit i: cube face i) of a cube probe (or, with a null probe, the
// default environment from the origin) into the context's capture texture through the camera, or
// captures a flat probe (type 1) once; a probe of any other type is not rendered. The quality
// level's shadow distance is the probe's during the capture and comes back afterwards.
void RenderReflectionProbeFaces(Camera& camera, ReflectionProbeRenderContext& context, ReflectionProbe* probe, int faceMask,
                                bool useOcclusionCulling);
// The default environment capture's face callback (a Camera::CubemapFaceCullCallback): the
// face's culling output keeps no culling flags.
void ClearCubemapFaceCullingFlags(int face, CullResults& results, void* userData);
// The mip filtering of the capture texture into the filter texture (CubemapConvolve's skip-copy,
// face mask, mips and finish arguments) when the capture texture has mips; nothing otherwise.
void FilterReflectionProbeMips(ReflectionProbeRenderContext& context, bool skipCopy, int faceMask, int firstMip, int lastMip, bool finish);

// How many probe captures are running now (raised for the length of each capture): a camera
// render that sees it above 0 is a probe's.
int GetReflectionProbeCapturesInProgress();
