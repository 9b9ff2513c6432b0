#pragma once
// A camera stack: a run of consecutive cameras of a depth-sorted list that draw into the same
// place (equal target keys) and so share one intermediate target, one set of temporary built-in
// textures and one final resolve. The render manager cuts its lists into stacks every frame;
// a stack keeps its cameras by instance ID, so a camera destroyed before it renders is skipped.
// Plain data, main thread.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

// Where and how a camera draws, as far as stacking compares it.
struct CameraTargetKey
{
    static constexpr int kMaxColorBuffers = 8;

    Rectf viewport{};
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorBuffers[kMaxColorBuffers] = {};
    RenderSurfaceBase* depthBuffer = nullptr;
    // The explicit colour buffers that are set and are not the device's back buffer.
    int32_t nonBackBufferColorCount = 0;
    bool stereo = false;
    int32_t singlePassStereo = 0;

    void Fill(const Camera& camera);
    // Stereo flag, viewport (exact float equality), target texture and buffers; the count and the
    // single-pass mode take no part.
    bool Equals(const CameraTargetKey& other) const;
};

struct CameraStack
{
    // In render order.
    dynamic_array<int32_t> cameras{kMemDynamicArray};
    // The key of the stack's last camera.
    CameraTargetKey key;
    // Each the OR over the stack's cameras; MSAA cleared for a deferred stack or a quality level
    // without multisampling, HDR only where the graphics tier allows it.
    bool forceIntoRenderTexture = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool hasCommandBuffers = false;
};

// 1 without multisampling support, else the current quality level's anti-aliasing within 1..8.
int GetQualityMSAASampleCount();
// The render-texture format of a camera's intermediate target: an HDR format the device renders
// to when the tier and the camera ask for HDR, else the LDR format (the default format 7 unless
// useDefaultForLDR is false and graphics format 75 renders).
int GetCameraTargetColorFormat(bool hdr, bool deferred, bool useDefaultForLDR);
// Whether the graphics tier in use lets cameras render HDR.
bool GetTierUsesHDR();
// Rendering paths 2 and 3 (legacy deferred lighting, deferred shading).
bool IsDeferredRenderingPath(int32_t path);
