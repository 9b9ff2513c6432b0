#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class DynamicVBO;
struct DynamicVBOChunkHandle;
struct GfxBoundPass;

// The kinds of moment at which a device shows a rendered frame.
enum GfxPresentTiming
{
    // The frame drawn in this loop is shown at the start of the next one, while it simulates.
    kGfxPresentBeforeUpdate = 0,
    // The frame is shown right after it was drawn.
    kGfxPresentAfterDraw = 1
};

// A display's target rectangle in pixels.
struct GfxDisplayRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The renderer a device draws with, as its numbers are known to scripts and caps.
enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLES31 = 17
};

// Slots of the built-in shader matrices that callers write directly.
enum BuiltinShaderMatrixParam
{
    // Maps the GUI's clip area onto the clip texture ("zelko_GUIClipTextureMatrix").
    kShaderMatGUIClip = 14,
    kShaderMatCount = 16
};

// The graphics device every renderer calls. The base device draws nothing: it keeps the frame
// state (inside a frame, sRGB write, projection inversion, frame statistics) so that a real device
// overrides only what it does differently. Created and destroyed on the main thread by the shell;
// all calls come from the main thread.
class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
    // Lets the asynchronous texture uploads run for up to timeSliceMS with a buffer of bufferSizeMB.
    virtual void AsyncResourceUpload(int timeSliceMS, int bufferSizeMB);

    // A lost device answers false until HandleInvalidState brings it back.
    virtual bool IsValidState() const { return true; }
    virtual bool HandleInvalidState() { return IsValidState(); }

    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Shows the rendered frame on one display, or on all of them for -1.
    virtual void PresentFrame(int) {}
    virtual GfxPresentTiming GetPresentTiming() const { return kGfxPresentBeforeUpdate; }

    virtual void SetSRGBWrite(bool enable) { m_SRGBWrite = enable; }
    bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetInvertProjectionMatrix(bool enable) { m_InvertProjection = enable; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    virtual void SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect);
    virtual void SetBackBufferActive() {}

    virtual void BeginFrameStats() { m_FrameStatsActive = true; }
    virtual void ResetFrameStats() { ++m_FrameStatsResets; }
    int GetFrameStatsResetCount() const { return m_FrameStatsResets; }

    virtual void CompleteAllGeometryJobs() {}
    virtual bool NeedsAsyncSync() const { return false; }
    virtual void SyncAsyncJobs() {}
    virtual void InvalidateState() {}
    virtual void FinishRendering() {}

    // ---- viewport, transforms and immediate geometry ----------------------------------------
    virtual void SetViewport(const RectInt& rect) { m_Viewport = rect; }
    const RectInt& GetViewport() const { return m_Viewport; }
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) { m_ProjectionMatrix = matrix; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    virtual void SetViewMatrix(const Matrix4x4f& matrix) { m_ViewMatrix = matrix; }
    const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) { m_WorldMatrix = matrix; }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    // Built-in shader matrices are written in place; the writer then marks them dirty so that
    // the next draw uploads them.
    Matrix4x4f& GetBuiltinMatrix(BuiltinShaderMatrixParam param) { return m_BuiltinMatrices[param]; }
    virtual void SetBuiltinMatricesDirty() { m_BuiltinMatricesDirty = true; }
    bool AreBuiltinMatricesDirty() const { return m_BuiltinMatricesDirty; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    // Made on first use; lives as long as the device.
    DynamicVBO& GetDynamicVBO();
    // The material pass the following draws use.
    virtual void BindPassForDraw(const GfxBoundPass& pass);
    // Takes a texture's whole CPU image (mip 0) for the device texture of that ID.
    virtual void UploadTexture2D(int32_t textureID, int32_t format, const uint8_t* data, size_t size, int width, int height);
    // Draws a released dynamic-buffer chunk (indexed triangles) with the bound pass.
    virtual void DrawDynamicChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask);

protected:
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    RectInt m_Viewport = {0, 0, 0, 0};
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_BuiltinMatrices[kShaderMatCount];
    bool m_BuiltinMatricesDirty = false;
    DynamicVBO* m_DynamicVBO = nullptr;
    bool m_InsideFrame = false;
    bool m_SRGBWrite = false;
    bool m_InvertProjection = false;
    bool m_FrameStatsActive = false;
    int m_FrameStatsResets = 0;
};

bool IsGfxDevice();
// Only while IsGfxDevice() is true.
GfxDevice& GetGfxDevice();
// The device that executes the calls; with no threaded client the same as GetGfxDevice.
GfxDevice& GetRealGfxDevice();
// Installs a device created elsewhere (tests); null removes it without destroying it.
void SetGfxDevice(GfxDevice* device);

// Creates the device the player renders with (the null device: no renderer is linked in) and
// installs it; false when none could be made. DestroyGfxDevice removes and frees it.
bool InitializeGfxDevice();
void DestroyGfxDevice();
