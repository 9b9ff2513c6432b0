#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// The state a device draws with: blend, depth, stencil and raster state objects and their
// binding, the world, view and projection transforms and their stereo pairs, viewport and
// scissor, depth bias and the render passes. Called on the thread that owns the device; the
// transform, stereo and pass operations declared pure here get their shared body from GfxDevice.
class GfxRenderStateInterface
{
public:
    // ---- Projection flip and blend barrier ----
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual void BlendBarrier() {}

    // ---- Render state ----
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRef(int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- Transforms (16 floats, column order) ----
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int type) = 0;
    // SetWorldMatrixAndType with the matrix's inverse as Matrix4x4f::InverseAffineOrIdentity
    // gives it, worked out already: a device that sends the inverse takes it instead of
    // inverting the matrix again.
    virtual void SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type) = 0;
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void UpdateViewProjectionMatrix() = 0;
    virtual void UpdateStereoViewProjection(int eye) { (void)eye; }
    virtual void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) = 0;
    virtual Matrix4x4f GetStereoMatrix(int eye, int kind) const = 0;
    virtual void SetStereoViewport(int eye, const GfxDisplayRect& rect) = 0;
    virtual void SetStereoScissorRects(const GfxDisplayRect* rects) = 0;
    // The eye buffers under the left and right names that a shader reading the shared name sees.
    virtual void DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size) { (void)leftID, (void)rightID, (void)sharedID, (void)size; }
    virtual void SetStereoEyeMask(int mask) = 0;
    virtual void SaveStereoConstants() {}
    virtual void RestoreStereoConstants() {}
    virtual const Matrix4x4f& GetWorldViewMatrix() const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const = 0;
    virtual void SetInvertFrontFace(bool invert) = 0;

    // ---- Viewport and scissor ----
    virtual void SetViewport(const GfxDisplayRect& rect) = 0;
    virtual GfxDisplayRect GetViewport() const = 0;
    virtual GfxDisplayRect GetViewportCopy() const { return GetViewport(); }
    virtual void SetScissorRect(const GfxDisplayRect& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual GfxDisplayRect GetScissorRect() const = 0;

    // ---- Global depth bias ----
    virtual void SetGlobalDepthBias(float bias, float slopeBias) = 0;
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const = 0;

    // ---- Single-pass stereo ----
    virtual void SetSinglePassStereoMode(int mode) = 0;

    // ---- Render passes ----
    // Reached through GfxDevice's validating BeginRenderPass, NextSubPass and EndRenderPass.
    virtual void BeginRenderPassImpl(const RenderPassSetup& pass) = 0;
    virtual void NextSubPassImpl() = 0;
    virtual void EndRenderPassImpl(int arg) = 0;

    // ---- Built-in matrices ----
    // A built-in matrix written in place and marked dirty, so that the next draw uploads it.
    virtual void SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix) = 0;

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxRenderStateInterface() = default;
};

// The current device's render state operations (GetGfxDevice() seen through this interface).
GfxRenderStateInterface& GetGfxRenderStateInterface();
